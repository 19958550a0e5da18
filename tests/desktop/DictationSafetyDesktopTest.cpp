// build/vantrel as a user runs it, where a dictation must keep what it heard to itself (a GTK
// password dialog, a cancel that comes after the shortcut is already up) or must not be held up
// by another program (a clipboard owner that stopped answering).
#include "DesktopSession.h"
#include "platform/Ascii.h"
#include "platform/Pasteboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

using namespace vantrel::desktop;

namespace {

constexpr const char* kSecret = "please send the quarterly report to the finance team before noon today";
// Words of the secret distinctive enough that no log line has them for another reason.
constexpr const char* kSecretWords[] = {"quarterly", "finance", "noon", "report", "team"};

int recordingCount(const fs::path& folder) {
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        n += e.path().extension() == ".caf" || e.path().filename().string().rfind("recording_", 0) == 0;
    return n;
}

// A dictation into the password dialog: typed as heard, unpolished, and kept nowhere.
void expectKeptSecret(DesktopSession& app, PasswordDialog& dialog) {
    const auto wav = DesktopSession::speech(app.home() / "secret.wav", kSecret);
    dialog.focus();
    DesktopSession::holdKeysWhilePlaying("alt+space", wav);
    ASSERT_TRUE(app.waitForLog("[LATENCY]", Seconds{20})) << app.log();
    const auto typed = dialog.submit();
    ASSERT_TRUE(typed) << app.log();
    int heard = 0;
    for (const char* word : kSecretWords) heard += vantrel::platform::asciiLowercased(*typed).find(word) != std::string::npos;
    EXPECT_GE(heard, 3) << *typed;
    ASSERT_FALSE(typed->empty());
    EXPECT_NE(typed->back(), '.') << *typed;                                       // not polished
    EXPECT_FALSE(std::isupper(static_cast<unsigned char>(typed->front()))) << *typed;

    const auto log = app.log();
    EXPECT_NE(log.find("FieldDetection: detected secure text field"), std::string::npos) << log;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        for (const char* word : kSecretWords) EXPECT_EQ(vantrel::platform::asciiLowercased(line).find(word), std::string::npos) << line;
    EXPECT_EQ(app.historyCount(), 0);
    EXPECT_EQ(recordingCount(app.temporaryFolder()), 0);  // the recording went once transcribed
}

int occurrences(const std::string& log, const std::string& text) {
    int found = 0;
    for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++found;
    return found;
}

bool waitForCount(const DesktopSession& app, const std::string& text, int count, Seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        if (occurrences(app.log(), text) >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// A figure of the last latency line, in seconds ("stopToPaste=0.21s"); a large number when absent.
double lastFigure(const std::string& log, const std::string& name) {
    const auto line = log.rfind("[LATENCY]");
    const auto at = line == std::string::npos ? line : log.find(" " + name + "=", line);
    if (at == std::string::npos) return 1e9;
    try {
        return std::stod(log.substr(at + name.size() + 2));
    } catch (const std::exception&) {
        return 1e9;
    }
}

// xclip holding the clipboard, then stopped: an owner that will never answer.
std::unique_ptr<BackgroundProcess> stoppedOwner(const fs::path& home) {
    std::ofstream(home / "owned.txt") << "what the stopped program holds";
    auto owner = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"/usr/bin/xclip", "-selection", "clipboard", "-quiet", (home / "owned.txt").string()},
        std::vector<std::string>{}, home / "xclip.txt");
    EXPECT_EQ(std::system("for i in $(seq 50); do xclip -selection clipboard -o 2>/dev/null | grep -q stopped && "
                          "exit 0; sleep 0.1; done; exit 1"),
              0)
        << "xclip never took the clipboard";
    EXPECT_EQ(::kill(owner->pid(), SIGSTOP), 0);
    return owner;
}

// The fault this guards against held the paste 3 s and a saved text with {{clipboard}} 6 s; on an
// idle machine the road after the final result takes about 0.3 s here.
constexpr double kAfterTheFinalResult = 1.0;

// From the recognizer's final result to the paste, in the last dictation, less the recognizer's
// own work on the way: a transcript that looks weak is transcribed again from the recording (5 s
// on two busy cores), which no clipboard owner holds up.
double afterTheFinalResult(const std::string& log) {
    const double toPaste = lastFigure(log, "stopToPaste");
    const double recognizer = lastFigure(log, "finalWait") + lastFigure(log, "transcriptSelect");
    return std::max(toPaste, recognizer) >= 1e9 ? 1e9 : toPaste - recognizer;  // a figure missing measures nothing
}

// Another application's clipboard (tests/desktop's clipboard owner): `text`, each request and each
// step answered `delay` seconds late; it ends once Vantrel takes the clipboard for a paste. `more`:
// further options of the owner (a picture handed over slowly).
std::unique_ptr<BackgroundProcess> busyOwner(const fs::path& home, const std::string& text, double delay,
                                             const std::vector<std::string>& more = {}) {
    const auto file = home / "copied.txt";
    std::ofstream(file, std::ios::binary) << text;
    std::vector<std::string> command{
        (DesktopSession::binaryDir() / "tests" / "desktop" / "vantrel-test-clipboard-owner").string(), file.string(),
        "--delay", std::to_string(delay)};
    command.insert(command.end(), more.begin(), more.end());
    auto owner = std::make_unique<BackgroundProcess>(command, std::vector<std::string>{}, home / "owner.txt");
    EXPECT_TRUE(eventually(Seconds{10}, [&] {
        std::ifstream in(home / "owner.txt");
        std::string line;
        return std::getline(in, line) && line == "owning";
    })) << "the owner never took the clipboard";
    return owner;
}

// The clipboard's text as a third application reads it (nothing: nobody answered).
std::optional<std::string> clipboardText(const fs::path& home) {
    const auto out = home / "clipboard-read.txt";
    BackgroundProcess reader({"/usr/bin/xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"}, {}, out);
    if (reader.stop(0, Seconds{20}) != 0) return std::nullopt;
    std::ifstream in(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool waitUntilText(const TargetField& field, const std::string& part) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (field.text().find(part) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

}  // namespace

TEST(DictationSafetyDesktop, PasswordDialogStartedBeforeVantrelKeepsTheSecret) {
    DesktopSession app;
    PasswordDialog dialog(app.home());
    app.start();
    expectKeptSecret(app, dialog);
}

TEST(DictationSafetyDesktop, PasswordDialogStartedAfterVantrelKeepsTheSecret) {
    DesktopSession app;
    app.start();
    PasswordDialog dialog(app.home());
    expectKeptSecret(app, dialog);
}

// A password dictated into a GTK dialog, the dialog closed: the Tk entry that has the keyboard
// next is an ordinary field again, for this run and the next one. Tk publishes nothing to the
// accessibility bus, so neither the dialog's last focus event nor any other application's answer
// may decide about it: each dictation is polished and kept.
TEST(DictationSafetyDesktop, AClosedPasswordDialogLeavesTheNextTkDictationsOrdinary) {
    DesktopSession app;
    PasswordDialog dialog(app.home());
    app.start();
    expectKeptSecret(app, dialog);
    std::size_t afterTheDialog = app.log().size();
    const auto wav = DesktopSession::speech(app.home() / "sentence.wav", "send the report to the finance team");
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run == 1 ? "after the dialog" : "after a relaunch");
        if (run == 2) {
            ASSERT_EQ(app.quit(), 0);
            // The next launch's lines are the only ones: its start waits for its own.
            fs::remove(app.dataFolder() / "logs" / "vantrel.log");
            afterTheDialog = 0;
            app.start();
        }
        TkEntry entry(app.home());
        for (int dictation = 1; dictation <= 2; ++dictation) {
            SCOPED_TRACE("dictation " + std::to_string(dictation));
            const int before = app.historyCount();
            const int ended = occurrences(app.log(), "[LATENCY]");
            DesktopSession::holdKeysWhilePlaying("alt+space", wav);
            // The latency line is written once the row is handed to the archive's queue.
            ASSERT_TRUE(waitForCount(app, "[LATENCY]", ended + 1, Seconds{20})) << app.log();
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (app.historyCount() < before + 1 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_EQ(app.historyCount(), before + 1) << app.log();
        }
        // Polished: a sentence of its own each time, capitalised and closed.
        const std::string text = entry.text();
        EXPECT_GE(std::count(text.begin(), text.end(), '.'), 2) << text;
        EXPECT_TRUE(!text.empty() && std::isupper(static_cast<unsigned char>(text.front()))) << text;
        const auto log = app.log().substr(afterTheDialog);
        for (const char* verdict :
             {"detected secure text field", "no answer about the focused field", "Skipping polishing"})
            EXPECT_EQ(log.find(verdict), std::string::npos) << verdict << "\n" << log;
    }
}

// Escape just after the release, before the paste: ten times, nothing reaches the entry and
// nothing is kept.
TEST(DictationSafetyDesktop, EscapeJustAfterTheReleaseCancelsTheDictation) {
    DesktopSession app;
    app.start();
    TkEntry entry(app.home());
    const auto wav = DesktopSession::speech(app.home() / "sentence.wav", "send the report to the finance team");
    // A short sentence is pasted some 0.15 s after the release, so Escape follows the release at once.
    for (int attempt = 1; attempt <= 10; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        DesktopSession::holdKeysWhilePlaying("alt+space", wav, {}, "Escape");
        EXPECT_TRUE(waitForCount(app, "[INFO] Dictation cancelled", attempt, Seconds{5})) << app.log();
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_EQ(entry.text(), "");
    EXPECT_EQ(app.historyCount(), 0);
    EXPECT_EQ(recordingCount(app.temporaryFolder()), 0);

    // The next dictation into the same entry goes through.
    DesktopSession::holdKeysWhilePlaying("alt+space", wav);
    ASSERT_TRUE(app.waitForLog("Dictation session complete", Seconds{20})) << app.log();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_NE(vantrel::platform::asciiLowercased(entry.text()).find("finance"), std::string::npos) << entry.text();
    EXPECT_EQ(app.historyCount(), 1);
}

// An application that took the clipboard and then stopped (a process suspended while it owns the
// clipboard) answers nothing. A dictation pastes at once all the same, and a saved text with
// {{clipboard}} pastes "[Clipboard unavailable]" in it: what follows the recognizer's final result
// (the saved text's expansion, the polish, the paste) takes under a second. The recognizer's own
// work is left out (its wait, a second pass over the recording): on a loaded machine it alone can
// take longer.
TEST(DictationSafetyDesktop, AStoppedClipboardOwnerHoldsNoDictationUp) {
    DesktopSession::Options options;
    options.settings = {{"snippets", nlohmann::json::array({{{"id", "5B0E2C1A-7D3F-4E8A-9C61-2F4A8B1D0E37"},
                                                               {"title", "Clipboard note"},
                                                               {"cue", "send the finance"},
                                                               {"content", "Noted: {{clipboard}}"},
                                                               {"category", "General"},
                                                               {"isEnabled", true}}})}};
    DesktopSession app(options);
    app.start();
    const auto first = stoppedOwner(app.home());
    TargetField field(app.home());

    // The saved text first: once a dictation is pasted, its text is what the clipboard holds. The
    // recognizer may mishear the cue; each try starts from a stopped owner of its own.
    const auto cue = DesktopSession::speech(app.home() / "cue.wav", "send the finance report");
    int dictations = 0;
    for (int attempt = 0; attempt < 3 && !waitForCount(app, "Snippet matched", 1, Seconds{0}); ++attempt) {
        const auto owner = attempt == 0 ? nullptr : stoppedOwner(app.home());
        DesktopSession::holdKeysWhilePlaying("alt+space", cue);
        ASSERT_TRUE(waitForCount(app, "[LATENCY]", ++dictations, Seconds{20})) << app.log();
    }
    ASSERT_TRUE(waitForCount(app, "Snippet matched", 1, Seconds{0})) << app.log();
    EXPECT_TRUE(waitUntilText(field, "Noted: [Clipboard unavailable]")) << field.text() << app.log();
    EXPECT_LT(afterTheFinalResult(app.log()), kAfterTheFinalResult) << app.log();

    const auto sentence = DesktopSession::speech(app.home() / "sentence.wav", "send the report to the finance team");
    const auto second = stoppedOwner(app.home());
    // (A saved text's dictation logs no transcript.)
    const auto transcripts = occurrences(app.log(), "Transcribed [source=");
    DesktopSession::holdKeysWhilePlaying("alt+space", sentence);
    ASSERT_TRUE(waitForCount(app, "[LATENCY]", dictations + 1, Seconds{20})) << app.log();
    // The field already holds the saved text, so the new one is waited for by a word it was heard
    // with (on a loaded machine the recognizer now and then hears another than was said).
    const auto heard = heardIn(app.log(), transcripts + 1);
    ASSERT_TRUE(heard) << app.log();
    std::string longest;
    std::istringstream words(*heard);
    for (std::string word; words >> word;)
        if (word.size() > longest.size()) longest = word;
    EXPECT_TRUE(eventually(Seconds{5}, [&] {
        return vantrel::platform::asciiLowercased(field.text()).find(longest) != std::string::npos;
    })) << "\"" << longest << "\" not in " << field.text() << "\n" << app.log();
    EXPECT_LT(afterTheFinalResult(app.log()), kAfterTheFinalResult) << app.log();
}

// "Preserve content": what the user copied comes back after a dictation from a program that
// answers each request half a second late (a busy browser or office program) and from one that
// holds 30 MB of text, handed over in steps at its own pace (3.6 s in all). One that never answers
// is said to be lost, in a notice as the dictation is pasted, and the log says so before the paste
// is complete.
TEST(DictationSafetyDesktop, WithPreserveContentWhatTheUserCopiedSurvivesASlowOrLargeOwner) {
    DesktopSession::Options options;
    options.settings["clipboardHandling"] = "Preserve content";
    DesktopSession app(options);
    app.start();
    TargetField field(app.home());
    const auto wav = DesktopSession::speech(app.home() / "sentence.wav", "send the report to the finance team");
    std::string large;
    while (large.size() < 30 * 1024 * 1024)
        large += "line " + std::to_string(large.size()) + std::string(1000, 'q') + "\n";
    struct Case {
        const char* name;
        std::string copied;
        double delay;
    };
    int dictations = 0;
    for (const auto& c :
         {Case{"an owner answering in 0.5 s", "copied in a busy program", 0.5}, Case{"30 MB of text", large, 0.03}}) {
        SCOPED_TRACE(c.name);
        const auto started = std::chrono::steady_clock::now();
        const auto owner = busyOwner(app.home(), c.copied, c.delay);
        const auto before = field.text().size();
        DesktopSession::holdKeysWhilePlaying("alt+space", wav);
        ASSERT_TRUE(waitForCount(app, "[LATENCY]", ++dictations, Seconds{30})) << app.log();
        EXPECT_TRUE(eventually(Seconds{5}, [&] { return field.text().size() > before; })) << app.log();
        std::optional<std::string> back;
        EXPECT_TRUE(eventually(Seconds{20}, [&] { return (back = clipboardText(app.home())) == c.copied; }))
            << (back ? back->substr(0, 100) + " (" + std::to_string(back->size()) + " bytes)" : "nothing") << app.log();
        std::printf("%s: %.1f s\n", c.name, Seconds(std::chrono::steady_clock::now() - started).count());
    }
    EXPECT_EQ(app.log().find("cannot be put back"), std::string::npos) << app.log();

    const auto stopped = stoppedOwner(app.home());
    const auto before = field.text().size();
    DesktopSession::holdKeysWhilePlaying("alt+space", wav);
    ASSERT_TRUE(waitForCount(app, "[LATENCY]", ++dictations, Seconds{30})) << app.log();
    const auto log = app.log();
    const auto told = log.find("The clipboard's owner did not answer in time; what it holds cannot be put back");
    ASSERT_NE(told, std::string::npos) << log;
    EXPECT_LT(told, log.rfind("Dictation session complete")) << log;
    // Shown before the paste, but the window manager maps it in its own time.
    EXPECT_TRUE(eventually(Seconds{5}, [] {
        return !shellOutput("xdotool search --onlyvisible --name '^Vantrel notice$'").empty();
    })) << "no notice on the screen";
    EXPECT_TRUE(eventually(Seconds{5}, [&] { return field.text().size() > before; })) << app.log();
}

// "Preserve content" with a large clipboard whose picture comes too slowly to be read within the
// read's budget (as on a loaded machine): what the user copied is read once, from the press; the
// paste waits no longer than the budget; the text comes back, and the notice says only part of it
// does.
TEST(DictationSafetyDesktop, WithPreserveContentALargeClipboardIsKeptInPartWithinTheReadsBudget) {
    DesktopSession::Options options;
    options.settings["clipboardHandling"] = "Preserve content";
    DesktopSession app(options);
    app.start();
    TargetField field(app.home());
    const auto wav = DesktopSession::speech(app.home() / "sentence.wav", "send the report to the finance team");
    std::string text;
    while (text.size() < 3 * 1024 * 1024) text += "line " + std::to_string(text.size()) + std::string(1000, 'q') + "\n";
    const auto owner = busyOwner(app.home(), text, 0, {"--image", std::to_string(64 * 256 * 1024), "0.25"});
    const auto before = field.text().size();
    DesktopSession::holdKeysWhilePlaying("alt+space", wav);
    ASSERT_TRUE(waitForCount(app, "[LATENCY]", 1, Seconds{40})) << app.log();
    // Shown before the paste, but the window manager maps it in its own time.
    EXPECT_TRUE(eventually(Seconds{5}, [] {
        return !shellOutput("xdotool search --onlyvisible --name '^Vantrel notice$'").empty();
    })) << "no notice on the screen";
    EXPECT_TRUE(eventually(Seconds{5}, [&] { return field.text().size() > before; })) << app.log();
    std::optional<std::string> back;
    EXPECT_TRUE(eventually(Seconds{20}, [&] { return (back = clipboardText(app.home())) == text; }))
        << (back ? back->substr(0, 100) + " (" + std::to_string(back->size()) + " bytes)" : "nothing") << app.log();
    const auto log = app.log();
    const auto said = [&](const std::string& what) {
        std::size_t n = 0;
        for (auto at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(said("only part of what it holds comes back after the paste"), 1u) << log;
    EXPECT_EQ(log.find("cannot be put back"), std::string::npos) << log;
    // The read's own time, from the press: the recognizer's, which a loaded machine stretches, is
    // not the clipboard's. Its budget ends it on a timer of the main loop, which a loaded machine
    // runs late by some hundreds of milliseconds.
    const std::string read = "Read what the clipboard held, to put it back after the paste, in ";
    const auto at = log.rfind(read);
    ASSERT_NE(at, std::string::npos) << log;
    const auto readMs = std::stol(log.substr(at + read.size()));
    EXPECT_LT(readMs, vantrel::platform::kKeepingReadBudget.count() + 1000) << log;
    std::printf("the clipboard read for %ld ms; the paste came %.2f s after the release\n", readMs,
                lastFigure(log, "stopToPaste"));
    EXPECT_EQ(log.find(" ms: what its owner handed over in time", at),
              at + read.size() + std::to_string(readMs).size())
        << log;
    std::ifstream asked(app.home() / "owner.txt");
    int lists = 0;
    for (std::string line; std::getline(asked, line);) lists += line == "asked TARGETS";
    EXPECT_EQ(lists, 1) << "the clipboard was read more than once";
}
