// The command line of build/vantrel: the questions answered without starting, and Qt's options
// that decide whether the X display is asked for before Qt connects to it.
#include "app/shell/LaunchArguments.h"

#include <gtest/gtest.h>

#include <optional>

#include <string>
#include <vector>

namespace {

using vantrel::LaunchArguments;
using Action = LaunchArguments::Action;

LaunchArguments parsed(std::vector<const char*> args) {
    args.insert(args.begin(), "vantrel");
    return LaunchArguments::parse(static_cast<int>(args.size()), args.data());
}

TEST(LaunchArguments, HelpAndVersionAreAnsweredAndQtsOptionsKeepTheirValues) {
    struct Case {
        std::vector<const char*> args;
        Action action;
        std::optional<std::string> platform, display;
    };
    const Case cases[] = {
        {{}, Action::run, {}, {}},
        {{"--help"}, Action::help, {}, {}},
        {{"-h"}, Action::help, {}, {}},
        {{"--version"}, Action::version, {}, {}},
        {{"-V"}, Action::version, {}, {}},
        {{"--version", "--help"}, Action::version, {}, {}},  // the first question is answered
        {{"-display", ":3", "--help"}, Action::help, {}, ":3"},
        {{"--display", ":4"}, Action::run, {}, ":4"},
        {{"-platform", "offscreen"}, Action::run, "offscreen", {}},
        // An option's value is never read as an option of its own.
        {{"-display", "--help"}, Action::run, {}, "--help"},
        {{"-display"}, Action::run, {}, {}},  // no value: Qt's to complain of
        {{"--frobnicate", "-style", "fusion"}, Action::run, {}, {}},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const char* a : c.args) line += std::string(a) + " ";
        SCOPED_TRACE(line);
        const auto p = parsed(c.args);
        EXPECT_EQ(p.action, c.action);
        EXPECT_EQ(p.platform, c.platform);
        EXPECT_EQ(p.display, c.display);
    }
}

TEST(LaunchArguments, TheDisplayIsAskedForOnlyWhereQtDrawsOnX11) {
    struct Case {
        std::vector<const char*> args;
        const char* variable;  // $QT_QPA_PLATFORM
        bool x11;
    };
    const Case cases[] = {
        {{}, nullptr, true},
        {{}, "", true},
        {{}, "xcb", true},
        {{}, "xcb;offscreen", true},
        {{}, "offscreen", false},
        {{}, "wayland;xcb", false},  // tried first
        {{}, "vnc:size=800x600", false},
        {{"-platform", "xcb"}, "offscreen", true},  // the option wins over the variable
        {{"-platform", "offscreen"}, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable ? c.variable : "(unset)");
        EXPECT_EQ(parsed(c.args).drawsOnX11(c.variable), c.x11);
    }
}

}  // namespace
