// build/vantrel as a user runs it, in front of the terminals people use: the rewrite shortcut over a
// program that traps interrupts, then a dictation into a program that records every byte the
// terminal gives it. One Vantrel walks the terminals in turn; xclip holds the selection meanwhile,
// which is no terminal's. Then where the paste keys are not the obvious ones: a keymap without
// Latin letters, an editor that runs a shell for its terminal pane, editors' terminal panels.
#include "DesktopSession.h"
#include "platform/Ascii.h"

#include <gtest/gtest.h>

#include "DesktopTestSupport.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>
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

// What the editor in front holds, saved (Ctrl+S) into its file.
std::string savedDocument(const fs::path& document) {
    DesktopSession::pressKeys("ctrl+s");
    std::this_thread::sleep_for(500ms);
    return readAll(document);
}

// A dictation of the WAV with the shortcut, each call one more: true once Vantrel completed it.
std::function<bool()> dictation(const DesktopSession& app, const fs::path& wav) {
    return [&app, wav, dictations = 0]() mutable {
        DesktopSession::holdKeysWhilePlaying("alt+space", wav);
        ++dictations;
        return waitFor(Seconds{30}, [&] { return count(app.log(), "Dictation session complete") >= dictations; });
    };
}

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
        // Run as a shell too (SHELL, for a terminal panel): it names its interpreter.
        std::ofstream(script) << "#!/bin/sh\n"
                              << "trap 'echo interrupted >> \"" << interrupts().string() << "\"' INT\n"
                              << "touch '" << (folder_ / "waiting").string() << "'\n"
                              << "while [ ! -e '" << go().string() << "' ]; do sleep 0.2; done\n"
                              << "trap - INT\n"
                              << "stty -icanon -echo -isig\n"
                              << "exec cat > '" << input().string() << "'\n";
        fs::permissions(script, fs::perms::owner_exec, fs::perm_options::add);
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
    // An editor's document, named after its window's title beside the program's files.
    fs::path document() const { return folder_ / (title_ + ".txt"); }
    std::string received() const { return readAll(input()); }
    int pid() const { return process_->pid(); }

private:
    fs::path interrupts() const { return folder_ / "interrupts.txt"; }
    fs::path go() const { return folder_ / "go"; }
    fs::path input() const { return folder_ / "input.txt"; }

    fs::path folder_;
    std::string title_;
    std::unique_ptr<BackgroundProcess> process_;
};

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
    std::string saved() const { return savedDocument(document_); }

private:
    fs::path document_;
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
        // xterm under a class no table names: known only by the shell it runs, it gets the keys
        // that paste in every terminal and every text field.
        {"xterm-foo", "/usr/bin/xterm",
         [](const std::string& title, const std::string& script) {
             return std::vector<std::string>{"/usr/bin/xterm", "-class", "Foo", "-name", "foo", "-T", title, "-e",
                                             "/bin/sh",        script};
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

        // The selection is read without a key, and what xclip selected is not the terminal's: the
        // palette opens on the last dictation (or not at all before the first); Escape closes it.
        const auto unselected = count(app.log(), "Nothing is selected");
        const auto noText = count(app.log(), "Rewrite palette: no text available");
        DesktopSession::pressKeys("alt+shift+space");
        EXPECT_TRUE(waitFor(Seconds{5}, [&] { return count(app.log(), "Nothing is selected") > unselected; }))
            << app.log();
        std::this_thread::sleep_for(500ms);
        // An Escape with no palette to close would reach the terminal's program.
        if (count(app.log(), "Rewrite palette: no text available") == noText) DesktopSession::pressKeys("Escape");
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
    EXPECT_EQ(count(app.log(), "Read selected text"), 0u) << "another program's selection was taken";

    // The terminal's own selection (a line of its output, triple-clicked in xterm) is read, and
    // the palette's rewrite of it goes to the clipboard: a terminal cannot replace what it shows,
    // and the paste keys would type the result at the prompt, after the user's half-typed command.
    const std::string title = "Vantrel selecting xterm " + std::to_string(::getpid());
    const std::string output = "um i think we should uh move the meeting to friday";
    const auto prompt = app.home() / "prompt.txt";
    std::ofstream{prompt};
    BackgroundProcess selecting({"/usr/bin/xterm", "-T", title, "-e", "/bin/sh", "-c",
                                 "echo '" + output + "'; stty -icanon -isig; exec cat > '" + prompt.string() + "'"},
                                {}, app.home() / "selecting-xterm.txt");
    auto window = shellOutput("timeout 10 xdotool search --sync --name '" + title + "' | head -1");
    window.erase(window.find_last_not_of('\n') + 1);
    ASSERT_FALSE(window.empty());
    shellOutput("xdotool windowactivate --sync " + window);
    shellOutput("xdotool type --delay 20 'git comm'");
    ASSERT_TRUE(waitFor(Seconds{5}, [&] { return readAll(prompt) == "git comm"; })) << readAll(prompt);
    shellOutput("xdotool mousemove --window " + window + " 12 10 click --repeat 3 --delay 100 1");
    ASSERT_TRUE(waitFor(Seconds{5}, [&] { return selectionText("primary").starts_with(output); }));
    const auto line = selectionText("primary");
    DesktopSession::pressKeys("alt+shift+space");
    EXPECT_TRUE(app.waitForLog("Read selected text: " + std::to_string(line.size()) + " characters", Seconds{5}))
        << app.log();
    ASSERT_TRUE(waitFor(Seconds{10}, [] {
        return !shellOutput("xdotool search --onlyvisible --name '^Rewrite with Vantrel$'").empty();
    })) << app.log();
    std::this_thread::sleep_for(500ms);
    DesktopSession::pressKeys("Down");  // the first card: Fix Writing
    DesktopSession::pressKeys("Return");
    EXPECT_TRUE(app.waitForLog("the selection is in a terminal; the result is copied", Seconds{20})) << app.log();
    EXPECT_TRUE(waitFor(Seconds{5}, [] {
        return selectionText("clipboard") == "I think we should move the meeting to Friday.";
    })) << selectionText("clipboard");
    std::this_thread::sleep_for(1s);  // a paste would have come by now
    EXPECT_EQ(readAll(prompt), "git comm") << "the prompt's line changed";
    EXPECT_EQ(selectionText("primary"), line) << "the terminal's selection was taken";

    SelectionOwner frozen(app.home(), "primary", "never read");
    frozen.stop();
    Terminal terminal(app.home(), "frozen-selection", kinds[0].command);
    ASSERT_TRUE(terminal.waiting());
    terminal.activate();
    const auto unselected = count(app.log(), "Nothing is selected");
    DesktopSession::pressKeys("alt+shift+space");
    EXPECT_TRUE(waitFor(Seconds{2}, [&] { return count(app.log(), "Nothing is selected") > unselected; })) << app.log();
    DesktopSession::pressKeys("Escape");
    EXPECT_EQ(app.log().find("the selection could not be read"), std::string::npos) << app.log();
    EXPECT_EQ(terminal.interrupted(), "");
    EXPECT_EQ(app.quit(), 0);
}

// Each window gets the dictated text, once: a Tk entry while the keymap is Russian alone (no key
// types "v"), and Geany, whose terminal pane makes it look like a terminal to the process table.
TEST(TerminalsDesktop, ADictationLandsWhateverTheKeymapAndInAnEditorWithATerminalPane) {
    DesktopSession app;
    app.start();
    const auto wav = DesktopSession::speech(app.home() / "report.wav", "please send the quarterly report today");
    const auto dictate = dictation(app, wav);

    {
        SCOPED_TRACE("a Russian keymap");
        KeymapRestore keymap;
        ASSERT_EQ(std::system("setxkbmap -option '' -layout ru"), 0);
        TkEntry entry(app.home());
        ASSERT_TRUE(dictate()) << app.log();
        EXPECT_TRUE(waitFor(Seconds{10}, [&] { return !entry.text().empty(); })) << app.log();
        std::this_thread::sleep_for(1s);  // a second paste would have come by now
        EXPECT_EQ(count(vantrel::platform::asciiLowercased(entry.text()), "quarterly"), 1u) << entry.text();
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
        EXPECT_EQ(count(vantrel::platform::asciiLowercased(text), "quarterly"), 1u) << text << app.log();
    }
    EXPECT_EQ(app.log().find("Paste failed"), std::string::npos) << app.log();
    EXPECT_EQ(app.log().find("Failed to simulate keyboard input"), std::string::npos) << app.log();
    EXPECT_EQ(app.quit(), 0);
}

namespace {

// An editor that shows a terminal in a panel of its window, its terminal's shell being the
// recording program; the editor edits a file named after the window's title, its configuration in
// a folder of the test's. Kate publishes its widgets on the accessibility bus unless told it has no
// session bus: then it is Kate on a desktop without accessibility.
Terminal::Command editorWithTerminalPanel(const std::string& editor, bool accessible) {
    return [editor, accessible](const std::string& title, const std::string& script) {
        const fs::path folder = fs::path(script).parent_path();
        const auto document = folder / (title + ".txt");  // Terminal::document()
        std::ofstream{document};
        const auto config = folder / "config";
        fs::create_directories(config);
        std::vector<std::string> argv{"/usr/bin/env", "XDG_CONFIG_HOME=" + config.string(),
                                      "XDG_DATA_HOME=" + (folder / "data").string()};
        if (!accessible) argv.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (folder / "no-bus").string());
        if (editor == "geany") {
            // Geany runs the terminal pane's shell at its start.
            std::ofstream(config / "geany.conf") << "[VTE]\nload_vte=true\nshell=/bin/sh " << script << "\n";
            argv.insert(argv.end(), {"/usr/bin/geany", "-c", config.string(), "-i", document.string()});
        } else {
            argv.insert(argv.end(), {"SHELL=" + script, "/usr/bin/kate", "-n", document.string()});
        }
        return argv;
    };
}

std::string activeWindowName() { return shellOutput("xdotool getactivewindow getwindowname"); }

// A click into the active window at `x`, `y` (its share of the window's width and height): into
// an editor's document near the top, into its terminal panel near the bottom.
void clickInto(double x, double y) {
    int width = 0, height = 0;
    std::istringstream geometry(shellOutput("xdotool getactivewindow getwindowgeometry --shell"));
    for (std::string line; std::getline(geometry, line);) {
        if (line.starts_with("WIDTH=")) width = std::stoi(line.substr(6));
        if (line.starts_with("HEIGHT=")) height = std::stoi(line.substr(7));
    }
    shellOutput("xdotool getactivewindow mousemove --window %1 " + std::to_string(int(width * x)) + " " +
                std::to_string(int(height * y)) + " click 1");
    std::this_thread::sleep_for(500ms);
}

// What an editor's terminal panel was given, without the line the editor itself types there (Kate
// clears the line with Ctrl+E Ctrl+U and types a cd into its document's folder, at the start or
// later: its line editing may have taken the control keys already).
std::string withoutEditorsCommands(std::string text) {
    for (auto at = text.find(" cd /"); at != std::string::npos; at = text.find(" cd /")) {
        const auto before = text.rfind('\n', at);
        const auto start = before == std::string::npos ? 0 : before + 1;
        const auto end = text.find('\n', at);
        text.erase(start, end == std::string::npos ? std::string::npos : end + 1 - start);
    }
    return text;
}

// How the log tells that the accessibility bus gave no answer in time about which part of a window
// has the keyboard.
constexpr const char* kLateAnswer = "Which part of the window has the keyboard is unknown (no answer in time)";

struct EditorKind {
    std::string name;
    std::string editor;
    bool accessible = false;
    bool busy = false;  // the editor reads the paste keys late, as on a loaded machine
};

// Keeps the editor from running (stopped, as a loaded machine starves it) from the release of the
// dictation shortcut until `late` after the paste keys went out: they go out as the log says that
// which part of the window has the keyboard is unknown, which it is with the editor stopped.
std::thread readingKeysLate(const DesktopSession& app, int pid, std::chrono::milliseconds late) {
    const auto released = count(app.log(), "HOTKEY RELEASED");
    const auto unknown = count(app.log(), "Which part of the window has the keyboard is unknown");
    return std::thread([&app, pid, late, released, unknown] {
        waitFor(Seconds{30}, [&] { return count(app.log(), "HOTKEY RELEASED") > released; });
        ::kill(pid, SIGSTOP);
        waitFor(Seconds{30},
                [&] { return count(app.log(), "Which part of the window has the keyboard is unknown") > unknown; });
        std::this_thread::sleep_for(late);
        ::kill(pid, SIGCONT);
    });
}

}  // namespace

// The terminal panels of the editors people use. Kate's is Konsole's part, and Kate binds the
// Shift+Insert every other terminal takes to its own paste as well: the keys opened Kate's
// "Ambiguous shortcut" dialog and the shell got nothing. The dictation reaches the shell once, in
// Kate's panel and in Geany's (VTE), with no dialog. Then, the panel's shell still running, a
// dictation into Kate's document lands there once and the shell gets nothing more: told by the
// accessibility bus which part has the keyboard where Kate publishes its widgets, and by the
// panel fetching nothing where it does not (as on a desktop whose accessibility is off). Where
// Kate is busy when the paste keys come (it answers the bus too late, and reads the keys a second
// and a half later), the panel's keys are still the only ones: the rest of the window's would
// reach the shell as a ^V after its paste.
TEST(TerminalsDesktop, ADictationReachesTheShellInAnEditorsTerminalPanel) {
    DesktopSession app;
    app.start();
    const auto wav = DesktopSession::speech(app.home() / "panel.wav", "please send the quarterly report today");
    const auto dictate = dictation(app, wav);
    const auto quarterly = [](const std::string& text) {
        return count(vantrel::platform::asciiLowercased(text), "quarterly");
    };

    const EditorKind kinds[] = {
        {"kate", "kate", false}, {"kate-accessible", "kate", true, true}, {"geany", "geany", true}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        if (!installed("/usr/bin/" + kind.editor)) {
            ADD_FAILURE() << kind.editor << " is not installed (scripts/setup installs it)";
            continue;
        }
        Terminal terminal(app.home(), kind.name, editorWithTerminalPanel(kind.editor, kind.accessible));
        terminal.activate();
        // F4 shows Kate's terminal panel, whose shell starts then, and a click puts the keyboard
        // in it, as the user's does. Geany starts its pane's shell with the window, and F4 takes
        // the keyboard there.
        const bool kate = kind.editor == "kate";
        const auto unknownParts = count(app.log(), "Which part of the window has the keyboard is unknown");
        const auto lateParts = count(app.log(), kLateAnswer);
        if (kate) DesktopSession::pressKeys("F4");
        // Kate maps its window before its terminal plugin has taken F4: a press that came too
        // early shows nothing, and is made again.
        if (kate && !terminal.waiting()) DesktopSession::pressKeys("F4");
        ASSERT_TRUE(terminal.waiting()) << kind.editor << " never ran its terminal's shell";
        if (kate) {
            clickInto(0.5, 0.85);
        } else {
            std::this_thread::sleep_for(500ms);
            DesktopSession::pressKeys("F4");
        }
        terminal.startRecording();
        std::this_thread::sleep_for(700ms);  // the program has turned echo and signals off
        saveScreenshot(kind.name + "-terminal-panel");
        auto busy = kind.busy ? readingKeysLate(app, terminal.pid(), 1500ms) : std::thread();
        const bool dictated = dictate();
        if (busy.joinable()) busy.join();
        ASSERT_TRUE(dictated) << app.log();
        ASSERT_TRUE(waitFor(Seconds{10}, [&] { return quarterly(terminal.received()) > 0; })) << app.log();
        std::this_thread::sleep_for(1s);  // a dialog, or a second paste, would have come by now
        const auto text = withoutEditorsCommands(terminal.received());
        EXPECT_EQ(quarterly(text), 1u) << text;
        for (const char c : text)
            EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20) << "control byte " << int(c) << " in " << text;
        EXPECT_EQ(shellOutput("xdotool search --name 'Ambiguous shortcut'"), "");
        EXPECT_NE(vantrel::platform::asciiLowercased(activeWindowName()).find(kind.editor), std::string::npos)
            << "another window took the keyboard: " << activeWindowName();

        if (!kate) continue;
        // The document, the panel's shell still running.
        const auto documentKeysAfterPanels = count(app.log(), "sending Ctrl+V for the rest of the window");
        const auto lateBeforeDocument = count(app.log(), kLateAnswer);
        clickInto(0.5, 0.3);
        ASSERT_TRUE(dictate()) << app.log();
        EXPECT_TRUE(waitFor(Seconds{10}, [&] { return quarterly(savedDocument(terminal.document())) > 0; }))
            << app.log();
        std::this_thread::sleep_for(1s);  // a second paste would have come by now
        saveScreenshot(kind.name + "-document");
        EXPECT_EQ(quarterly(savedDocument(terminal.document())), 1u) << readAll(terminal.document());
        EXPECT_EQ(withoutEditorsCommands(terminal.received()), text) << "the panel's shell got more";
        EXPECT_EQ(shellOutput("xdotool search --name 'Ambiguous shortcut'"), "");
        // Where Kate publishes its widgets, the focused one chose the keys, unless Kate was too busy
        // to answer in time (as when it reads its keys late, and now and then on a loaded machine):
        // then, as where it publishes nothing, the panel's went first, and in the document fetched
        // nothing.
        const auto late = count(app.log(), kLateAnswer) - lateParts;
        if (kind.busy) EXPECT_GE(late, 1u) << app.log();
        EXPECT_EQ(count(app.log(), "Which part of the window has the keyboard is unknown") - unknownParts,
                  kind.accessible ? late : 2u)
            << app.log();
        EXPECT_EQ(count(app.log(), "sending Ctrl+V for the rest of the window") - documentKeysAfterPanels,
                  kind.accessible ? count(app.log(), kLateAnswer) - lateBeforeDocument : 1u)
            << app.log();
    }
    EXPECT_EQ(app.log().find("Paste failed"), std::string::npos) << app.log();
    EXPECT_EQ(app.quit(), 0);
}
