// build/vantrel as a user runs it, where one dictation meets the next thing the user does: a
// second press right after the release, a logout while the shortcut is held, a terminal.
#include "DesktopSession.h"
#include "SeamTargets.h"

#include "support/TestMicrophone.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

using namespace vantrel::desktop;

namespace {

// While the shortcut is still held: waits until the recognizer has heard the `n`th dictation's
// first words, so that a release right after it has words to deliver even on a loaded machine.
bool heard(const DesktopSession& app, std::size_t n) {
    return eventually(Seconds{30}, [&] { return count(app.log(), "First non-empty partial received") >= n; });
}

std::size_t sharedWords(const std::string& a, const std::string& b) {
    const auto theirs = wordsOf(b);
    std::size_t shared = 0;
    for (const auto& word : wordsOf(a)) shared += std::count(theirs.begin(), theirs.end(), word) > 0;
    return shared;
}

// The text of the newest history row, as another program reads the archive.
// Seconds of sound in a 16-bit mono WAV file as flite writes it, and in the capture the log
// reports ("Audio file size: N bytes" at "Recording started: R Hz, 1 channels"), 16-bit too.
double wavSeconds(const fs::path& wav) {
    const auto bytes = fs::file_size(wav);
    return bytes > 44 ? static_cast<double>(bytes - 44) / (16000 * 2) : 0;
}
double capturedSeconds(const std::string& log) {
    const auto size = log.rfind("Audio file size: ");
    const auto rate = log.rfind("Recording started: ");
    if (size == std::string::npos || rate == std::string::npos) return 0;
    const double bytes = std::stod(log.substr(size + 17));
    const double hertz = std::stod(log.substr(rate + 19));
    return hertz > 0 ? bytes / (hertz * 2) : 0;
}

std::string latestHistoryText(const DesktopSession& app) {
    sqlite3* db = nullptr;
    std::string text;
    if (sqlite3_open_v2(app.historyDatabase().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT original_text FROM history_entries ORDER BY id DESC LIMIT 1", -1, &statement,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return text;
}

// A run of four words the text says more often than the speaker did.
bool saysAPhraseTwice(const std::string& said, const std::string& heard) {
    const auto runs = [](const std::string& text) {
        const auto words = wordsOf(lower(text));
        std::vector<std::string> out;
        for (std::size_t i = 0; i + 4 <= words.size(); ++i)
            out.push_back(words[i] + " " + words[i + 1] + " " + words[i + 2] + " " + words[i + 3]);
        return out;
    };
    const auto inSaid = runs(said), inHeard = runs(heard);
    for (const auto& run : inHeard)
        if (std::count(inHeard.begin(), inHeard.end(), run) >
            std::max<std::ptrdiff_t>(1, std::count(inSaid.begin(), inSaid.end(), run)))
            return true;
    return false;
}

}  // namespace

// Released after a short phrase and pressed again 0.1 s later: the first phrase is not lost to
// the second; both reach the field, in the order spoken, with their words, and each has its
// history row.
TEST(DictationSeamsDesktop, ASecondPressJustAfterTheReleaseKeepsBothPhrasesInOrder) {
    DesktopSession app;
    app.start();
    TkEntry entry(app.home());
    const auto first = DesktopSession::speech(app.home() / "first.wav", "the quarterly numbers were strong");
    const auto second = DesktopSession::speech(app.home() / "second.wav", "please send the report to the finance team");
    DesktopSession::holdKeysWhilePlaying("alt+space", first);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    DesktopSession::holdKeysWhilePlaying("alt+space", second);

    ASSERT_TRUE(eventually(Seconds{40}, [&] { return count(app.log(), "Dictation session complete") >= 2; }))
        << app.log();
    ASSERT_TRUE(eventually(Seconds{10}, [&] { return app.historyCount() == 2; })) << app.log();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto text = lower(entry.text());
    const auto quarterly = text.find("quarterly"), finance = text.find("finance");
    ASSERT_NE(quarterly, std::string::npos) << text;
    ASSERT_NE(finance, std::string::npos) << text;
    EXPECT_LT(quarterly, finance) << text;
    // The recognizer is given the name of the application in front ("Tk") as a hint; it helps
    // hear that name without taking the place of the words said.
    EXPECT_NE(text.find("finance team"), std::string::npos) << text;
    // Whether the first was still finishing at the second press depends on how fast it was
    // recognised (often within the 0.1 s); the session's tests hold that overlap on the fake clock.
    EXPECT_EQ(app.quit(), 0);
}

// A dictation of 25 s spoken without a pause, as a new user holds the shortcut: the recognizer hears
// it as one utterance, with no break in it to replay and join, and the field gets it once, every
// phrase once, without a preview to paste by hand.
TEST(DictationSeamsDesktop, ATwentyFiveSecondDictationLandsOnceWithNoPhraseTwice) {
    DesktopSession app;
    app.start();
    TkEntry entry(app.home());
    const std::string said =
        "we reported last month that the new warehouse would open in the spring but the builders found a problem "
        "with the roof and the opening has moved to the start of the summer the teams that were going to move "
        "there will stay in the old building until then and we will keep sending the weekly updates every friday "
        "afternoon until the launch so we have time to review it before the meeting on monday morning so please "
        "read them";
    const auto wav = DesktopSession::speech(app.home() / "long.wav", said, "rms");
    DesktopSession::holdKeysWhilePlaying("alt+space", wav);

    ASSERT_TRUE(eventually(Seconds{60}, [&] { return count(app.log(), "Dictation session complete") >= 1; }))
        << app.log();
    ASSERT_TRUE(eventually(Seconds{10}, [&] { return app.historyCount() == 1; })) << app.log();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto log = app.log();
    const auto text = entry.text();
    EXPECT_EQ(log.find("Forced segment break"), std::string::npos) << log;
    EXPECT_FALSE(saysAPhraseTwice(said, text)) << text;
    // Landed once: as many words as were said, give or take what the recognizer heard otherwise.
    const auto heardWords = wordsOf(text).size(), saidWords = wordsOf(said).size();
    EXPECT_GE(heardWords, saidWords * 8 / 10) << text;
    EXPECT_LE(heardWords, saidWords * 12 / 10) << text;
    EXPECT_GE(sharedWords(said, text), wordsOf(said).size() * 6 / 10) << text;
    EXPECT_EQ(app.quit(), 0);
}

// A logout sends SIGTERM, here while the shortcut is still held and the overlay is up: the process
// ends cleanly, pastes nothing and leaves the clipboard as it was, and keeps the recording of what
// was being said (nothing of it was recognised to the end) for the next start, which transcribes it
// into History.
TEST(DictationSeamsDesktop, SigtermWhileTheShortcutIsHeldEndsCleanly) {
    DesktopSession app;
    app.start();
    TkEntry entry(app.home());
    ClipboardOwner owner(app.home(), "what the user copied");
    ASSERT_EQ(ClipboardOwner::read(app.home()), "what the user copied");
    const auto wav = DesktopSession::speech(app.home() / "held.wav", "please send the quarterly report today");
    std::optional<int> status;
    DesktopSession::holdKeysWhilePlaying("alt+space", wav, [&] { status = app.quit(); });

    EXPECT_EQ(status, 0) << app.log();
    const auto log = app.log();
    EXPECT_NE(log.find(": nothing pasted; the recording is kept and transcribed into history at the next start"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Vantrel terminated"), std::string::npos) << log;
    EXPECT_EQ(app.historyCount(), 0);
    const auto kept = app.dataFolder() / "Recordings to Transcribe";
    ASSERT_TRUE(fs::exists(kept)) << log;
    EXPECT_EQ(std::distance(fs::directory_iterator(kept), fs::directory_iterator()), 1) << log;
    EXPECT_EQ(ClipboardOwner::read(app.home()), "what the user copied");
    // The space of the held shortcut may reach the entry once nobody grabs it any more; no word does.
    EXPECT_EQ(entry.text().find_first_not_of(' '), std::string::npos) << entry.text();

    app.start();
    ASSERT_TRUE(app.waitForLog("A recording kept untranscribed is transcribed and kept in history", Seconds{60}))
        << app.log();
    EXPECT_EQ(app.historyCount(), 1);
    EXPECT_FALSE(wordsOf(latestHistoryText(app)).empty());
    EXPECT_EQ(app.quit(), 0);
}

// The same quit where a file stands in place of the folder for recordings to transcribe: the
// recording is kept beside it in the data folder, and the log says where and why.
TEST(DictationSeamsDesktop, AQuitKeepsTheRecordingBesideAFolderAFileStandsIn) {
    DesktopSession app;
    app.start();
    TargetField field(app.home());
    const auto blocked = app.dataFolder() / "Recordings to Transcribe";
    writeAll(blocked, "a file in the folder's place");
    const auto wav = DesktopSession::speech(app.home() / "held.wav", "please send the quarterly report today");
    std::optional<int> status;
    DesktopSession::holdKeysWhilePlaying("alt+space", wav, [&] { status = app.quit(); });
    EXPECT_EQ(status, 0) << app.log();
    const auto log = app.log();
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(app.dataFolder()))
        if (entry.path().filename().string().rfind("Untranscribed ", 0) == 0) aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u) << log;
    EXPECT_GT(fs::file_size(aside[0]), 1000u);
    EXPECT_NE(log.find("the recording could not be kept for the next start"), std::string::npos) << log;
    EXPECT_NE(log.find("it is kept as " + aside[0].string()), std::string::npos) << log;
    EXPECT_EQ(readFile(blocked), "a file in the folder's place");
}

// The process held to a share of a processor, as a slow machine under load runs it: it runs until
// it has had that share of 20 ms of processor time, however long that takes, then it is stopped for
// the rest of the 20 ms. Sized from the time it gets, not from the clock: on cores other programs
// keep busy, a slice of the clock alone can pass without the process running at all, and then not
// even its keys are read.
class Throttle {
public:
    Throttle(int pid, double share)
        : share_(share), thread_([this, pid] {
              using Milliseconds = std::chrono::duration<double, std::milli>;
              constexpr Milliseconds kPeriod{20};
              clockid_t processor{};
              const bool measured = ::clock_getcpuclockid(pid, &processor) == 0;
              const auto had = [&] {
                  timespec t{};
                  if (!measured || ::clock_gettime(processor, &t) != 0) return Milliseconds{0};
                  return Milliseconds(t.tv_sec * 1e3 + t.tv_nsec / 1e6);
              };
              while (!stop_) {
                  const auto allowed = kPeriod * share_.load();
                  const auto began = std::chrono::steady_clock::now();
                  const auto before = had();
                  ::kill(pid, SIGCONT);
                  // Without a reading of its time, the clock's slice as a last resort.
                  while (!stop_ &&
                         (measured ? had() - before < allowed : std::chrono::steady_clock::now() - began < allowed))
                      std::this_thread::sleep_for(std::chrono::microseconds(200));
                  ::kill(pid, SIGSTOP);
                  std::this_thread::sleep_for(kPeriod - allowed);
              }
              ::kill(pid, SIGCONT);
          }) {}
    ~Throttle() {
        stop_ = true;
        thread_.join();
    }
    void setShare(double share) { share_ = share; }

private:
    std::atomic<double> share_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A slow machine: the recognizer falls behind the speech (a tenth of a processor), the wait for its
// final result falls back on the partial heard by then, and a pass over the whole recording starts.
// With a little more (a quarter) the final result of the rest comes while that pass still runs. A
// logout then (SIGTERM), before the paste, keeps the final result, the whole sentence, in History:
// nothing was pasted, so that row is the only copy of it.
TEST(DictationSeamsDesktop, AQuitDuringASlowedFilePassKeepsTheWholeSentence) {
    DesktopSession app;
    app.start();
    TargetField field(app.home());
    const auto wav = DesktopSession::speech(app.home() / "sentence.wav",
                                            "please send the quarterly report to the finance team today");
    const auto started = std::chrono::steady_clock::now();
    shellOutput("xdotool keydown alt+space");
    BackgroundProcess speaking({"/usr/bin/paplay", "--device=" + vantrel::testsupport::microphoneSink(), wav.string()},
                               {}, app.home() / "paplay.txt");
    ASSERT_TRUE(app.waitForLog("First non-empty partial received", Seconds{30})) << app.log();
    std::string log;
    {
        Throttle slow(app.pid(), 0.1);
        speaking.stop(0, Seconds{30});
        shellOutput("xdotool keyup alt+space");
        ASSERT_TRUE(app.waitForLog("forcing file transcription", Seconds{60})) << app.log();
        slow.setShare(0.25);
        const auto filePass = app.log().find("forcing file transcription");
        ASSERT_TRUE(eventually(Seconds{60}, [&] {
            return app.log().find("Final result received", filePass) != std::string::npos;
        })) << app.log();
        // All but stopped from here, so the quit is on its way before the process could go on to
        // paste, however slowly this test itself is run.
        slow.setShare(0);
        ::kill(app.pid(), SIGTERM);
    }
    EXPECT_EQ(app.waitForExit(Seconds{60}), 0);
    log = app.log();
    std::printf("the slowed dictation and quit took %.1f s\n",
                Seconds(std::chrono::steady_clock::now() - started).count());
    // The quit came before the paste: during the pass, or just after a final result sound on its
    // own ended it (which logs the transcript chosen). Either way nothing was pasted.
    EXPECT_EQ(log.find("Dictation session complete"), std::string::npos) << log;
    EXPECT_NE(log.find("what was heard is kept in history"), std::string::npos) << log;
    EXPECT_EQ(field.text(), "");

    // What the wait fell back on, and the final result that came after it.
    const auto quoted = [&](const std::string& line) {
        const auto at = log.find(line + "\"");
        if (at == std::string::npos) return std::string();
        const auto start = at + line.size() + 1;
        return log.substr(start, log.find('"', start) - start);
    };
    const auto partial = quoted("Using partial result as fallback: ");
    const auto final = quoted("Final result received: ");
    // On a machine loaded otherwise the recognizer may keep up all the same: the partial the wait
    // fell back on already holds all that was said, and it is the fuller text that is kept.
    const bool behind = partial.size() < final.size();
    if (!behind) std::printf("the recognizer kept up with the speech: its partial held as much as the final result\n");
    const auto rows = shellOutput((DesktopSession::binaryDir() / "vantrel-cli").string() + " history list --db '" +
                                  app.historyDatabase().string() + "'");
    ASSERT_EQ(count(rows, "\n"), 1u) << rows;
    const auto row = nlohmann::json::parse(rows);
    EXPECT_EQ(row.at("originalText"), behind ? final : partial) << log;
    EXPECT_TRUE(row.at("processedText").is_null()) << rows;
    // The final result covers all that was said: its recording is not kept for another pass.
    EXPECT_FALSE(fs::exists(app.dataFolder() / "Recordings to Transcribe")) << log;
}

// A quit right after the release, before the recognizer has covered the speech (the machine so
// loaded that it lags behind): no word, or only the first ones, were recognised, so the recording
// is the only whole copy of what was said. It is kept, and the next start transcribes it into
// History. (A final result that came before the quit is kept as text at once: the test above.)
TEST(DictationSeamsDesktop, AQuitBeforeAnyWordIsRecognisedKeepsTheRecordingForTheNextStart) {
    DesktopSession app;
    app.start();
    TargetField field(app.home());
    const auto wav = DesktopSession::speech(app.home() / "sentence.wav",
                                            "please send the quarterly report to the finance team today");
    const auto kept = app.dataFolder() / "Recordings to Transcribe";
    // The process is held to a share of a processor from the press: too little for the recognizer
    // to reach the end of the speech before the release, enough for the keys and the capture. A
    // final result all the same, or a recording of no words, misses the case: it is tried again
    // with a fresh start and a larger share.
    std::vector<std::string> said;
    int rows = 0;  // kept by an attempt whose final result came before the quit
    for (const double share : {0.05, 0.1, 0.2}) {
        if (!said.empty()) break;
        if (share != 0.05) app.start();
        std::error_code ignored;
        fs::remove_all(kept, ignored);
        const auto finals = count(app.log(), "Final result received");
        const auto releases = count(app.log(), "HOTKEY RELEASED");
        bool finalBeforeTheQuit = false;
        {
            Throttle slow(app.pid(), share);
            DesktopSession::holdKeysWhilePlaying("alt+space", wav);
            ASSERT_TRUE(eventually(Seconds{60}, [&] { return count(app.log(), "HOTKEY RELEASED") > releases; }))
                << app.log();
            finalBeforeTheQuit = count(app.log(), "Final result received") > finals;
            ::kill(app.pid(), SIGTERM);
        }
        ASSERT_EQ(app.waitForExit(Seconds{60}), 0) << app.log();
        if (finalBeforeTheQuit) {
            rows = app.historyCount();
            continue;
        }
        const auto log = app.log();
        // Held to so little, the process began the capture only after most of the speech: what it
        // recorded holds no words, and is rightly not kept.
        if (!fs::exists(kept) && capturedSeconds(log) < 0.5 * wavSeconds(wav)) {
            std::printf("the capture began after most of the speech (%.1f s of %.1f s recorded)\n", capturedSeconds(log),
                        wavSeconds(wav));
            continue;
        }
        EXPECT_NE(log.find(": nothing pasted; the recording is kept and transcribed into history at the next start"),
                  std::string::npos)
            << log;
        EXPECT_EQ(app.historyCount(), rows);
        ASSERT_TRUE(fs::exists(kept)) << log;
        ASSERT_EQ(std::distance(fs::directory_iterator(kept), fs::directory_iterator()), 1) << log;
        // What the recording holds, as the command line transcribes it: whatever was captured is
        // what the row is to keep.
        const auto recording = fs::directory_iterator(kept)->path();
        const auto copy = app.home() / ("kept" + recording.extension().string());
        fs::copy_file(recording, copy, fs::copy_options::overwrite_existing);
        BackgroundProcess transcribe(
            {(DesktopSession::binaryDir() / "vantrel-cli").string(), "transcribe", copy.string()}, app.environment(),
            app.home() / "transcribed.txt");
        ASSERT_EQ(transcribe.stop(0, Seconds{120}), 0);
        said = wordsOf(readFile(app.home() / "transcribed.txt"));
        std::printf("the recording was kept with the process held to %.2f of a processor\n", share);
    }
    ASSERT_FALSE(said.empty()) << "no quit came before the final result with a recording of words\n" << app.log();

    app.start();
    ASSERT_TRUE(app.waitForLog("A recording kept untranscribed is transcribed and kept in history", Seconds{60}))
        << app.log();
    EXPECT_EQ(app.historyCount(), rows + 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(kept), fs::directory_iterator()), 0);
    EXPECT_EQ(wordsOf(latestHistoryText(app)), said) << latestHistoryText(app);
    EXPECT_EQ(app.quit(), 0);
}

// xterm pastes the PRIMARY selection with Shift+Insert; Ctrl+V would type a control character. A
// second dictation goes to the program in the terminal as said, without a space before it.
TEST(DictationSeamsDesktop, DictationsIntoXtermLandAsTextWithoutASpaceBefore) {
    DesktopSession app;
    app.start();
    XtermTarget xterm(app.home());
    const auto wav = DesktopSession::speech(app.home() / "xterm.wav", "please send the quarterly report today");
    const auto next = DesktopSession::speech(app.home() / "next.wav", "please review the quarterly draft");
    DesktopSession::holdKeysWhilePlaying("alt+space", wav);
    ASSERT_TRUE(app.waitForLog("Dictation session complete", Seconds{30})) << app.log();
    ASSERT_TRUE(eventually(Seconds{10}, [&] { return !xterm.text().empty(); })) << app.log();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto first = xterm.text();
    DesktopSession::holdKeysWhilePlaying("alt+space", next);
    ASSERT_TRUE(eventually(Seconds{30}, [&] { return count(app.log(), "Dictation session complete") >= 2; }))
        << app.log();
    ASSERT_TRUE(eventually(Seconds{10}, [&] { return xterm.text().size() > first.size(); })) << app.log();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto text = xterm.text();
    EXPECT_NE(lower(text).find("quarterly"), std::string::npos) << text;
    for (const char c : text) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20) << "control byte " << int(c);
    EXPECT_NE(text[first.size()], ' ') << text;
    EXPECT_EQ(app.log().find("[ERROR] Paste failed"), std::string::npos) << app.log();
    EXPECT_EQ(app.log().find("with a space before it"), std::string::npos) << app.log();
    EXPECT_EQ(app.quit(), 0);
}

// Two dictations into one field read as two sentences: the second goes in with one space before
// it. The GTK entry tells what stands before its cursor; the Tk entry tells nothing, and the space
// follows from what Vantrel pasted there last, while no key or click came since; a dictation
// wholly taken back between the two pastes nothing and changes none of that. Then the cursor
// moves (Home in the GTK entry, a word typed in the Tk one) and a third dictation goes in without a
// space: at the start of the GTK entry, after the space typed in the Tk entry.
TEST(DictationSeamsDesktop, ASecondDictationIntoOneFieldReadsAsASecondSentence) {
    DesktopSession app;
    app.start();
    const auto first = DesktopSession::speech(app.home() / "first.wav", "the quarterly numbers were strong");
    const auto second = DesktopSession::speech(app.home() / "second.wav", "please send the report to the finance team");
    const auto third = DesktopSession::speech(app.home() / "third.wav", "please review the quarterly draft");
    const auto takenBack = DesktopSession::speech(app.home() / "taken-back.wav", "call the office scratch that");
    std::size_t dictations = 0;
    const auto dictate = [&](const fs::path& wav) {
        DesktopSession::holdKeysWhilePlaying("alt+space", wav);
        ++dictations;
        return eventually(Seconds{40}, [&] { return count(app.log(), "Dictation session complete") >= dictations; });
    };
    constexpr const char* kFromField = "with a space before it: the field's cursor follows";
    constexpr const char* kFromOwnPaste = "with a space before it: the cursor is where Vantrel's last paste left it";

    {
        SCOPED_TRACE("GTK entry");
        ZenityDialog entry(app.home(), ZenityDialog::Kind::entry);
        ASSERT_TRUE(dictate(first)) << app.log();
        ASSERT_TRUE(dictate(second)) << app.log();
        DesktopSession::pressKeys("Home");
        ASSERT_TRUE(dictate(third)) << app.log();
        const auto text = entry.submit();
        ASSERT_TRUE(text) << app.log();
        // "<third>.<first>. <second>."
        EXPECT_EQ(sentenceJoins(*text), "glued, spaced") << *text;
        EXPECT_NE(text->front(), ' ') << *text;
        EXPECT_EQ(count(app.log(), kFromField), 1u) << app.log();
    }
    {
        SCOPED_TRACE("Tk entry");
        TkEntry entry(app.home());
        ASSERT_TRUE(dictate(first)) << app.log();
        ASSERT_TRUE(dictate(takenBack)) << app.log();
        EXPECT_EQ(count(app.log(), "Nothing to paste"), 1u) << app.log();
        ASSERT_TRUE(dictate(second)) << app.log();
        ASSERT_TRUE(eventually(Seconds{10}, [&] { return count(entry.text(), ".") == 2; })) << entry.text();
        shellOutput("xdotool type --delay 30 'Also '");
        ASSERT_TRUE(eventually(Seconds{10}, [&] { return entry.text().ends_with("Also "); })) << entry.text();
        ASSERT_TRUE(dictate(third)) << app.log();
        ASSERT_TRUE(eventually(Seconds{10}, [&] { return count(entry.text(), ".") == 3; })) << entry.text();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto text = entry.text();
        // "<first>. <second>.Also <third>.": nothing of the dictation taken back.
        EXPECT_EQ(sentenceJoins(text), "spaced, glued") << text;
        EXPECT_EQ(lower(text).find("office"), std::string::npos) << text;
        EXPECT_EQ(text.find("  "), std::string::npos) << text;
        EXPECT_NE(text.front(), ' ') << text;
        EXPECT_EQ(count(app.log(), kFromOwnPaste), 1u) << app.log();
    }
    EXPECT_EQ(app.log().find("[ERROR] Paste failed"), std::string::npos) << app.log();
    EXPECT_EQ(app.quit(), 0);
}

// Dictated into one Tk entry, released, and at once the user activates a second entry and
// dictates again. The first text goes only into the first entry; when it was still on its way as
// the second press came, it waited for that key and, its window no longer in front then, stayed on
// the clipboard, kept in history, and the user was told; the second text's paste then gives the
// clipboard back to it. Never into the second entry.
TEST(DictationSeamsDesktop, ATextGoesOnlyIntoTheWindowItWasSpokenFor) {
    DesktopSession app;
    app.start();
    TkEntry first(app.home(), "first");
    TkEntry second(app.home(), "second");
    first.focus();
    const std::string saidOne = "the quarterly numbers were strong";
    const std::string saidTwo = "please send the report to the finance team";
    const auto one = DesktopSession::speech(app.home() / "one.wav", saidOne);
    const auto two = DesktopSession::speech(app.home() / "two.wav", saidTwo);
    // Found ahead: a search of the window tree just after the release fails with BadWindow when a
    // window closes during the walk (the recording overlay's), which ends the xdotool chain before
    // the next press.
    auto secondWindow = shellOutput("xdotool search --name '^" + second.title() + "$' | head -n1");
    secondWindow.erase(secondWindow.find_last_not_of(" \n") + 1);
    ASSERT_FALSE(secondWindow.empty());
    shellOutput("xdotool keydown alt+space");
    DesktopSession::speak(one);
    EXPECT_TRUE(heard(app, 1)) << app.log();
    // The release, the other window and the next press in one breath.
    shellOutput("xdotool keyup alt+space windowactivate --sync " + secondWindow + " keydown alt+space");
    DesktopSession::speak(two);
    EXPECT_TRUE(heard(app, 2)) << app.log();
    shellOutput("xdotool keyup alt+space");

    ASSERT_TRUE(eventually(Seconds{40}, [&] { return count(app.log(), "Dictation session complete") >= 2; }))
        << app.log();
    ASSERT_TRUE(eventually(Seconds{10}, [&] { return app.historyCount() == 2; })) << app.log();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto log = app.log();
    // Each text is told by a word it was heard with: on a loaded machine the recognizer now and
    // then hears another ("married power" for "quarterly report").
    auto heardOne = heardIn(log, 1), heardTwo = heardIn(log, 2);
    ASSERT_TRUE(heardOne && heardTwo) << log;
    if (sharedWords(*heardOne, saidTwo) > sharedWords(*heardOne, saidOne)) std::swap(heardOne, heardTwo);
    const auto wordOne = wordOnlyIn(*heardOne, *heardTwo), wordTwo = wordOnlyIn(*heardTwo, *heardOne);
    ASSERT_FALSE(wordOne.empty() || wordTwo.empty()) << log;
    const auto inFirst = lower(first.text()), inSecond = lower(second.text());
    EXPECT_EQ(inSecond.find(wordOne), std::string::npos) << inSecond;
    EXPECT_NE(inSecond.find(wordTwo), std::string::npos) << inSecond << "\n" << log;
    EXPECT_EQ(inFirst.find(wordTwo), std::string::npos) << inFirst;
    const bool kept = inFirst.find(wordOne) == std::string::npos;
    if (kept) {
        EXPECT_NE(log.find("[ERROR] Paste failed: The window you dictated into is no longer in front"),
                  std::string::npos)
            << log;
        EXPECT_EQ(inFirst, "");
        // Where the notice says it is, after the second text's paste too.
        EXPECT_NE(lower(ClipboardOwner::read(app.home())).find(wordOne), std::string::npos) << log;
        saveScreenshot("seams-text-kept-and-told");
    }
    std::printf("the first text was %s\n", kept ? "kept and told" : "pasted into the first entry");
    EXPECT_EQ(app.quit(), 0);
}

// The rewrite chord pressed just after the dictation shortcut's key came up, Alt still held: tapped
// 0.5 s later, or pressed at once and held for 1.5 s. Its grab would take the paste keys, so the
// paste waits for its key; the selection is read only once the dictation is out. Each text lands
// once, before the copy; the palette that then opens on it is closed with Escape.
TEST(DictationSeamsDesktop, TheRewriteChordJustAfterTheReleaseLetsTheTextLand) {
    struct Case {
        const char* name;
        const char* keys;  // from the dictation shortcut held down
    };
    const Case cases[] = {
        {"tapped 0.5 s after the release",
         "keyup space sleep 0.5 keydown shift+space sleep 0.1 keyup shift+space sleep 0.3 keyup alt"},
        {"pressed at once and held 1.5 s",
         "keyup space keydown shift keydown space sleep 1.5 keyup space keyup shift keyup alt"},
    };
    DesktopSession app;
    app.start();
    TkEntry entry(app.home());
    const auto wav = DesktopSession::speech(app.home() / "draft.wav", "please review the quarterly draft");
    const auto copies = [&] {
        const auto log = app.log();
        return count(log, "Copying the selection") + count(log, "Read selected text");
    };
    std::size_t n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        shellOutput("xdotool keydown alt+space");
        DesktopSession::speak(wav);
        EXPECT_TRUE(heard(app, n)) << app.log();
        shellOutput(std::string("xdotool ") + c.keys);

        ASSERT_TRUE(eventually(Seconds{30}, [&] { return count(app.log(), "Dictation session complete") >= n; }))
            << app.log();
        // Counted by a word the recogniser never mishears here ("quarterly" it now and then does).
        ASSERT_TRUE(eventually(Seconds{10}, [&] { return count(lower(entry.text()), "review") >= n; }))
            << entry.text() << "\n"
            << app.log();
        ASSERT_TRUE(eventually(Seconds{10}, [&] { return copies() >= n; })) << app.log();
        // The copy came after the dictation was out, never in the middle of its paste.
        const auto log = app.log();
        std::size_t copy = 0;
        for (const char* line : {"Copying the selection", "Read selected text"})
            if (const auto at = log.rfind(line); at != std::string::npos) copy = std::max(copy, at);
        EXPECT_LT(log.rfind("Dictation session complete"), copy) << log;
        DesktopSession::pressKeys("Escape");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    const auto log = app.log();
    EXPECT_EQ(count(lower(entry.text()), "review"), 2u) << entry.text();
    EXPECT_EQ(log.find("[ERROR] Paste failed"), std::string::npos) << log;
    EXPECT_EQ(log.find("Modifier keys still held; sending the keystroke anyway"), std::string::npos) << log;
    EXPECT_EQ(app.quit(), 0);
}

// Escape while recording cancels; then a logout (SIGTERM): no recording of the cancelled
// dictation is left in the temporary folder once the process has ended.
TEST(DictationSeamsDesktop, ACancelledRecordingIsGoneAfterAQuit) {
    DesktopSession app;
    app.start();
    TkEntry entry(app.home());
    const auto wav = DesktopSession::speech(app.home() / "cancelled.wav", "please send the quarterly report today");
    DesktopSession::holdKeysWhilePlaying("alt+space", wav, [] { DesktopSession::pressKeys("Escape"); });
    ASSERT_TRUE(app.waitForLog("Dictation cancelled", Seconds{10})) << app.log();
    EXPECT_EQ(app.quit(), 0);
    std::vector<fs::path> left;
    for (const auto& file : fs::directory_iterator(app.temporaryFolder()))
        if (file.path().filename().string().rfind("recording_", 0) == 0) left.push_back(file.path());
    EXPECT_TRUE(left.empty()) << left.front() << "\n" << app.log();
    EXPECT_EQ(app.historyCount(), 0);
}

// A logout just after the release, the user's Alt still down: the paste had not sent its keys
// yet. The other application's clipboard content is still there once Vantrel has ended, the text
// is kept in history (or, on a machine so loaded that the recognizer had not covered the speech
// yet, the recording for the next start), and nothing reached the entry.
TEST(DictationSeamsDesktop, SigtermBeforeThePasteKeysLeavesTheClipboardAndKeepsTheText) {
    DesktopSession app;
    app.start();
    TkEntry entry(app.home());
    ClipboardOwner owner(app.home(), "what the user copied");
    const auto wav = DesktopSession::speech(app.home() / "logout.wav", "please send the quarterly report today");
    shellOutput("xdotool keydown alt+space");
    DesktopSession::speak(wav);
    EXPECT_TRUE(heard(app, 1)) << app.log();
    shellOutput("xdotool keyup space sleep 0.3");
    EXPECT_EQ(app.quit(), 0) << app.log();
    shellOutput("xdotool keyup alt");
    const auto log = app.log();
    if (log.find("what was heard is kept in history") != std::string::npos) {
        EXPECT_EQ(app.historyCount(), 1) << log;
    } else {
        EXPECT_NE(log.find("the recording is kept and transcribed into history at the next start"), std::string::npos)
            << log;
        EXPECT_EQ(app.historyCount(), 0) << log;
    }
    EXPECT_EQ(ClipboardOwner::read(app.home()), "what the user copied");
    EXPECT_EQ(entry.text().find_first_not_of(' '), std::string::npos) << entry.text();
}

// A dictation into one Tk window; then text selected in a second Tk window (another process of the
// same program) and Fix Writing chosen in the palette. The rewrite replaces the selection in the
// second window; the first keeps its text to the last character (no delete key reached it).
TEST(DictationSeamsDesktop, ARewriteGoesIntoTheWindowWhoseSelectionItRead) {
    DesktopSession app;
    app.start();
    TkEntry first(app.home(), "first");
    TkEntry second(app.home(), "second");
    first.focus();
    const auto wav = DesktopSession::speech(app.home() / "dictated.wav", "the quarterly numbers were strong");
    DesktopSession::holdKeysWhilePlaying("alt+space", wav);
    ASSERT_TRUE(app.waitForLog("Dictation session complete", Seconds{30})) << app.log();
    ASSERT_TRUE(eventually(Seconds{10}, [&] { return !first.text().empty(); })) << app.log();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string dictated = first.text();

    second.focus();
    const std::string typed = "um i think we should uh move the meeting to friday";
    shellOutput("xdotool type --delay 15 '" + typed + "'");
    ASSERT_TRUE(eventually(Seconds{10}, [&] { return second.text() == typed; })) << second.text();
    shellOutput("xdotool key ctrl+slash");  // Tk's select-all
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    DesktopSession::pressKeys("alt+shift+space");
    ASSERT_TRUE(app.waitForLog("Read selected text", Seconds{10})) << app.log();
    ASSERT_TRUE(eventually(Seconds{10}, [] {
        return !shellOutput("xdotool search --onlyvisible --name '^Rewrite with Vantrel$'").empty();
    })) << app.log();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    DesktopSession::pressKeys("Down");  // the first card: Fix Writing
    DesktopSession::pressKeys("Return");

    ASSERT_TRUE(app.waitForLog("Palette rewrite replaced selected text: Fix Writing", Seconds{20})) << app.log();
    ASSERT_TRUE(eventually(Seconds{10}, [&] { return second.text() != typed; })) << app.log();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(second.text(), "I think we should move the meeting to Friday.") << app.log();
    EXPECT_EQ(first.text(), dictated);
    EXPECT_EQ(app.quit(), 0);
}

// The rewrite palette over a selection while the program holding the clipboard is stopped: the
// result replaces the selection, and what the user had copied, which cannot come back after it, is
// said in the notice a dictation shows, not only in the log.
TEST(DictationSeamsDesktop, APaletteRewriteOverAClipboardThatCannotComeBackSaysSo) {
    DesktopSession app;
    app.start();
    TkEntry entry(app.home(), "entry");
    entry.focus();
    const std::string typed = "um i think we should uh move the meeting to friday";
    shellOutput("xdotool type --delay 15 '" + typed + "'");
    ASSERT_TRUE(eventually(Seconds{10}, [&] { return entry.text() == typed; })) << entry.text();
    shellOutput("xdotool key ctrl+slash");  // Tk's select-all
    writeAll(app.home() / "owned.txt", "what the stopped program holds");
    BackgroundProcess owner(
        {"/usr/bin/xclip", "-selection", "clipboard", "-quiet", (app.home() / "owned.txt").string()}, {},
        app.home() / "xclip.txt");
    ASSERT_TRUE(eventually(Seconds{10}, [&] {
        return ClipboardOwner::read(app.home()) == "what the stopped program holds";
    })) << "xclip never took the clipboard";
    ASSERT_EQ(::kill(owner.pid(), SIGSTOP), 0);

    DesktopSession::pressKeys("alt+shift+space");
    ASSERT_TRUE(app.waitForLog("Read selected text", Seconds{10})) << app.log();
    ASSERT_TRUE(eventually(Seconds{10}, [] {
        return !shellOutput("xdotool search --onlyvisible --name '^Rewrite with Vantrel$'").empty();
    })) << app.log();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    DesktopSession::pressKeys("Down");  // the first card: Fix Writing
    DesktopSession::pressKeys("Return");

    ASSERT_TRUE(app.waitForLog("Palette rewrite replaced selected text: Fix Writing", Seconds{20})) << app.log();
    const auto log = app.log();
    const auto told = log.find("The clipboard's owner did not answer in time; what it holds cannot be put back");
    ASSERT_NE(told, std::string::npos) << log;
    EXPECT_LT(told, log.find("Palette rewrite replaced selected text")) << log;
    EXPECT_TRUE(eventually(
        Seconds{5}, [] { return !shellOutput("xdotool search --onlyvisible --name '^Vantrel notice$'").empty(); }))
        << "no notice on the screen\n"
        << log;
    EXPECT_TRUE(
        eventually(Seconds{10}, [&] { return entry.text() == "I think we should move the meeting to Friday."; }))
        << entry.text() << "\n"
        << app.log();
    ::kill(owner.pid(), SIGCONT);
    EXPECT_EQ(app.quit(), 0);
}
