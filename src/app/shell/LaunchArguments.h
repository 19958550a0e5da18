#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// What the command line asks of the application. --help and --version are answered and the
// process ends before it makes, claims or connects to anything: they are asked from a terminal,
// over ssh, with no display and no wish to start Vantrel. Every other argument is Qt's, as before;
// of those, the two that choose where Qt draws are read here, so that the display is checked
// before Qt connects to it.
struct LaunchArguments {
    enum class Action { run, help, version };
    Action action = Action::run;
    std::optional<std::string> platform;  // Qt's -platform NAME
    std::optional<std::string> display;   // Qt's -display NAME

    static LaunchArguments parse(int argc, const char* const* argv);

    // Whether Qt draws through its X11 (xcb) platform: `platform` when given, else the variable
    // that names Qt's platform ($QT_QPA_PLATFORM), else the X11 one Vantrel is built for. A list
    // ("xcb;offscreen") is tried in its order: the first entry decides.
    bool drawsOnX11(const char* platformVariable) const;

    static std::string usage();
    static std::string versionLine(std::string_view version);
};

}  // namespace vantrel
