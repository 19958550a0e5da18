/*
 * Turns the command line into one action plus the platform and display meant for Qt, and supplies
 * the texts that answer --help and --version. parse fills the struct without validating anything,
 * and unknown arguments are passed over. drawsOnX11 then weighs the parsed platform against the
 * environment's value.
 */
#include "app/shell/LaunchArguments.h"

namespace vantrel {
namespace {

// Qt reads its options with one dash or two ("-display", "--display").
std::string_view qtOptionName(std::string_view argument) {
    // The two-dash test comes first: with one dash stripped, "--display" would become "-display"
    // and match no option. An argument without a dash gives an empty name.
    if (argument.substr(0, 2) == "--") return argument.substr(2);
    if (argument.substr(0, 1) == "-") return argument.substr(1);
    return {};
}

}  // namespace

LaunchArguments LaunchArguments::parse(int argc, const char* const* argv) {
    LaunchArguments parsed;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // The first question asked is the one answered.
        if (parsed.action == Action::run) {
            // "--help --version" ends as help, because the action is no longer run when the second
            // one is read.
            if (argument == "--help" || argument == "-h") parsed.action = Action::help;
            if (argument == "--version" || argument == "-V") parsed.action = Action::version;
        }
        const auto name = qtOptionName(argument);
        // The increment consumes the value, so in "-display :1" the ":1" is not read as an
        // argument itself. An option that comes last has no value and is ignored; a repeated one
        // keeps its last value.
        if ((name == "platform" || name == "display") && i + 1 < argc)
            (name == "platform" ? parsed.platform : parsed.display) = std::string(argv[++i]);
    }
    return parsed;
}

bool LaunchArguments::drawsOnX11(const char* platformVariable) const {
    // A variable that is null or empty counts as not set.
    std::string_view chosen = platform ? std::string_view(*platform)
                              : platformVariable && *platformVariable ? std::string_view(platformVariable)
                                                                      : std::string_view("xcb");
    // "xcb:arg;offscreen" is cut to "xcb:arg" here and to "xcb" below; without a separator, find
    // gives npos and the whole text stays.
    chosen = chosen.substr(0, chosen.find(';'));
    chosen = chosen.substr(0, chosen.find(':'));  // a platform's own arguments follow a colon
    return chosen == "xcb";
}

std::string LaunchArguments::usage() {
    return "usage: vantrel [--help] [--version]\n"
           "\n"
           "Vantrel is push-to-talk dictation for the X11 desktop. Hold the dictation shortcut in any\n"
           "application (Alt+Space unless you chose another), speak and release: what you said is\n"
           "transcribed on this machine, polished and pasted at the cursor. Vantrel keeps running with a\n"
           "mark in the system tray; starting it again while it runs brings its window to the front.\n"
           "\n"
           "  -h, --help     show this text and end\n"
           "  -V, --version  show the version and end\n"
           "\n"
           "It runs on the X display DISPLAY names (Qt's -display option names another), and ends with\n"
           "status 1, saying why, when no X server answers there. vantrel-cli runs its pieces from the\n"
           "command line.\n";
}

std::string LaunchArguments::versionLine(std::string_view version) { return "vantrel " + std::string(version) + "\n"; }

}  // namespace vantrel
