// build/vantrel as a user runs it, pasting where the keys that paste are not the obvious ones: a
// keymap without Latin letters, and an editor that runs a shell for its terminal pane. One Vantrel
// dictates into each in turn.
#include "DesktopSession.h"
#include "platform/Ascii.h"

#include <gtest/gtest.h>

#include "DesktopTestSupport.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <thread>

#include <unistd.h>

using namespace vantrel::desktop;
using namespace std::chrono_literals;

namespace {

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool waitFor(Seconds timeout, const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

std::size_t count(const std::string& haystack, const std::string& needle) {
    std::size_t n = 0;
    for (auto at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
}

std::string lowercased(const std::string& text) { return vantrel::platform::asciiLowercased(text); }

// Geany editing a file of its own, with its terminal pane on (a shell on a pseudo-terminal, as a
// terminal emulator runs one), its configuration in a folder of the test's.
class Geany {
public:
    explicit Geany(const fs::path& folder) : document_(folder / "geany-document.txt") {
        const auto config = folder / "geany-config";
        fs::create_directories(config);
        std::ofstream(config / "geany.conf") << "[VTE]\nload_vte=true\n";
        std::ofstream{document_};
        process_ = std::make_unique<BackgroundProcess>(
            std::vector<std::string>{"/usr/bin/geany", "-c", config.string(), "-i", document_.string()},
            std::vector<std::string>{}, folder / "geany-output.txt");
    }
    ~Geany() { process_->stop(SIGTERM, Seconds{5}); }
    int pid() const { return process_->pid(); }
    // What the editor holds, saved (Ctrl+S) into its file.
    std::string saved() const {
        DesktopSession::pressKeys("ctrl+s");
        std::this_thread::sleep_for(500ms);
        return readAll(document_);
    }

private:
    fs::path document_;
    std::unique_ptr<BackgroundProcess> process_;
};

}  // namespace

// Each window gets the dictated text, once: a Tk entry while the keymap is Russian alone (no key
// types "v"), and Geany, whose terminal pane makes it look like a terminal to the process table.
TEST(PasteKeysDesktop, ADictationLandsWhateverTheKeymapAndInAnEditorWithATerminalPane) {
    DesktopSession app;
    app.start();
    const auto wav = DesktopSession::speech(app.home() / "report.wav", "please send the quarterly report today");
    int dictations = 0;
    const auto dictate = [&] {
        DesktopSession::holdKeysWhilePlaying("alt+space", wav);
        ++dictations;
        return waitFor(Seconds{30}, [&] { return count(app.log(), "Dictation session complete") >= dictations; });
    };

    {
        SCOPED_TRACE("a Russian keymap");
        KeymapRestore keymap;
        ASSERT_EQ(std::system("setxkbmap -option '' -layout ru"), 0);
        TkEntry entry(app.home());
        ASSERT_TRUE(dictate()) << app.log();
        EXPECT_TRUE(waitFor(Seconds{10}, [&] { return !entry.text().empty(); })) << app.log();
        std::this_thread::sleep_for(1s);  // a second paste would have come by now
        EXPECT_EQ(count(lowercased(entry.text()), "quarterly"), 1u) << entry.text();
    }

    {
        SCOPED_TRACE("Geany with its terminal pane");
        Geany geany(app.home());
        shellOutput("timeout 20 xdotool search --sync --name '^geany-document' windowactivate --sync");
        // The pane's shell is running before the paste: the window is one that runs a terminal session.
        ASSERT_TRUE(waitFor(Seconds{10}, [&] {
            return !shellOutput("cat /proc/" + std::to_string(geany.pid()) + "/task/*/children").empty();
        }));
        ASSERT_TRUE(dictate()) << app.log();
        std::this_thread::sleep_for(2s);  // the paste, and a dialog the keys might have opened
        EXPECT_NE(shellOutput("xdotool getactivewindow getwindowname").find("Geany"), std::string::npos)
            << "another window took the keyboard: " << shellOutput("xdotool getactivewindow getwindowname");
        const auto text = geany.saved();
        EXPECT_EQ(count(lowercased(text), "quarterly"), 1u) << text << app.log();
    }
    EXPECT_EQ(app.log().find("Paste failed"), std::string::npos) << app.log();
    EXPECT_EQ(app.log().find("Failed to simulate keyboard input"), std::string::npos) << app.log();
    EXPECT_EQ(app.quit(), 0);
}
