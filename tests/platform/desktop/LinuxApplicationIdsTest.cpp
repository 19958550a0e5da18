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
        {{None, "gnome-terminal-server", "Gnome-terminal", "org.gnome.Terminal", 13}, "com.apple.Terminal", "Terminal", true},
        {{None, "xterm", "XTerm", "", 14}, "com.apple.Terminal", "XTerm", true},
        {{None, "thunderbird", "thunderbird", "", 15}, "com.apple.mail", "Thunderbird", false},
        {{None, "telegram-desktop", "TelegramDesktop", "", 16}, "com.telegram.desktop", "Telegram", false},
        // Unknown applications keep their own id: the toolkit's application id first, then the class.
        {{None, "gedit", "Gedit", "org.gnome.gedit", 17}, "org.gnome.gedit", "Gedit", false},
        {{None, "myapp", "MyApp", "", 18}, "MyApp", "MyApp", false},
        {{None, "", "", "", 19}, std::nullopt, std::nullopt, false},
        // Vantrel's own windows.
        {{None, "whatever", "Whatever", "", static_cast<int>(::getpid())}, std::string(kVantrelBundleIdentifier), "Vantrel", false},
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
        {{None, "myapp", "MyApp", "", 9}, PasteKeys::controlV},
    };
    for (const auto& [window, keys] : cases)
        EXPECT_EQ(X11Workspace::describe(window).pasteKeys, keys) << window.instanceName;
}
