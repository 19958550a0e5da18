// GoogleTest before any X11 header: Xlib defines macros (None, Bool) that break its templates.
#include <gtest/gtest.h>

#include "platform/linux/desktop/LinuxApplicationIds.h"
#include "platform/linux/desktop/X11Workspace.h"
#include "platform/linux/desktop/XWindowInfo.h"

#include <unistd.h>

using namespace vantrel::platform;
using namespace vantrel::platform::desktop;

TEST(LinuxApplicationIds, WindowsAreReportedUnderTheirMacIdentifiers) {
    struct Case {
        XWindowInfo window;
        std::optional<std::string> id;
        std::optional<std::string> name;
        bool terminal;
    } cases[] = {
        {{None, "slack", "Slack", "", 10}, "com.tinyspeck.slackmacgap", "Slack", false},
        {{None, "code", "Code", "", 11}, "com.microsoft.VSCode", "Visual Studio Code", false},
        {{None, "Navigator", "firefox-esr", "", 12}, "org.mozilla.firefox", "Firefox", false},
        {{None, "gnome-terminal-server", "Gnome-terminal", "org.gnome.Terminal", 13},
         "com.apple.Terminal",
         "Terminal",
         true},
        {{None, "xterm", "XTerm", "", 14}, "com.apple.Terminal", "XTerm", true},
        {{None, "thunderbird", "thunderbird", "", 15}, "com.apple.mail", "Thunderbird", false},
        {{None, "telegram-desktop", "TelegramDesktop", "", 16}, "com.telegram.desktop", "Telegram", false},
        // Unknown applications keep their own id: the toolkit's application id first, then the class.
        {{None, "gedit", "Gedit", "org.gnome.gedit", 0}, "org.gnome.gedit", "Gedit", false},
        {{None, "myapp", "MyApp", "", 0}, "MyApp", "MyApp", false},
        {{None, "", "", "", 0}, std::nullopt, std::nullopt, false},
        // Vantrel's own windows.
        {{None, "whatever", "Whatever", "", static_cast<int>(::getpid())},
         std::string(kVantrelBundleIdentifier),
         "Vantrel",
         false},
        {{None, "vantrel", "Vantrel", "", 0}, std::string(kVantrelBundleIdentifier), "Vantrel", false},
    };
    for (const auto& c : cases) {
        const auto app = X11Workspace::describe(c.window);
        EXPECT_EQ(app.bundleIdentifier, c.id) << c.window.instanceName;
        EXPECT_EQ(app.localizedName, c.name) << c.window.instanceName;
        EXPECT_EQ(app.isTerminal, c.terminal) << c.window.instanceName;
        EXPECT_EQ(app.processIdentifier, c.window.pid);
    }
    EXPECT_FALSE(LinuxApplicationIds::lookup(""));
    EXPECT_TRUE(LinuxApplicationIds::isTerminal("Alacritty"));
}

// Ctrl+V in a terminal types a control character; each family is told by its window class.
TEST(LinuxApplicationIds, EachTerminalFamilyPastesWithItsOwnKeys) {
    const std::pair<XWindowInfo, PasteKeys> cases[] = {
        {{None, "xterm", "XTerm", "", 1}, PasteKeys::shiftInsert},
        {{None, "uxterm", "UXTerm", "", 2}, PasteKeys::shiftInsert},
        {{None, "urxvt", "URxvt", "", 3}, PasteKeys::shiftInsert},
        {{None, "gnome-terminal-server", "Gnome-terminal", "org.gnome.Terminal", 4}, PasteKeys::controlShiftV},
        {{None, "konsole", "konsole", "", 5}, PasteKeys::controlShiftV},
        {{None, "kitty", "kitty", "", 6}, PasteKeys::controlShiftV},
        {{None, "Alacritty", "Alacritty", "", 7}, PasteKeys::controlShiftV},
        {{None, "code", "Code", "", 8}, PasteKeys::controlV},
        {{None, "myapp", "MyApp", "", 0}, PasteKeys::controlV},
    };
    for (const auto& [window, keys] : cases)
        EXPECT_EQ(X11Workspace::describe(window).pasteKeys, keys) << window.instanceName;
}

// The WM_CLASS (instance, class) each terminal sets on X11, as xprop shows it for the Debian
// packages (wezterm and foot, not packaged, as their sources set it; foot's is its Wayland
// application id), and the GTK application id where one is set. A window carries no process
// here: each is known by its names alone.
TEST(LinuxApplicationIds, TerminalsAreKnownByTheClassesTheyActuallySet) {
    const std::pair<XWindowInfo, PasteKeys> terminals[] = {
        {{None, "gnome-terminal-server", "Gnome-terminal", "org.gnome.Terminal", 0}, PasteKeys::controlShiftV},
        {{None, "konsole", "konsole", "", 0}, PasteKeys::controlShiftV},
        {{None, "xfce4-terminal", "Xfce4-terminal", "", 0}, PasteKeys::controlShiftV},
        {{None, "mate-terminal", "Mate-terminal", "", 0}, PasteKeys::controlShiftV},
        {{None, "lxterminal", "Lxterminal", "", 0}, PasteKeys::controlShiftV},
        {{None, "qterminal", "qterminal", "", 0}, PasteKeys::controlShiftV},
        {{None, "tilix", "Tilix", "com.gexperts.Tilix", 0}, PasteKeys::controlShiftV},
        {{None, "terminator", "Terminator", "", 0}, PasteKeys::controlShiftV},
        {{None, "guake", "Guake", "", 0}, PasteKeys::controlShiftV},
        {{None, "tilda", "Tilda", "", 0}, PasteKeys::controlShiftV},
        {{None, "yakuake", "yakuake", "", 0}, PasteKeys::controlShiftV},
        {{None, "sakura", "Sakura", "", 0}, PasteKeys::controlShiftV},
        {{None, "main", "terminology", "", 0}, PasteKeys::controlShiftV},
        {{None, "kitty", "kitty", "", 0}, PasteKeys::controlShiftV},
        {{None, "Alacritty", "Alacritty", "", 0}, PasteKeys::controlShiftV},
        {{None, "org.wezfurlong.wezterm", "org.wezfurlong.wezterm", "", 0}, PasteKeys::controlShiftV},
        {{None, "foot", "foot", "", 0}, PasteKeys::controlShiftV},
        {{None, "st-256color", "st-256color", "", 0}, PasteKeys::controlShiftV},
        {{None, "st", "St", "", 0}, PasteKeys::controlShiftV},
        {{None, "cool-retro-term", "cool-retro-term", "", 0}, PasteKeys::controlShiftV},
        {{None, "xterm", "XTerm", "", 0}, PasteKeys::shiftInsert},
        {{None, "xterm", "UXTerm", "", 0}, PasteKeys::shiftInsert},
        {{None, "urxvt", "URxvt", "", 0}, PasteKeys::shiftInsert},
    };
    for (const auto& [window, keys] : terminals) {
        const auto app = X11Workspace::describe(window);
        EXPECT_TRUE(app.isTerminal) << window.instanceName << ", " << window.className;
        EXPECT_EQ(app.pasteKeys, keys) << window.instanceName << ", " << window.className;
        EXPECT_EQ(app.bundleIdentifier, "com.apple.Terminal") << window.instanceName;
    }
    // Programs whose names merely contain "term" (a serial console, a game, a settings dialog
    // named after a terminal) are none.
    const XWindowInfo others[] = {
        {None, "gtkterm", "Gtkterm", "", 0},
        {None, "determinant", "Determinant", "", 0},
        {None, "xfce4-terminal-settings", "Xfce4-terminal-settings", "", 0},
        {None, "thermal-monitor", "Terminal-monitor", "", 0},
        {None, "main", "Main", "", 0},
    };
    for (const auto& window : others) {
        const auto app = X11Workspace::describe(window);
        EXPECT_FALSE(app.isTerminal) << window.instanceName;
        EXPECT_EQ(app.pasteKeys, PasteKeys::controlV) << window.instanceName;
    }
}
