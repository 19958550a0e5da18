// build/vantrel as a user runs it: speech into the virtual microphone while Alt+Space is held
// over a text field of another program.
#include "DesktopSession.h"
#include "platform/Ascii.h"
#include "platform/linux/audio/MicrophoneLearning.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <regex>
#include <span>
#include <sstream>
#include <thread>
#include <vector>

using namespace vantrel::desktop;

namespace {

constexpr const char* kSentence = "please send the quarterly report to the finance team before noon today";

std::vector<fs::path> recordingsIn(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == ".caf" || e.path().filename().string().rfind("recording_", 0) == 0)
            found.push_back(e.path());
    return found;
}

// The recordings the archive's entries point to.
std::vector<fs::path> recordingsKeptByHistory(const fs::path& database) {
    std::vector<fs::path> kept;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT audio_path FROM history_entries WHERE audio_path IS NOT NULL", -1,
                               &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW)
                kept.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return kept;
}

// The key-up-to-paste figure of the last dictation, in seconds.
std::optional<double> stopToPaste(const std::string& log) {
    static const std::regex figure(R"(\[LATENCY\].*stopToPaste=([0-9.]+)(ms|s))");
    std::optional<double> last;
    for (std::sregex_iterator it(log.begin(), log.end(), figure), end; it != end; ++it)
        last = std::stod((*it)[1]) / ((*it)[2] == "ms" ? 1000.0 : 1.0);
    return last;
}

}  // namespace

// The quit removes every recording of the run but the one the new history entry points to.
TEST(VantrelAppDesktop, HeldShortcutDictatesIntoAnotherApplicationAndQuitKeepsOnlyTheRecordingOfItsEntry) {
    DesktopSession app;
    app.start();
    TargetField field(app.home());
    const auto wav = DesktopSession::speech(app.home() / "sentence.wav", kSentence);
    DesktopSession::holdKeysWhilePlaying("alt+space", wav);

    const auto text = field.waitForText(Seconds{20});
    int found = 0;
    for (const char* word : {"send", "quarterly", "report", "finance", "team", "today"})
        found += vantrel::platform::asciiLowercased(text).find(word) != std::string::npos;
    EXPECT_GE(found, 4) << text << "\n" << app.log();
    ASSERT_FALSE(text.empty());
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(text.front()))) << text;
    EXPECT_EQ(text.back(), '.') << text;

    ASSERT_TRUE(app.waitForLog("[LATENCY]", Seconds{10})) << app.log();
    EXPECT_EQ(app.historyCount(), 1);
    const auto log = app.log();
    const auto latency = stopToPaste(log);
    ASSERT_TRUE(latency) << log;
    const auto line = log.rfind("[LATENCY]");
    std::printf("key-up to paste: %.3f s\n%s\n", *latency, log.substr(line, log.find('\n', line) - line).c_str());
    EXPECT_EQ(log.find("started before warm-up"), std::string::npos);

    EXPECT_EQ(app.quit(), 0);
    EXPECT_NE(app.log().find("Vantrel terminated"), std::string::npos);
    EXPECT_EQ(recordingsIn(app.temporaryFolder()), recordingsKeptByHistory(app.historyDatabase()));
}

namespace {

// How many of the sentence's first four words are among the first five words heard.
int openingWordsHeard(const std::string& heard) {
    std::istringstream in(vantrel::platform::asciiLowercased(heard));
    std::vector<std::string> words;
    for (std::string w; words.size() < 5 && in >> w;) {
        std::erase_if(w, [](char c) { return !std::isalpha(static_cast<unsigned char>(c)); });
        words.push_back(w);
    }
    int found = 0;
    for (const char* word : {"please", "send", "the", "quarterly"})
        found += std::find(words.begin(), words.end(), word) != words.end();
    return found;
}

}  // namespace

// The first dictation after a start hears its opening words as the later ones do: the recognizer
// begins from what the dictations of the start before learned of the microphone instead of from
// the model's default. The dictation after it in the same start reads as it did.
TEST(VantrelAppDesktop, TheFirstDictationAfterAStartHoldsItsOpeningWords) {
    DesktopSession app;
    app.start();
    const auto earlier = DesktopSession::speech(app.home() / "earlier.wav", "the quarterly numbers came in higher than expected", "rms");
    const auto report = DesktopSession::speech(app.home() / "report.wav", kSentence, "rms");
    std::size_t dictations = 0;
    const auto dictate = [&](const fs::path& wav) {
        DesktopSession::holdKeysWhilePlaying("alt+space", wav);
        ++dictations;
        return eventually(Seconds{40}, [&] {
            const auto log = app.log();
            std::size_t complete = 0;
            for (auto at = log.find("Dictation session complete"); at != std::string::npos;
                 at = log.find("Dictation session complete", at + 1))
                ++complete;
            return complete >= dictations;
        });
    };
    {
        TargetField field(app.home());
        ASSERT_TRUE(dictate(earlier)) << app.log();
    }
    ASSERT_EQ(app.quit(), 0);

    app.start();
    TargetField field(app.home());
    ASSERT_TRUE(dictate(report)) << app.log();
    ASSERT_TRUE(dictate(report)) << app.log();
    const auto log = app.log();
    for (std::size_t n : {2u, 3u}) {
        SCOPED_TRACE(n == 2 ? "the first dictation after the start" : "the second");
        const auto heard = heardIn(log, n);
        ASSERT_TRUE(heard) << log;
        EXPECT_GE(openingWordsHeard(*heard), 3) << *heard;
        int found = 0;
        for (const char* word : {"send", "quarterly", "report", "finance", "team", "noon", "today"})
            found += vantrel::platform::asciiLowercased(*heard).find(word) != std::string::npos;
        EXPECT_GE(found, 5) << *heard;
    }
    EXPECT_EQ(app.quit(), 0);
}

// A machine that never dictated: the first dictation's stream begins from the model's default
// normalisation, which mishears the opening words, and the recognizer learns the microphone while
// the key is held and hears the opening again. It holds its opening words as the second does, and
// is pasted no more than a second later than the second (and the learning second more where the
// recognizer falls behind the speech while it learns) on a machine that keeps up with speech. What
// it learned is kept for the next start.
TEST(VantrelAppDesktop, TheFirstDictationInANewHomeHoldsItsOpeningWords) {
    DesktopSession app;
    app.start();
    TargetField field(app.home());
    const auto report = DesktopSession::speech(app.home() / "report.wav", kSentence, "rms");
    const auto count = [](const std::string& log, const std::string& what) {
        std::size_t n = 0;
        for (auto at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
        return n;
    };
    std::vector<double> keyUpToPaste;
    std::vector<bool> finalCameLate;
    for (std::size_t n = 1; n <= 2; ++n) {
        DesktopSession::holdKeysWhilePlaying("alt+space", report);
        ASSERT_TRUE(eventually(Seconds{40}, [&] { return count(app.log(), "[LATENCY]") >= n; })) << app.log();
        const auto log = app.log();
        const auto latency = stopToPaste(log);
        ASSERT_TRUE(latency) << log;
        keyUpToPaste.push_back(*latency);
        const auto line = log.rfind("[LATENCY]");
        finalCameLate.push_back(log.substr(line, log.find('\n', line) - line).find("finalWaitTimedOut=true") !=
                                std::string::npos);
    }
    const auto log = app.log();
    for (std::size_t n : {1u, 2u}) {
        SCOPED_TRACE(n == 1 ? "the first dictation" : "the second");
        const auto heard = heardIn(log, n);
        ASSERT_TRUE(heard) << log;
        EXPECT_GE(openingWordsHeard(*heard), 3) << *heard << "\n" << log;
    }
    std::printf("key-up to paste: first dictation %.3f s, second %.3f s\n", keyUpToPaste[0], keyUpToPaste[1]);
    if (finalCameLate[1]) {
        // The recognizer fell behind the speech even with the microphone learned: the processor
        // this machine gives it, not the learning, sets both figures, and it can change threefold
        // between two dictations as other programs start and end. Both were whole (above).
        std::printf("the recognizer fell behind the speech in the second dictation: the two are not compared\n");
    } else {
        // A recognizer that decodes slower than speech comes in the first dictation only (its
        // final result still on its way after the wait) starts on it the learning second late.
        using vantrel::platform::linux_audio::MicrophoneLearning;
        const double learningCost = finalCameLate[0] ? MicrophoneLearning::secondsToLearn : 0.0;
        EXPECT_LE(keyUpToPaste[0], keyUpToPaste[1] + 1.0 + learningCost) << log;
    }
    EXPECT_TRUE(fs::is_regular_file(app.home() / "cache" / "vantrel" / "speech" / "microphone-normalisation"));
    EXPECT_EQ(app.quit(), 0);
}

namespace {

// One dictation of `sentence` into another program's field by a freshly started application: what
// the field holds, and the application's log.
struct Pasted {
    std::string text;
    std::string log;
};

Pasted dictatedIntoAField(const std::string& sentence) {
    DesktopSession app;
    app.start();
    TargetField field(app.home());
    DesktopSession::holdKeysWhilePlaying("alt+space", DesktopSession::speech(app.home() / "speech.wav", sentence));
    Pasted pasted{field.waitForText(Seconds{20}), app.log()};
    EXPECT_EQ(app.quit(), 0);
    return pasted;
}

}  // namespace

// What is pasted reads as written: the day a name, the time in figures ("friday three thirty" is
// no longer "friday 3 30").
TEST(VantrelAppDesktop, ADayAndATimeSaidWithoutAtArePastedAsWritten) {
    const auto pasted = dictatedIntoAField("the team meets on friday three thirty");
    EXPECT_NE(pasted.text.find("Friday 3:30"), std::string::npos) << pasted.text << "\n" << pasted.log;
}

namespace {

// What `vantrel-cli polish` pastes for a transcript: the same road as a dictation's.
std::string pastedByTheRoad(const std::string& transcript) {
    // The recognizer may hear "I'm": a quote of its own would end the shell's quoting.
    std::string quoted;
    for (const char c : transcript) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    std::string text = shellOutput("printf '%s' '" + quoted + "' | '" +
                                   (DesktopSession::binaryDir() / "vantrel-cli").string() + "' polish");
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

struct Dictation {
    const char* file;
    std::string said;
    std::string meant;
    // Heard as said up to here, these words are pasted whatever follows.
    std::string keptClause = {};
    const char* voice = "slt";
};

// What the recognizer heard of one dictation and what it pasted after the text before it.
struct Landed {
    std::string heard;
    std::string pasted;
};

// Each dictation in turn into the field: the binary is held to the command line's text of what the
// recognizer heard, and to the exact sentence whenever it heard the words said.
std::vector<Landed> dictateEach(DesktopSession& app, TargetField& field, std::span<const Dictation> dictations) {
    std::vector<Landed> landed;
    std::string before;
    for (std::size_t n = 1; const Dictation& d : dictations) {
        SCOPED_TRACE(std::string(d.voice) + ": " + d.said);
        DesktopSession::holdKeysWhilePlaying("alt+space",
                                             DesktopSession::speech(app.home() / d.file, d.said, d.voice));
        if (!eventually(Seconds{40},
                        [&] { return app.historyCount() >= static_cast<int>(n) && field.text() != before; })) {
            ADD_FAILURE() << app.log();
            return landed;
        }
        const std::string text = field.waitForText(Seconds{5});
        const auto heard = heardIn(app.log(), n);
        if (!heard) {
            ADD_FAILURE() << app.log();
            return landed;
        }
        const std::string joined = before.empty() ? std::string() : before + " ";
        EXPECT_EQ(text, joined + pastedByTheRoad(*heard)) << app.log();
        // The recognizer writes "I mean" with its capital.
        const std::string heardLower = vantrel::platform::asciiLowercased(*heard);
        if (!d.keptClause.empty() && heardLower.rfind(d.keptClause + " ", 0) == 0) {
            EXPECT_NE(vantrel::platform::asciiLowercased(text).find(d.keptClause), std::string::npos) << text;
        }
        if (heardLower == d.said) {
            EXPECT_EQ(text, joined + d.meant);
        } else {
            std::printf("heard \"%s\": checked against the command line's text only\n", heard->c_str());
        }
        landed.push_back({*heard, text.substr(std::min(joined.size(), text.size()))});
        before = text;
        ++n;
    }
    return landed;
}

}  // namespace

// A spoken take-back leaves only the restatement, whatever word stands before the phrase ("on" once
// kept it as words); the same phrase in an ordinary sentence, with its own object after it, leaves
// every word (it once left "Fence every morning."), and so does a sentence that ends on the phrase
// as its verb, an auxiliary or a person before it (it once pasted nothing); a take-back after two
// clauses, with no sentence end heard, takes back the second only (it once took both), also where
// the second's verb is one no word list held ("intend": it once pasted nothing); a take-back
// followed by only the phrase the speaker changes replaces that phrase and keeps the lead-in (it
// once pasted only "At 3 on Friday."); each
// dictation after the first reads as a sentence of its own. The recognizer hears flite's speech a
// little differently from run to run (10 ms frames fall on it differently), so the binary is held
// to the command line's text of what it heard, and to the exact sentence whenever it heard the
// words said.
TEST(VantrelAppDesktop, ASpokenTakeBackLandsAsTheRestatementOnly) {
    DesktopSession app;
    app.start();
    TargetField field(app.home());
    const Dictation dictations[] = {
        {"take-back.wav", "turn the light on scratch that turn the light off", "Turn the light off."},
        {"ordinary.wav", "the horses scratch that fence every morning", "The horses scratch that fence every morning."},
        {"unfinished.wav", "please do not delete that", "Please do not delete that."},
        {"person.wav", "you could just delete that", "You could just delete that."},
        {"clauses.wav", "the light is on turn the light on delete that turn the light off",
         "The light is on. Turn the light off."},
        {"unlisted-verb.wav", "the dishes are done and I intend to mop the floor scratch that", "The dishes are done."},
        {"fragment.wav", "we can meet at two scratch that at three on friday", "We can meet at 3 on Friday."},
        // A second fragment, a day: flite's "at two" is often heard as other words.
        {"fragment-day.wav", "the plumber comes on monday scratch that on tuesday", "The plumber comes on Tuesday."},
        // The fragment, then a clause of its own: the lead-in stays.
        {"fragment-clause.wav", "the plumber comes on monday scratch that on tuesday he called this morning",
         "The plumber comes on Tuesday. He called this morning."},
        // The thing said again as a pronoun keeps the thing it stands for.
        {"pronoun.wav", "the plumber comes on monday scratch that he comes on tuesday", "The plumber comes on Tuesday."},
    };
    dictateEach(app, field, dictations);
    EXPECT_EQ(app.quit(), 0);
}

// A take-back said without a pause in the middle of a sentence is heard as the command's words by
// the application's own stream, and taken back: the recognizer is given the command phrases with
// every request. Each dictation lands as the command line's road makes the text heard (a phrase
// heard with an object after it, "scratch that itch", stays words); at least two of the three are
// heard with the phrase and taken back, and one heard as said lands as what was said after it. A
// dictation that opens with words sounding like the take-back keeps them.
TEST(VantrelAppDesktop, ATakeBackSaidMidSentenceIsHeardAndTakenBack) {
    DesktopSession app;
    app.start();
    TargetField field(app.home());
    const Dictation dictations[] = {
        {"apples-rms.wav", "please buy some apples and pears scratch that just apples", "Please buy just apples.", "",
         "rms"},
        {"table-slt.wav", "book a table for four scratch that book a table for six", "Book a table for 6.", "", "slt"},
        {"leave-rms.wav", "we will leave at noon scratch that we will leave at one", "We will leave at one.", "", "rms"},
        // Said first, where a take-back has nothing to take back, words that a voice says like it
        // ("scratch 'ut") stay words (they were once heard as the command and taken away).
        {"scratch-out-awb.wav", "scratch out the old name and write the new one",
         "Scratch out the old name and write the new one.", "", "awb"},
    };
    const auto landed = dictateEach(app, field, dictations);
    ASSERT_EQ(landed.size(), std::size(dictations));
    int takenBack = 0;
    for (const Landed& l : std::span(landed).first(3)) {
        const bool heardThePhrase = vantrel::platform::asciiLowercased(l.heard).find("scratch that") != std::string::npos;
        takenBack += heardThePhrase && vantrel::platform::asciiLowercased(l.pasted).find("scratch") == std::string::npos;
    }
    EXPECT_GE(takenBack, 2) << app.log();
    const Landed& first = landed.back();
    EXPECT_EQ(vantrel::platform::asciiLowercased(first.heard).find("scratch that"), std::string::npos) << first.heard;
    EXPECT_EQ(vantrel::platform::asciiLowercased(first.pasted).rfind("scratch", 0), 0u) << first.pasted;
    EXPECT_EQ(app.quit(), 0);
}

TEST(VantrelAppDesktop, EscapeDuringTheDictationCancelsIt) {
    DesktopSession app;
    app.start();
    TargetField field(app.home());
    const auto wav = DesktopSession::speech(app.home() / "sentence.wav", kSentence);
    DesktopSession::holdKeysWhilePlaying("alt+space", wav, [] { DesktopSession::pressKeys("Escape"); });

    EXPECT_TRUE(app.waitForLog("cancel", Seconds{5})) << app.log();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_EQ(field.text(), "");
    EXPECT_LE(app.historyCount(), 0);
    // Outside a dictation Escape is the front application's again.
    EXPECT_NE(app.log().find("Registered 2 global shortcuts"), std::string::npos);
}

TEST(VantrelAppDesktop, StartsAndDictatesWithoutASessionBus) {
    DesktopSession::Options options;
    options.sessionBus = false;
    DesktopSession app(options);
    app.start();
    EXPECT_NE(app.log().find("No D-Bus session bus"), std::string::npos);
    TargetField field(app.home());
    const auto wav = DesktopSession::speech(app.home() / "sentence.wav", kSentence);
    DesktopSession::holdKeysWhilePlaying("alt+space", wav);
    // The words are the recognizer's business (the first test checks them): here, that it pasted.
    EXPECT_FALSE(field.waitForText(Seconds{30}).empty()) << app.log();
    EXPECT_EQ(app.historyCount(), 1);
    EXPECT_TRUE(app.running());
}

TEST(VantrelAppDesktop, LaunchAppliesRetentionAndSweepsWhatACrashLeft) {
    DesktopSession::Options options;
    options.settings["historyRetentionDays"] = 90;
    DesktopSession app(options);
    app.addHistoryRow("a dictation from a hundred days ago", 100);
    app.addHistoryRow("yesterday's dictation", 1);
    ASSERT_EQ(app.historyCount(), 2);
    fs::create_directories(app.temporaryFolder());
    fs::permissions(app.temporaryFolder(), fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream(app.temporaryFolder() / "recording_00000000-0000-0000-0000-000000000000.caf") << "left by a crash";

    app.start();
    // Retention runs on the history queue after the first window, the sweep on the launch worker.
    for (int i = 0; i < 50 && (app.historyCount() != 1 || !recordingsIn(app.temporaryFolder()).empty()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(app.historyCount(), 1);
    EXPECT_TRUE(recordingsIn(app.temporaryFolder()).empty());
}

// No recording of the user's voice stays once it is an hour old, though a history entry names it:
// the quit keeps the young recording of the entry, the next launch's sweep (the file an hour old
// by then) takes it.
TEST(VantrelAppDesktop, ARecordingKeptForItsEntryIsGoneOnceAnHourOld) {
    DesktopSession app;
    app.start();
    {
        TargetField field(app.home());
        const auto wav = DesktopSession::speech(app.home() / "sentence.wav", kSentence);
        DesktopSession::holdKeysWhilePlaying("alt+space", wav);
        EXPECT_FALSE(field.waitForText(Seconds{20}).empty()) << app.log();
    }
    ASSERT_TRUE(app.waitForLog("[LATENCY]", Seconds{10})) << app.log();
    EXPECT_EQ(app.quit(), 0);
    const auto kept = recordingsIn(app.temporaryFolder());
    ASSERT_EQ(kept.size(), 1u) << "the quit keeps the recording of the new entry for now";
    EXPECT_EQ(kept, recordingsKeptByHistory(app.historyDatabase()));

    fs::last_write_time(kept[0], fs::file_time_type::clock::now() - std::chrono::minutes(61));
    app.start();
    for (int i = 0; i < 50 && !recordingsIn(app.temporaryFolder()).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(recordingsIn(app.temporaryFolder()).empty()) << app.log();
    EXPECT_EQ(app.historyCount(), 1) << "the entry itself stays";
    EXPECT_EQ(app.quit(), 0);
}


// "Actually" before a clause of its own takes nothing back (the clause before it was once lost);
// before the phrase said again, or a value said anew, it replaces what it pairs with.
TEST(VantrelAppDesktop, ACorrectionCueTakesBackOnlyWhatItPairsWith) {
    DesktopSession app;
    app.start();
    TargetField field(app.home());
    const Dictation dictations[] = {
        {"own-clause.wav", "the meeting went well actually the client is happy",
         "The meeting went well the client is happy.", "the meeting went well"},
        {"restated.wav", "go to the bank i mean go to the post office", "Go to the post office.", ""},
        {"value.wav", "the car is red i mean blue", "The car is blue.", ""},
    };
    dictateEach(app, field, dictations);
    EXPECT_EQ(app.quit(), 0);
}

// A clause said again about the same thing adds to it and keeps the clause before the cue; a value
// said again replaces the whole value, decimals and all; a frame before what it governs and
// "period" the noun stay words.
TEST(VantrelAppDesktop, AnElaborationKeepsItsClauseAndAValueIsReplacedWhole) {
    DesktopSession app;
    app.start();
    TargetField field(app.home());
    const Dictation dictations[] = {
        {"elaboration.wav", "i saw the movie actually i saw it twice", "I saw the movie I saw it twice.",
         "i saw the movie"},
        {"decimal.wav", "take two point five milligrams i mean three milligrams", "Take 3 milligrams.", ""},
        {"frame.wav", "let me rephrase the question for the new students",
         "Let me rephrase the question for the new students.", "let me rephrase the question"},
        {"period-noun.wav", "the renaissance period fascinates me", "The renaissance period fascinates me.",
         "the renaissance period"},
    };
    dictateEach(app, field, dictations);
    EXPECT_EQ(app.quit(), 0);
}
