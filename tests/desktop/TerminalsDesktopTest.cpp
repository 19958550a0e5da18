// build/vantrel as a user runs it, in front of the terminals people use: the rewrite shortcut over a
// program that traps interrupts, then a dictation into a program that records every byte the
// terminal gives it. One Vantrel walks the terminals in turn.
#include "DesktopSession.h"
#include "platform/Ascii.h"

#include <gtest/gtest.h>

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

bool installed(const std::string& program) { return ::access(program.c_str(), X_OK) == 0; }

// What another application holds in a selection ("clipboard" or "primary"), as a third one reads it.
std::string selectionText(const std::string& selection) {
    return shellOutput("timeout 5 xclip -o -selection " + selection);
}

// The user's own content of a selection, served by xclip for as long as the object lives.
class SelectionOwner {
public:
    SelectionOwner(const fs::path& folder, const std::string& selection, const std::string& text)
        : source_(folder / (selection + "-owned.txt")) {
        std::ofstream(source_) << text;
        process_ = std::make_unique<BackgroundProcess>(
            std::vector<std::string>{"/usr/bin/xclip", "-selection", selection, "-quiet", source_.string()},
            std::vector<std::string>{}, folder / (selection + "-owner.txt"));
        waitFor(Seconds{5}, [&] { return selectionText(selection) == text; });
    }
    // Frozen, as a hung application is: it holds the selection and answers nobody.
    void stop() { ::kill(process_->pid(), SIGSTOP); }

private:
    fs::path source_;
    std::unique_ptr<BackgroundProcess> process_;
};

// A terminal as a user starts it. Its program first waits, trapping interrupts (a ^C the terminal
// passes on reaches it as SIGINT and is written down), for the test to say go; then it turns line
// editing, echo and signals off and writes every byte it is given to a file, ^C and ^V included.
class Terminal {
public:
    using Command = std::function<std::vector<std::string>(const std::string& title, const std::string& script)>;

    Terminal(const fs::path& folder, const std::string& name, const Command& command)
        : folder_(folder / name), title_("Vantrel " + name + " " + std::to_string(::getpid())) {
        fs::create_directories(folder_);
        const auto script = folder_ / "program.sh";
        std::ofstream(script) << "trap 'echo interrupted >> \"" << interrupts().string() << "\"' INT\n"
                              << "touch '" << (folder_ / "waiting").string() << "'\n"
                              << "while [ ! -e '" << go().string() << "' ]; do sleep 0.2; done\n"
                              << "trap - INT\n"
                              << "stty -icanon -echo -isig\n"
                              << "exec cat > '" << input().string() << "'\n";
        std::ofstream{input()};
        process_ = std::make_unique<BackgroundProcess>(command(title_, script.string()), std::vector<std::string>{},
                                                       folder_ / "terminal-output.txt");
    }
    ~Terminal() { process_->stop(SIGTERM, Seconds{5}); }

    bool waiting() const {
        return waitFor(Seconds{20}, [&] { return fs::exists(folder_ / "waiting"); });
    }
    void activate() const {
        shellOutput("timeout 10 xdotool search --sync --name '" + title_ + "' windowactivate --sync");
    }
    void startRecording() const { std::ofstream{go()}; }
    std::string interrupted() const { return readAll(interrupts()); }
    std::string received() const { return readAll(input()); }

private:
    fs::path interrupts() const { return folder_ / "interrupts.txt"; }
    fs::path go() const { return folder_ / "go"; }
    fs::path input() const { return folder_ / "input.txt"; }

    fs::path folder_;
    std::string title_;
    std::unique_ptr<BackgroundProcess> process_;
};

struct TerminalKind {
    std::string name;
    std::string program;  // skipped when not installed
    Terminal::Command command;
};

}  // namespace

// Each terminal: the rewrite shortcut interrupts nothing; a dictation lands as text, once, without
// a control byte; the clipboard and the selection hold afterwards what the user had put there.
TEST(TerminalsDesktop, ADictationLandsInEachTerminalAndTheRewriteShortcutInterruptsNothing) {
    DesktopSession::Options options;
    options.settings["clipboardHandling"] = "Preserve content";
    DesktopSession app(options);
    app.start();
    const auto wav = DesktopSession::speech(app.home() / "terminal.wav", "please send the quarterly report today");
    SelectionOwner copied(app.home(), "clipboard", "what the user copied");
    SelectionOwner selected(app.home(), "primary", "what the user selected");

    const TerminalKind kinds[] = {
        {"xterm", "/usr/bin/xterm",
         [](const std::string& title, const std::string& script) {
             return std::vector<std::string>{"/usr/bin/xterm", "-T", title, "-e", "/bin/sh", script};
         }},
        {"urxvt", "/usr/bin/urxvt",
         [](const std::string& title, const std::string& script) {
             return std::vector<std::string>{"/usr/bin/urxvt", "-title", title, "-e", "/bin/sh", script};
         }},
        // A VTE terminal other than GNOME's.
        {"lxterminal", "/usr/bin/lxterminal",
         [](const std::string& title, const std::string& script) {
             return std::vector<std::string>{"/usr/bin/lxterminal", "--no-remote", "--title=" + title,
                                             "--command=/bin/sh " + script};
         }},
        {"kitty", "/usr/bin/kitty",
         [](const std::string& title, const std::string& script) {
             return std::vector<std::string>{"/usr/bin/kitty", "--title", title, "/bin/sh", script};
         }},
    };
    int dictations = 0;
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        if (!installed(kind.program)) {
            ADD_FAILURE() << kind.program << " is not installed (scripts/setup installs it)";
            continue;
        }
        Terminal terminal(app.home(), kind.name, kind.command);
        ASSERT_TRUE(terminal.waiting()) << kind.name << " never ran its program";
        terminal.activate();

        DesktopSession::pressKeys("alt+shift+space");
        // The palette opens on the user's selection, read without a key; Escape closes it.
        EXPECT_TRUE(waitFor(Seconds{5}, [&] { return count(app.log(), "Read selected text") > 0; })) << app.log();
        std::this_thread::sleep_for(500ms);
        DesktopSession::pressKeys("Escape");
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(terminal.interrupted(), "") << "the rewrite shortcut interrupted the program in " << kind.name;

        terminal.startRecording();
        std::this_thread::sleep_for(700ms);  // the program has turned echo and signals off
        terminal.activate();
        DesktopSession::holdKeysWhilePlaying("alt+space", wav);
        ++dictations;
        ASSERT_TRUE(waitFor(Seconds{30}, [&] { return count(app.log(), "Dictation session complete") >= dictations; }))
            << app.log();
        // What lands in the terminal's program; a paste that went nowhere leaves this empty.
        ASSERT_TRUE(waitFor(Seconds{10}, [&] { return !terminal.received().empty(); })) << app.log();
        std::this_thread::sleep_for(1s);  // a second paste would have come by now; the restores are done
        const auto text = terminal.received();
        EXPECT_EQ(count(vantrel::platform::asciiLowercased(text), "quarterly"), 1u) << text;
        for (const char c : text)
            EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20) << "control byte " << int(c) << " in " << text;
        EXPECT_EQ(selectionText("clipboard"), "what the user copied");
        EXPECT_EQ(selectionText("primary"), "what the user selected");
    }
    EXPECT_EQ(app.log().find("[ERROR] Paste failed"), std::string::npos) << app.log();

    // A terminal's selection held by an application that stopped answering: the palette says it
    // could not read it (over the last dictation), and no key reaches the terminal.
    SelectionOwner frozen(app.home(), "primary", "never read");
    frozen.stop();
    Terminal terminal(app.home(), "frozen-selection", kinds[0].command);
    ASSERT_TRUE(terminal.waiting());
    terminal.activate();
    DesktopSession::pressKeys("alt+shift+space");
    EXPECT_TRUE(app.waitForLog("[WARNING] Rewrite palette: the selection could not be read", Seconds{5})) << app.log();
    DesktopSession::pressKeys("Escape");
    EXPECT_EQ(terminal.interrupted(), "");
    EXPECT_EQ(app.quit(), 0);
}
