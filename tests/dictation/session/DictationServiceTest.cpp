#include "SessionFixture.h"
#include "app/AlertPresenter.h"
#include "app/AppState.h"
#include "app/Logger.h"
#include "dictation/ClipboardService.h"
#include "dictation/session/DictationService.h"
#include "dictation/session/StandardSessionServices.h"
#include "history/HistoryService.h"
#include "platform/memory/MemoryAudioEngine.h"
#include "platform/memory/MemoryPasteboard.h"
#include "platform/memory/MemoryPlatform.h"
#include "platform/memory/RecordingKeyEvents.h"
#include "platform/memory/ScriptedSpeechRecognizer.h"
#include "platform/memory/SettableAccessibility.h"
#include "speech/AudioService.h"
#include "speech/FileTranscription.h"
#include "speech/TemporaryAudioFiles.h"
#include "speech/TranscriptionService.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace vantrel {
namespace {

using namespace vantrel::testing;
using Mark = DictationLatencyTrace::Mark;

TEST_F(DictationSession, PressSpeakReleasePastesPolishedTextAndArchivesIt) {
    dictate("so i think we should meet tomorrow at the office");
    ASSERT_EQ(paster->pastes.size(), 1u);
    const auto& pasted = paster->pastes[0].text;
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(pasted.front())));
    EXPECT_EQ(pasted.back(), '.');
    EXPECT_FALSE(paster->pastes[0].secret);
    ASSERT_EQ(history->saved.size(), 1u);
    EXPECT_EQ(history->saved[0].originalText, "so i think we should meet tomorrow at the office");
    EXPECT_EQ(history->saved[0].processedText, pasted);
    EXPECT_EQ(history->saved[0].model, "streaming_final");
    EXPECT_EQ(history->saved[0].polishProvider, "rule_based");
    EXPECT_EQ(history->refreshes, 1);
    EXPECT_EQ(rewrite->last, pasted);
    EXPECT_EQ(state->currentStatus(), "idle");
    EXPECT_EQ(state->liveTranscriptionText(), "");
    EXPECT_EQ(surface->overlayShows, 1);
    EXPECT_EQ(warmUps, 1);
    EXPECT_GE(surface->overlayHides, 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].archived);
    EXPECT_NE(reports[0].latencyLine.find("source=streaming_final words=10"), std::string::npos);
    EXPECT_NE(reports[0].latencyLine.find("finalWaitTimedOut=false polishTimedOut=false"), std::string::npos);
    ASSERT_EQ(telemetry.size(), 1u);
    EXPECT_EQ(telemetry[0].provider, "rule_based");
    const auto trace = service->currentLatencyTrace();
    EXPECT_TRUE(trace.get(Mark::pasteCompleted));
    EXPECT_FALSE(trace.get(Mark::historySaved));  // only the hand-off's copy gets it
}

TEST_F(DictationSession, FinalWaitAndItsTimeouts) {
    // No final result: the partial stands in once the wait for it (1.2 s for a short text) is over.
    press();
    partial("Well, I like it");
    release();
    EXPECT_TRUE(paster->pastes.empty());
    platform.loop->advance(platform::Duration(1.1));
    EXPECT_TRUE(paster->pastes.empty());
    platform.loop->advance(platform::Duration(0.2));
    ASSERT_EQ(paster->pastes.size(), 1u);
    EXPECT_NE(reports.back().latencyLine.find("finalWaitTimedOut=true"), std::string::npos);

    // A final result that came before the release ends the wait at once.
    press();
    partial("we should ship it on friday");
    final("we should ship it on friday");
    release();
    EXPECT_EQ(paster->pastes.size(), 2u);

    // A final result after the release ends the wait early.
    press();
    partial("hello there");
    release();
    final("hello there my friend");
    ASSERT_EQ(paster->pastes.size(), 3u);
    EXPECT_NE(paster->pastes[2].text.find("friend"), std::string::npos);
}

TEST_F(DictationSession, NothingHeardAndNothingRecordedEndsEarly) {
    press();
    release();
    platform.loop->advance(platform::Duration(5.1));
    EXPECT_TRUE(paster->pastes.empty());
    EXPECT_TRUE(history->saved.empty());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].sourceLabel, "empty_stream_no_audio");
    EXPECT_NE(reports[0].latencyLine.find("confidence=n/a"), std::string::npos);
    EXPECT_EQ(state->currentStatus(), "idle");
}

TEST_F(DictationSession, FileVersusStreaming) {
    surface->canPreview = false;  // a risky transcript is pasted, not held in a popup
    capture->file = "/recordings/take.wav";
    struct Case {
        std::string streaming;
        std::optional<std::string> file;
        std::string source;
        bool fileAsked;  // with a deadline, on the critical path
    };
    const Case cases[] = {
        {"please send the quarterly report to the finance team before noon today.", "unused", "streaming_assembled", false},
        {"", "please send the report to the finance team", "file_transcription", true},
        {"uh the", std::nullopt, "streaming_fallback", true},
    };
    for (const auto& c : cases) {
        speech->fileTimeouts.clear();
        speech->fileResults.clear();
        if (c.file) speech->fileResults.push_back({c.file, "", false});
        press();
        if (!c.streaming.empty()) {
            partial(c.streaming);
            final(c.streaming);
        }
        release();
        platform.loop->advance(platform::Duration(5.1));
        SCOPED_TRACE(c.source);
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back().sourceLabel.rfind(c.source, 0), 0u) << reports.back().sourceLabel;
        ASSERT_FALSE(speech->fileTimeouts.empty());
        EXPECT_EQ(speech->fileTimeouts.front().has_value(), c.fileAsked);
        if (c.fileAsked) {
            EXPECT_GE(*speech->fileTimeouts.front(), 0.25);
        }
        EXPECT_EQ(history->saved.back().audioPath, "/recordings/take.wav");
    }
}

// The session over its own speech services and `recognizer`, with a recording of two seconds to
// transcribe; the streaming service, for the test to warm up.
std::shared_ptr<TranscriptionService> overSpeechServices(
    DictationSession& t, const std::shared_ptr<platform::memory::ScriptedSpeechRecognizer>& recognizer) {
    platform::Platform::update([&](platform::Services& s) {
        s.audioEngine = std::make_shared<platform::memory::MemoryAudioEngine>();
        s.speechRecognizer = recognizer;
    });
    auto d = t.dependencies();
    const auto transcription = std::make_shared<TranscriptionService>(
        RecognitionSources{{}, {}, [] { return std::vector<std::string>{}; }, {}});
    d.speech = StandardSessionServices::speech(transcription);
    t.service = DictationService::make(std::move(d));
    const auto recording = t.platform.paths->temporary() / "take.caf";
    platform::memory::MemoryAudioEngine::writeSamples(recording, std::vector<float>(32000, 0.2f), 16000);
    t.capture->file = recording;
    return transcription;
}

// A kept recording is given the time its pieces would have: two minutes at least, 30 s for every
// 12 s beyond; one whose length cannot be read gets the two minutes.
TEST_F(DictationSession, AKeptRecordingIsGivenTheTimeItsLengthNeeds) {
    platform::Platform::update(
        [](platform::Services& s) { s.audioEngine = std::make_shared<platform::memory::MemoryAudioEngine>(); });
    const auto tenMinutes = platform.paths->temporary() / "kept.caf";
    platform::memory::MemoryAudioEngine::writeSamples(tenMinutes, std::vector<float>(8000), 8000);
    std::filesystem::resize_file(tenMinutes, std::filesystem::file_size(tenMinutes) * 600);
    const double seconds = FileTranscription::audioDuration(tenMinutes);
    ASSERT_GT(seconds, 590);
    capture->untranscribed = {tenMinutes, "/kept/unreadable.wav"};
    speech->fileResults = {{"the whole meeting", "", false}, {"", "", false}};
    service->transcribeUntranscribedRecordings();
    platform.loop->advance(platform::Duration(1));
    ASSERT_EQ(speech->fileTimeouts.size(), 2u);
    EXPECT_DOUBLE_EQ(*speech->fileTimeouts[0], seconds * 2.5);
    EXPECT_DOUBLE_EQ(*speech->fileTimeouts[1], 120);
}

// A recognizer behind on a busy machine: the wait gives up on the partial, the file pass starts and
// fails. The partial is only the beginning of what was said: the final result is pasted, whether it
// came during the file pass or after it. Only a recognizer that failed, or that never answers, leaves
// the partial standing.
TEST_F(DictationSession, AFinalResultThatCameDuringAFailedFilePassIsPasted) {
    surface->canPreview = false;
    capture->file = "/recordings/take.wav";
    speech->holdFile = true;
    const std::string said = "please send the quarterly report to the finance team before noon today";
    enum class Recognizer { finalDuringThePass, finalAfterThePass, failed, silent };
    const struct {
        const char* name;
        Recognizer recognizer;
        double waited;  // seconds after the file pass failed with nothing pasted yet
        bool whole;
    } cases[] = {
        {"final result during the file pass", Recognizer::finalDuringThePass, 0, true},
        {"final result 3 s after the file pass", Recognizer::finalAfterThePass, 3, true},
        {"recognizer failed", Recognizer::failed, 0, false},
        {"recognizer never answers", Recognizer::silent, 29.8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        paster->pastes.clear();
        press();
        partial("please send");
        release();
        platform.loop->advance(platform::Duration(1.3));
        ASSERT_TRUE(speech->heldFile) << "no file pass after the wait gave up";
        if (c.recognizer == Recognizer::finalDuringThePass) final(said);
        if (c.recognizer == Recognizer::failed) speech->handlers.error("The recognizer stopped");
        std::exchange(speech->heldFile, {})(session::SpeechSession::FileText{std::nullopt, "Transcription failed", false});
        run();
        if (c.waited > 0) {
            platform.loop->advance(platform::Duration(c.waited));
            EXPECT_TRUE(paster->pastes.empty()) << "the partial was pasted while the final result was on its way";
            if (c.recognizer == Recognizer::finalAfterThePass) final(said);
            platform.loop->advance(platform::Duration(0.3));
        }
        ASSERT_EQ(paster->pastes.size(), 1u);
        ASSERT_FALSE(reports.empty());
        if (c.whole) {
            EXPECT_NE(paster->pastes.back().text.find("quarterly report"), std::string::npos) << paster->pastes.back().text;
            EXPECT_EQ(reports.back().sourceLabel.rfind("streaming_final", 0), 0u) << reports.back().sourceLabel;
        } else {
            EXPECT_EQ(paster->pastes.back().text.find("quarterly"), std::string::npos);
            EXPECT_EQ(reports.back().sourceLabel.rfind("streaming_fallback", 0), 0u) << reports.back().sourceLabel;
        }
    }
}

// The same busy machine through the session's own speech services, over a recognizer the test
// plays on the fake clock: the wait gives up on the partial of a short utterance and the recording
// is transcribed; the final result may come while that runs. The text that heard the whole
// utterance is kept; a partial stays where the other texts heard less or worse.
TEST_F(DictationSession, TheSelectionKeepsTheTextThatHeardTheWholeUtterance) {
    surface->canPreview = false;
    auto recognizer = std::make_shared<platform::memory::ScriptedSpeechRecognizer>();
    overSpeechServices(*this, recognizer);

    const std::string office = "call the office scratch that";
    const std::string report = "please send the report to Maria";
    const std::string signFor = "someone needs to be at home to sign for it so can you work from home that day";
    const std::string signForTwice =
        "someone needs to be at home to sign for it is ok to be at home to sign for it so can you work from home "
        "that day";
    struct Case {
        const char* name;
        std::string partial;
        std::optional<std::string> lateFinal;  // 0.3 s into the file pass, which takes 0.5 s
        std::string file;
        std::string kept;
    };
    const Case cases[] = {
        {"a final result during the file pass", "call the office", office, office, office},
        {"a final result during a failing file pass", "call the office", office, "", office},
        {"no final result, the file heard more", "call the office", std::nullopt, office, office},
        // Decoded whole, the file pass is not cut off: what streaming heard after it is no proof.
        {"streaming heard more than the whole recording held", "please send the report huh", std::nullopt,
         "please send the report", "please send the report"},
        {"the file heard worse and trails off", report, std::nullopt, "please sent a report to the area and", report},
        {"a final result that heard less", report, "please send", "please sent a report to the area and", report},
        // A text that says a stretch twice which the other says once heard it twice over, whatever
        // its score; the twins say it twice in both texts, and the rules before stand.
        {"the file says a phrase twice", signFor, std::nullopt, signForTwice, signFor},
        {"the file says a phrase twice, a final result came during the pass", "someone needs to be", signFor,
         signForTwice, signFor},
        {"streaming says a phrase twice", "please send the report please send the report to Maria", std::nullopt,
         report, report},
        {"twin: both say it twice, the file goes on", signForTwice, std::nullopt, signForTwice + " today",
         signForTwice + " today"},
        {"twin: both say it twice, the file heard the end worse", signForTwice, std::nullopt,
         signForTwice.substr(0, signForTwice.size() - 3) + "they and", signForTwice},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        history->saved.clear();
        recognizer->setFileResponder([&](const auto&) {
            if (c.file.empty())
                return platform::memory::ScriptedSpeechRecognizer::FileResponse{
                    std::nullopt, platform::SpeechRecognitionError{"d", 1, "broken"}, platform::Duration(0.5)};
            return platform::memory::ScriptedSpeechRecognizer::FileResponse{c.file, std::nullopt, platform::Duration(0.5)};
        });
        press();
        const auto task = recognizer->lastBufferTask();
        ASSERT_TRUE(task);
        task->sendPartial(c.partial);
        run();
        release();
        // The wait for the final result: 0.8 s for a short clean utterance, up to 2 s for others.
        for (double t = 0; recognizer->fileTasks().empty() && t < 2.1; t += 0.1)
            platform.loop->advance(platform::Duration(0.1));
        ASSERT_EQ(recognizer->fileTasks().size(), 1u) << "no file pass after the wait gave up";
        if (c.lateFinal) task->sendFinalAfter(platform::Duration(0.3), *c.lateFinal);
        platform.loop->advance(platform::Duration(5));
        ASSERT_EQ(history->saved.size(), 1u);
        EXPECT_EQ(history->saved[0].originalText, c.kept);
        recognizer->forgetTasks();
    }
}

// The speech services of a start before its first dictation, warmed up.
std::shared_ptr<TranscriptionService> warmedUpSpeechServices(
    DictationSession& t, const std::shared_ptr<platform::memory::ScriptedSpeechRecognizer>& recognizer) {
    const auto transcription = overSpeechServices(t, recognizer);
    transcription->preWarm();
    EXPECT_FALSE(recognizer->bufferTasks().empty());
    if (!recognizer->bufferTasks().empty()) recognizer->bufferTasks().back()->sendFinal("");
    t.run();
    EXPECT_TRUE(transcription->isWarmedUp());
    return transcription;
}

// A busy machine where the file pass takes seconds: a final result that comes during it and would
// have been pasted at once within the wait ends the selection when it comes, and the file pass with
// it. A final result the wait would not have trusted alone (a phrase said twice, too few words)
// still waits for the file.
TEST_F(DictationSession, ASoundFinalResultDuringASlowFilePassIsPastedWhenItComes) {
    surface->canPreview = false;
    auto recognizer = std::make_shared<platform::memory::ScriptedSpeechRecognizer>();
    warmedUpSpeechServices(*this, recognizer);
    const std::string said = "please send the quarterly report to the finance team before noon today";
    const std::string twice = "please send the quarterly report please send the quarterly report to the team";
    const struct {
        const char* name;
        std::string final;
        bool atOnce;
    } cases[] = {
        {"a sound final result", said, true},
        {"a final result saying a phrase twice", twice, false},
        {"a final result of two words", "please send", false},
    };
    recognizer->setFileResponder([&](const auto&) {
        return platform::memory::ScriptedSpeechRecognizer::FileResponse{said, std::nullopt, platform::Duration(5)};
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        history->saved.clear();
        paster->pastes.clear();
        recognizer->forgetTasks();
        press();
        const auto task = recognizer->lastBufferTask();
        ASSERT_TRUE(task);
        task->sendPartial("please send");
        run();
        release();
        for (double t = 0; recognizer->fileTasks().empty() && t < 2.1; t += 0.1)
            platform.loop->advance(platform::Duration(0.1));
        ASSERT_EQ(recognizer->fileTasks().size(), 1u) << "no file pass after the wait gave up";
        const auto passStarted = platform.clock->now();
        task->sendFinalAfter(platform::Duration(0.5), c.final);
        for (double t = 0; paster->pastes.empty() && t < 8; t += 0.05) platform.loop->advance(platform::Duration(0.05));
        ASSERT_EQ(paster->pastes.size(), 1u);
        const double took = platform::Duration(platform.clock->now() - passStarted).count();
        if (c.atOnce) {
            EXPECT_LT(took, 1.0);
            ASSERT_EQ(history->saved.size(), 1u);
            EXPECT_EQ(history->saved[0].originalText, said);
            // The file pass, no longer wanted, gives the processor back at once.
            EXPECT_TRUE(recognizer->fileTasks()[0]->isCancelled());
        } else {
            EXPECT_GE(took, 5.0);
            EXPECT_FALSE(recognizer->fileTasks()[0]->isCancelled());
        }
    }
}

// The first dictation of a start on a machine that never dictated: the recognizer learns the
// microphone while the key is held, so its stream is as sound as a later one's: no decode of the
// recording begins at the key-up, and the stream is pasted as soon as its final result is in.
TEST_F(DictationSession, TheFirstDictationOfAStartIsPastedFromItsStreamAtOnce) {
    surface->canPreview = false;
    auto recognizer = std::make_shared<platform::memory::ScriptedSpeechRecognizer>();
    warmedUpSpeechServices(*this, recognizer);
    const std::string said = "please send the quarterly report to the finance team before noon today";
    recognizer->setFileResponder([&](const auto&) {
        return platform::memory::ScriptedSpeechRecognizer::FileResponse{said, std::nullopt, platform::Duration(0.3)};
    });
    for (const double finalSeconds : {0.0, 0.6}) {
        SCOPED_TRACE(finalSeconds);
        history->saved.clear();
        paster->pastes.clear();
        recognizer->forgetTasks();
        press();
        const auto task = recognizer->lastBufferTask();
        ASSERT_TRUE(task);
        task->sendPartial("please send the quarterly report");
        run();
        release();
        const auto keyUp = platform.clock->now();
        EXPECT_TRUE(recognizer->fileTasks().empty()) << "a decode begun at the key-up";
        task->sendFinalAfter(platform::Duration(finalSeconds), said);
        for (double t = 0; paster->pastes.empty() && t < 5; t += 0.05) platform.loop->advance(platform::Duration(0.05));
        ASSERT_EQ(paster->pastes.size(), 1u);
        EXPECT_LE(platform::Duration(platform.clock->now() - keyUp).count(), finalSeconds + 0.1 + 1e-6);
        ASSERT_EQ(history->saved.size(), 1u);
        EXPECT_EQ(history->saved[0].originalText, said);
    }
}

// The same busy machine, and a quit (a logout) while the file pass runs: nothing was pasted. A
// final result that came during the pass covers the whole recording: it is the history row, and
// the recording goes. With only the partial the wait fell back on, the recording holds the rest of
// what was said: it is kept for the next start, and the partial makes no row of its own.
TEST_F(DictationSession, AQuitDuringTheFilePassKeepsTheFullestTextHeard) {
    const std::string sentence = "please send the quarterly report to the finance team before noon today";
    const std::filesystem::path take = "/recordings/take.wav";
    for (const bool lateFinal : {true, false}) {
        SCOPED_TRACE(lateFinal ? "a final result during the pass" : "no final result");
        history->saved.clear();
        capture->untranscribed.clear();
        capture->discarded.clear();
        service = DictationService::make(dependencies());
        capture->file = take;
        speech->holdFile = true;
        press();
        partial("please send the");
        release();
        platform.loop->advance(platform::Duration(2.1));  // the longest wait for the final result
        ASSERT_TRUE(speech->heldFile) << "no file pass after the wait gave up";
        if (lateFinal) final(sentence);
        service->terminate();
        platform.loop->advance(platform::Duration(10));
        EXPECT_TRUE(paster->pastes.empty());
        if (lateFinal) {
            ASSERT_EQ(history->saved.size(), 1u);
            EXPECT_EQ(history->saved[0].originalText, sentence);
        } else {
            EXPECT_TRUE(history->saved.empty());
        }
        EXPECT_EQ(capture->untranscribed, lateFinal ? std::vector<std::filesystem::path>{} : std::vector{take});
        EXPECT_EQ(capture->discarded, lateFinal ? std::vector{take} : std::vector<std::filesystem::path>{});
        speech->heldFile = nullptr;
    }
}

// A quit before the recognizer has covered the speech (a busy machine): the shortcut still held,
// or released with no word or only a first partial recognised. The recording is the only whole
// copy of what was said: it is kept for the next start, which transcribes it into History. Never a
// protected field's nor one of silence; where the folder cannot take it, it is kept beside it or
// left where it is, and the log says where: never deleted.
TEST_F(DictationSession, AQuitBeforeAnyWordIsRecognisedKeepsTheRecordingForTheNextStart) {
    const std::filesystem::path take = "/recordings/take.wav";
    enum class Stage { held, waiting, filePass };
    using Place = KeptRecording::Place;
    struct Case {
        const char* name;
        Stage stage;
        const char* partial;
        FocusedFieldKind field;
        std::optional<float> peak;
        Place place;
        bool kept;       // in the folder, for the next start
        bool discarded;  // deleted
        const char* told;
    } cases[] = {
        {"held, no word yet", Stage::held, "", FocusedFieldKind::standard, 0.4f, Place::folder, true, false,
         "Quit before any word was recognised: nothing pasted; the recording is kept and transcribed into history "
         "at the next start"},
        {"held, a first partial", Stage::held, "the red", FocusedFieldKind::standard, 0.4f, Place::folder, true, false,
         "Quit before all the speech was recognised: nothing pasted; the recording is kept and transcribed into "
         "history at the next start"},
        {"during the wait for the final result", Stage::waiting, "", FocusedFieldKind::standard, std::nullopt,
         Place::folder, true, false, "Quit before any word was recognised"},
        {"during the file pass", Stage::filePass, "", FocusedFieldKind::standard, std::nullopt, Place::folder, true,
         false, "Quit before any word was recognised"},
        {"a password field", Stage::held, "the red", FocusedFieldKind::secure, 0.4f, Place::folder, false, true,
         "Quit during a dictation: dictation abandoned, nothing pasted"},
        {"silence", Stage::held, "", FocusedFieldKind::standard, 0.01f, Place::folder, false, true,
         "Quit during a dictation: dictation abandoned, nothing pasted"},
        {"the folder cannot be made", Stage::waiting, "", FocusedFieldKind::standard, std::nullopt, Place::aside,
         false, false, "the recording could not be kept for the next start (File exists); it is kept as "
                       "/data/Untranscribed take.wav"},
        {"nowhere to move it", Stage::waiting, "", FocusedFieldKind::standard, std::nullopt, Place::nowhere, false,
         false, "the recording could not be kept for the next start (File exists); it is left as "
                "/recordings/take.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform.log->clear();
        history->saved.clear();
        capture->untranscribed.clear();
        capture->discarded.clear();
        capture->place = c.place;
        capture->peak = c.peak;
        field = c.field;
        service = DictationService::make(dependencies());
        capture->file = take;
        speech->holdFile = c.stage == Stage::filePass;
        press();
        if (*c.partial) partial(c.partial);
        if (c.stage != Stage::held) {
            release();
            platform.loop->advance(platform::Duration(c.stage == Stage::filePass ? 5.1 : 0.1));
        }
        ASSERT_EQ(static_cast<bool>(speech->heldFile), c.stage == Stage::filePass);
        service->terminate();
        platform.loop->advance(platform::Duration(10));
        EXPECT_TRUE(paster->pastes.empty());
        EXPECT_TRUE(history->saved.empty());
        EXPECT_EQ(capture->untranscribed, c.kept ? std::vector{take} : std::vector<std::filesystem::path>{});
        EXPECT_EQ(capture->discarded, c.discarded ? std::vector{take} : std::vector<std::filesystem::path>{});
        EXPECT_TRUE(platform.log->contains(c.told));
        speech->heldFile = nullptr;
        speech->holdFile = false;
    }
    field = FocusedFieldKind::standard;
    capture->place = Place::folder;
    capture->peak.reset();

    // The next start: each kept recording is transcribed in turn. Its words become a row and the
    // recording goes; one with no words goes; one the recognizer cannot read stays for later.
    capture->untranscribed = {"/kept/a.wav", "/kept/b.wav", "/kept/c.wav"};
    speech->fileResults = {{"please send the quarterly report", "", false},
                           {std::string(""), "", false},
                           {std::nullopt, "the recognizer is not installed", false}};
    service = DictationService::make(dependencies());
    service->transcribeUntranscribedRecordings();
    platform.loop->advance(platform::Duration(1));
    ASSERT_EQ(history->saved.size(), 1u);
    EXPECT_EQ(history->saved[0].originalText, "please send the quarterly report");
    EXPECT_EQ(capture->untranscribed, std::vector<std::filesystem::path>{"/kept/c.wav"});
    EXPECT_TRUE(platform.log->contains("A recording kept untranscribed is transcribed and kept in history"));
    EXPECT_TRUE(platform.log->contains("it is kept for a later start"));
}

// The recognizer cannot run at all: its model cannot be read, so the stream fails at its start and
// the file pass with it. Nothing was heard because nothing could listen: the recording is kept as a
// quit keeps one, the user is told once in words about the file, and a later start with a model
// that reads transcribes it into History. Through the session's own speech services, over a
// recognizer the test plays on the fake clock. The twins keep nothing: silence, a recognizer that
// ran and heard no word, a file pass that failed for another reason, a password field.
TEST_F(DictationSession, ARecordingTheRecognizerCouldNotRunOnIsKeptForALaterStart) {
    surface->canPreview = false;
    auto recognizer = std::make_shared<platform::memory::ScriptedSpeechRecognizer>();
    overSpeechServices(*this, recognizer);
    service->setCompletionObserver([this](const DictationService::Report& r) { reports.push_back(r); });
    const auto take = *capture->file;
    const std::string why =
        "The speech model at /models/en-us.lm.bin cannot be read: cut short: its header "
        "declares at least 26495317 bytes, the file holds 1000";
    const platform::SpeechRecognitionError cannotRun{platform::SpeechRecognitionError::kRecognizerErrorDomain,
                                                     platform::SpeechRecognitionError::kCannotRunCode, why};
    const auto timesLogged = [&](const std::string& text) {
        std::size_t n = 0;
        for (const auto& line : platform.log->lines()) n += line.line.find(text) != std::string::npos;
        return n;
    };
    enum class Recognizer { cannotRun, heardNothing, failedOtherwise };
    const struct {
        const char* name;
        Recognizer recognizer;
        std::optional<float> peak;
        FocusedFieldKind field;
        bool kept;
    } cases[] = {
        {"the model cannot be read", Recognizer::cannotRun, std::nullopt, FocusedFieldKind::standard, true},
        {"the model cannot be read, speech measured", Recognizer::cannotRun, 0.4f, FocusedFieldKind::standard, true},
        {"twin: silence", Recognizer::cannotRun, 0.01f, FocusedFieldKind::standard, false},
        {"twin: the recognizer ran and heard no word", Recognizer::heardNothing, 0.4f, FocusedFieldKind::standard,
         false},
        {"twin: the file pass failed for another reason", Recognizer::failedOtherwise, 0.4f, FocusedFieldKind::standard,
         false},
        {"twin: a password field", Recognizer::cannotRun, 0.4f, FocusedFieldKind::secure, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform.log->clear();
        surface->notices.clear();
        capture->untranscribed.clear();
        capture->discarded.clear();
        capture->peak = c.peak;
        field = c.field;
        recognizer->setFileResponder([&](const auto&) {
            using Response = platform::memory::ScriptedSpeechRecognizer::FileResponse;
            switch (c.recognizer) {
                case Recognizer::cannotRun: return Response{std::nullopt, cannotRun, platform::Duration(0.01)};
                case Recognizer::heardNothing: return Response{std::string(), std::nullopt, platform::Duration(0.5)};
                case Recognizer::failedOtherwise: break;
            }
            return Response{std::nullopt, platform::SpeechRecognitionError{"d", 1, "broken"}, platform::Duration(0.5)};
        });
        press();
        const auto task = recognizer->lastBufferTask();
        ASSERT_TRUE(task);
        if (c.recognizer == Recognizer::cannotRun) task->sendError(cannotRun);
        run();
        release();
        if (c.recognizer != Recognizer::cannotRun) task->sendFinal("");
        platform.loop->advance(platform::Duration(10));
        EXPECT_TRUE(paster->pastes.empty());
        EXPECT_TRUE(history->saved.empty());
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(capture->untranscribed, c.kept ? std::vector{take} : std::vector<std::filesystem::path>{});
        if (c.kept) {
            EXPECT_TRUE(capture->discarded.empty());
            EXPECT_EQ(reports.back().sourceLabel, "recognizer_cannot_run");
            EXPECT_EQ(timesLogged("The recognizer could not run (" + why +
                                  "): nothing pasted; the recording is kept and transcribed into history at "
                                  "a later start"),
                      1u);
            ASSERT_EQ(surface->notices.size(), 1u);
            EXPECT_EQ(surface->notices[0].title, "Speech Not Transcribed");
            EXPECT_EQ(surface->notices[0].message.rfind(why + ".", 0), 0u) << surface->notices[0].message;
        } else {
            EXPECT_NE(reports.back().sourceLabel, "recognizer_cannot_run");
            EXPECT_TRUE(surface->notices.empty());
            EXPECT_FALSE(platform.log->contains("The recognizer could not run"));
        }
        EXPECT_EQ(capture->discarded,
                  c.field == FocusedFieldKind::secure ? std::vector{take} : std::vector<std::filesystem::path>{});
        recognizer->forgetTasks();
    }
    field = FocusedFieldKind::standard;

    // Where the folder cannot take it, the recording stays beside it, and the user learns where.
    capture->place = KeptRecording::Place::aside;
    capture->discarded.clear();
    capture->peak.reset();
    surface->notices.clear();
    recognizer->setFileResponder([&](const auto&) {
        return platform::memory::ScriptedSpeechRecognizer::FileResponse{std::nullopt, cannotRun,
                                                                        platform::Duration(0.01)};
    });
    press();
    recognizer->lastBufferTask()->sendError(cannotRun);
    release();
    platform.loop->advance(platform::Duration(10));
    ASSERT_EQ(surface->notices.size(), 1u);
    EXPECT_NE(surface->notices[0].message.find("kept as /data/Untranscribed take.wav"), std::string::npos)
        << surface->notices[0].message;
    EXPECT_TRUE(
        platform.log->contains("the recording could not be kept for the next start (File exists); it is kept "
                               "as /data/Untranscribed take.wav"));
    EXPECT_TRUE(capture->discarded.empty());
    capture->place = KeptRecording::Place::folder;
    recognizer->forgetTasks();

    // A start while the model still cannot be read keeps it waiting; one whose model reads makes it
    // a row and lets it go. (The password's dictation above took the file with it.)
    platform::memory::MemoryAudioEngine::writeSamples(take, std::vector<float>(32000, 0.2f), 16000);
    capture->untranscribed = {take};
    service->transcribeUntranscribedRecordings();
    platform.loop->advance(platform::Duration(5));
    EXPECT_EQ(capture->untranscribed, std::vector{take});
    EXPECT_TRUE(history->saved.empty());
    EXPECT_TRUE(platform.log->contains("it is kept for a later start"));
    recognizer->setFileResponder([](const auto&) {
        return platform::memory::ScriptedSpeechRecognizer::FileResponse{"please send the quarterly report",
                                                                        std::nullopt, platform::Duration(0.5)};
    });
    service->transcribeUntranscribedRecordings();
    platform.loop->advance(platform::Duration(5));
    ASSERT_EQ(history->saved.size(), 1u);
    EXPECT_EQ(history->saved[0].originalText, "please send the quarterly report");
    EXPECT_TRUE(capture->untranscribed.empty());
}

TEST_F(DictationSession, ModelNotReadyIsRetriedOnceWithinTheBudget) {
    capture->file = "/recordings/take.wav";
    speech->fileResults.push_back({std::nullopt, "model not ready", true});
    speech->fileResults.push_back({"the model was ready on the second try", "", false});
    press();
    release();
    platform.loop->advance(platform::Duration(5.1));  // the empty-stream wait
    EXPECT_EQ(speech->fileTimeouts.size(), 1u);
    platform.loop->advance(platform::Duration(3.0));  // the bounded model wait
    EXPECT_EQ(speech->fileTimeouts.size(), 2u);
    ASSERT_EQ(paster->pastes.size(), 1u);
    EXPECT_NE(paster->pastes[0].text.find("second try"), std::string::npos);
}

TEST_F(DictationSession, EmptyFileTranscriptIsRecoveredAcrossLocales) {
    surface->canPreview = false;
    capture->file = "/recordings/take.wav";
    speech->fileResults.push_back({std::string(""), "", false});
    speech->localeText = "the words came back from another english locale";
    press();
    release();
    platform.loop->advance(platform::Duration(5.1));
    EXPECT_EQ(speech->localeCalls, 1);
    ASSERT_EQ(paster->pastes.size(), 1u);
    EXPECT_NE(paster->pastes[0].text.find("another english locale"), std::string::npos);
    EXPECT_EQ(history->saved[0].model, "file_transcription");

    // Nothing anywhere: the session ends without a paste and says why in its source.
    speech->fileResults.push_back({std::string(""), "", false});
    speech->localeText = "";
    press();
    release();
    platform.loop->advance(platform::Duration(15));
    EXPECT_EQ(paster->pastes.size(), 1u);
    EXPECT_EQ(reports.back().sourceLabel, "streaming_fallback");
    EXPECT_EQ(state->currentStatus(), "idle");
}

TEST_F(DictationSession, StartFailureLeavesNothingOnScreen) {
    capture->failStart = true;
    press();
    EXPECT_FALSE(service->isDictating());
    EXPECT_EQ(state->currentStatus(), "idle");
    EXPECT_EQ(state->liveTranscriptionText(), "");
    EXPECT_EQ(surface->overlayHides, 1);
    EXPECT_EQ(speech->cancels, 1);
    ASSERT_TRUE(AlertPresenter::shared().current());
    EXPECT_EQ(AlertPresenter::shared().current()->title, "Failed to Start Dictation");
    EXPECT_EQ(AlertPresenter::shared().current()->message, "Microphone is busy");
    release();
    EXPECT_TRUE(paster->pastes.empty());
}

// A desktop that asks no consent for speech refuses it only for a model that cannot be read: the
// alert names the file and what is wrong with it, not a permission.
TEST_F(DictationSession, MissingPermissionStartsNothing) {
    const std::string noModel =
        "The speech model at /usr/share/pocketsphinx/model/en-us/en-us.lm.bin cannot be read: it does not exist";
    struct Case {
        bool accessibility;
        platform::PermissionStatus microphone;
        platform::PermissionStatus speech;
        std::string speechProblem;
        const char* alert;
    };
    const Case cases[] = {
        {false, platform::PermissionStatus::Authorized, platform::PermissionStatus::Authorized, "",
         "Accessibility Permission Required"},
        {true, platform::PermissionStatus::Denied, platform::PermissionStatus::Authorized, "",
         "Microphone Permission Required"},
        {true, platform::PermissionStatus::Authorized, platform::PermissionStatus::Denied, "",
         "Speech Recognition Permission Required"},
        {true, platform::PermissionStatus::Authorized, platform::PermissionStatus::Denied, noModel,
         "Speech Recognition Model Required"},
    };
    state->setOnboardingComplete(true);
    for (const auto& c : cases) {
        platform.permissions->accessibilityTrusted = c.accessibility;
        platform.permissions->microphone = c.microphone;
        platform.permissions->speech = c.speech;
        platform.permissions->speechProblem = c.speechProblem;
        platform.log->clear();
        press();
        if (!c.speechProblem.empty()) {
            ASSERT_TRUE(AlertPresenter::shared().current());
            EXPECT_EQ(AlertPresenter::shared().current()->message.rfind(noModel + ".\n\n", 0), 0u)
                << AlertPresenter::shared().current()->message;
            EXPECT_TRUE(platform.log->contains("Speech recognition cannot run: " + noModel));
            EXPECT_FALSE(platform.log->contains("not authorized"));
        }
        EXPECT_EQ(speech->begins, 0) << c.alert;
        EXPECT_EQ(warmUps, 0);
        EXPECT_FALSE(service->isDictating());
        ASSERT_TRUE(AlertPresenter::shared().current());
        EXPECT_EQ(AlertPresenter::shared().current()->title, c.alert);
        EXPECT_EQ(AlertPresenter::shared().current()->primaryButton, "Open Settings");
        AlertPresenter::shared().dismiss(AlertPresenter::shared().current()->id);  // answered
    }
}

TEST_F(DictationSession, RecognizerBuffersKeepTheLongestText) {
    surface->canPreview = false;  // a one-word text is risky enough for the preview
    press();
    partial("alpha beta");
    partial("gamma delt");  // same length: the earlier one stays the best
    partial("x");
    service->stopDictation();
    run();
    partial("ignored after the release because nothing is dictating anymore");
    platform.loop->advance(platform::Duration(1.3));
    ASSERT_EQ(paster->pastes.size(), 1u);
    // No final result: the last partial stands in, not the best one and not the late partial.
    EXPECT_EQ(history->saved[0].originalText, "x");
}

TEST_F(DictationSession, CancelInEveryState) {
    // Idle: nothing changes.
    service->cancelDictation();
    run();
    EXPECT_EQ(speech->cancels, 0);

    // Recording: no text, and a late final result or release produces nothing.
    press();
    partial("cancel me please");
    auto staleFinal = speech->handlers.final;
    service->cancelDictation();
    run();
    EXPECT_EQ(state->currentStatus(), "idle");
    EXPECT_EQ(speech->cancels, 1);
    EXPECT_EQ(capture->stops, 1);
    release();
    staleFinal("cancel me please");
    run();
    platform.loop->advance(platform::Duration(6));
    EXPECT_TRUE(paster->pastes.empty());
    EXPECT_TRUE(history->saved.empty());

    // Previewing: the popup is dismissed through its discard action; nothing is pasted.
    settings([](AppSettings& s) { s.previewBeforePaste = true; });
    dictate("show me a preview of this text");
    ASSERT_TRUE(surface->previewText);
    EXPECT_EQ(state->currentStatus(), "previewing");
    service->cancelDictation();
    run();
    EXPECT_EQ(surface->dismissals, 2);  // the cancel while recording asked once too
    EXPECT_TRUE(paster->pastes.empty());
    EXPECT_EQ(state->currentStatus(), "idle");
    ASSERT_FALSE(reports.empty());
    EXPECT_NE(reports.back().latencyLine.find("paste=n/a"), std::string::npos);
}

// Every control that cancels, at every stage before the paste: the dictation is thrown away
// whole, and nothing that arrives for it later brings it back.
TEST_F(DictationSession, CancelAbandonsTheDictationAtEveryStageBeforeThePaste) {
    enum class Stage { recording, finalWait, processing, preview };
    struct Control {
        const char* name;
        bool popupTakesIt;  // the preview popup grabs Escape itself and discards
    };
    const Control controls[] = {
        {"Escape", true}, {"overlay Cancel", false}, {"Stop Recording", false}, {"Cancel Polishing", false}};
    const Stage stages[] = {Stage::recording, Stage::finalWait, Stage::processing, Stage::preview};
    const auto recording = platform.paths->temporary() / "recording_cancelled.wav";
    capture->file = recording;
    capture->peak = 0.4f;
    settings([](AppSettings& s) { s.postProcessProviderId = "apple_intelligence"; });
    system->available = true;
    system->answer = "A polished sentence that must never arrive.";

    for (const auto stage : stages) {
        for (const auto& control : controls) {
            SCOPED_TRACE(std::string(control.name) + " at stage " + std::to_string(static_cast<int>(stage)));
            std::ofstream(recording) << "audio";
            const auto pastesBefore = paster->pastes.size();
            const auto reportsBefore = reports.size();
            auto cancel = [&] {
                if (control.popupTakesIt && state->currentStatus() == "previewing") {
                    auto discard = std::exchange(surface->actions.discard, nullptr);
                    surface->previewText.reset();
                    ASSERT_TRUE(discard);
                    discard();
                } else {
                    service->cancelDictation();
                }
            };
            settings([&](AppSettings& s) { s.previewBeforePaste = stage == Stage::preview; });
            system->during = nullptr;
            if (stage == Stage::processing) system->during = cancel;

            press();
            partial("please do not keep this sentence");
            auto lateFinal = speech->handlers.final;
            switch (stage) {
                case Stage::recording: cancel(); break;
                case Stage::finalWait:
                    service->stopDictation();  // no final yet: the session waits for it
                    run();
                    EXPECT_TRUE(paster->pastes.size() == pastesBefore);
                    cancel();
                    break;
                case Stage::processing:  // cancelled from inside the polish
                    final("please do not keep this sentence");
                    release();
                    break;
                case Stage::preview:
                    final("please do not keep this sentence");
                    release();
                    ASSERT_EQ(state->currentStatus(), "previewing");
                    cancel();
                    break;
            }
            run();
            release();
            lateFinal("please do not keep this sentence");
            run();
            platform.loop->advance(platform::Duration(10));

            EXPECT_EQ(paster->pastes.size(), pastesBefore);
            EXPECT_TRUE(history->saved.empty());
            EXPECT_TRUE(history->learned.empty());
            EXPECT_TRUE(learnedEdits.empty());
            EXPECT_EQ(state->currentStatus(), "idle");
            EXPECT_EQ(state->liveTranscriptionText(), "");
            EXPECT_FALSE(std::filesystem::exists(recording));
            EXPECT_FALSE(service->isDictating());
            // A discarded preview still reports its latency, with nothing archived.
            for (auto i = reportsBefore; i < reports.size(); ++i) {
                EXPECT_FALSE(reports[i].pasted);
                EXPECT_FALSE(reports[i].archived);
            }
        }
    }
    EXPECT_TRUE(platform.log->contains("[INFO] Dictation cancelled"));

    // The next dictation is whole again.
    system->during = nullptr;
    settings([](AppSettings& s) { s.previewBeforePaste = false; });
    dictate("this one is kept");
    ASSERT_EQ(paster->pastes.size(), 1u);
    EXPECT_EQ(history->saved.size(), 1u);
}

// The paste through the clipboard service itself, whose keys wait for the user's Alt to come up
// (0.2 s after the key-up here): a cancel at any moment before that is honoured.
TEST_F(DictationSession, CancelBeforeThePasteKeysAreSentIsHonoured) {
    auto pasteboard = std::make_shared<platform::memory::MemoryPasteboard>();
    auto keys = std::make_shared<platform::memory::RecordingKeyEvents>();
    auto accessibility = std::make_shared<platform::memory::SettableAccessibility>();
    platform::Platform::update([&](platform::Services& s) {
        s.pasteboard = pasteboard;
        s.keyEvents = keys;
        s.accessibility = accessibility;
    });
    paster = nullptr;
    DictationService::Dependencies d;
    d.speech = speech;
    d.capture = capture;
    d.paster = StandardSessionServices::clipboardPaster(ClipboardService::make(),
                                                        [] { return ClipboardHandling::preserveContent; });
    d.history = history;
    d.appState = state.get();
    d.focusedField = [](int) { return FieldDetection{FocusedFieldKind::standard, true}; };
    service = DictationService::make(std::move(d));
    for (const double cancelAt : {0.0, 0.05, 0.1, 0.15}) {
        SCOPED_TRACE(cancelAt);
        pasteboard->putContentFromAnotherApp(platform::memory::textContent("the user's own"));
        keys->setHeldModifiers(platform::ModifierFlag::option);
        press();
        partial("please drop this one");
        final("please drop this one");
        platform.loop->asyncAfter(platform::Duration(0.2), [&] { keys->setHeldModifiers(0); });
        platform.loop->asyncAfter(platform::Duration(cancelAt), [&] { service->cancelDictation(); });
        service->stopDictation();
        platform.loop->advance(platform::Duration(3));
        EXPECT_TRUE(keys->posted().empty());
        EXPECT_TRUE(history->saved.empty());
        EXPECT_EQ(pasteboard->string(), "the user's own");
        EXPECT_EQ(state->currentStatus(), "idle");
    }
    EXPECT_FALSE(platform.log->contains("Paste failed"));
    // Once the keys went out it is too late: the dictation is pasted and kept.
    press();
    partial("this one stays");
    final("this one stays");
    release();
    platform.loop->advance(platform::Duration(0.5));
    service->cancelDictation();
    platform.loop->advance(platform::Duration(3));
    EXPECT_EQ(keys->posted().size(), 1u);
    EXPECT_EQ(history->saved.size(), 1u);

    // A newer press while this paste's keys still wait: its shortcut's grab would take them, so
    // they go once that press's key is up, however long it is held, and before the newer text.
    keys->setHeldModifiers(platform::ModifierFlag::option);
    press();
    partial("the first phrase");
    final("the first phrase");
    release();
    platform.loop->advance(platform::Duration(0.1));
    press();
    platform.loop->advance(platform::Duration(3));  // far past the wait for a modifier alone
    EXPECT_EQ(keys->posted().size(), 1u);
    keys->setHeldModifiers(0);
    partial("the second phrase");
    final("the second phrase");
    release();
    platform.loop->advance(platform::Duration(10));
    EXPECT_EQ(keys->posted().size(), 3u);
    ASSERT_EQ(history->saved.size(), 3u);
    EXPECT_EQ(history->saved[1].originalText, "the first phrase");
}

TEST_F(DictationSession, CancelAfterThePasteBeganChangesNothing) {
    dictate("already on its way");
    ASSERT_EQ(paster->pastes.size(), 1u);
    service->cancelDictation();
    run();
    EXPECT_EQ(history->saved.size(), 1u);
    EXPECT_FALSE(platform.log->contains("[INFO] Dictation cancelled"));
}

TEST_F(DictationSession, ForceResetInEveryState) {
    state->reportPasteError("old error");
    service->forceReset();
    run();
    EXPECT_EQ(state->currentStatus(), "idle");
    EXPECT_FALSE(state->lastPasteError());
    EXPECT_EQ(speech->cancels, 1);

    press();
    partial("stuck words");
    service->forceReset();
    run();
    EXPECT_FALSE(service->isDictating());
    release();
    platform.loop->advance(platform::Duration(6));
    EXPECT_TRUE(paster->pastes.empty());

    settings([](AppSettings& s) { s.previewBeforePaste = true; });
    dictate("a preview that gets reset");
    ASSERT_EQ(state->currentStatus(), "previewing");
    service->forceReset();
    run();
    EXPECT_EQ(state->currentStatus(), "idle");
    EXPECT_TRUE(paster->pastes.empty());
    EXPECT_TRUE(history->saved.empty());
}

TEST_F(DictationSession, PressWhileDictatingResetsAndStartsAgain) {
    press();
    partial("first session words");
    press();
    EXPECT_TRUE(service->isDictating());
    EXPECT_EQ(speech->begins, 2);
    EXPECT_EQ(state->currentStatus(), "recording");
    final("second session words");
    release();
    ASSERT_EQ(paster->pastes.size(), 1u);
    EXPECT_NE(paster->pastes[0].text.find("econd session"), std::string::npos);
}

// The press records nothing, but not unseen: the popup is told to say what it waits for.
TEST_F(DictationSession, PressWhilePreviewingIsIgnoredAndThePreviewSaysSo) {
    settings([](AppSettings& s) { s.previewBeforePaste = true; });
    dictate("this waits in the preview");
    const auto before = service->currentLatencyTrace();
    EXPECT_EQ(surface->previewReminders, 0);
    press();
    EXPECT_EQ(speech->begins, 1);
    EXPECT_EQ(state->currentStatus(), "previewing");
    EXPECT_EQ(service->currentLatencyTrace().get(Mark::hotkeyPressed), before.get(Mark::hotkeyPressed));
    EXPECT_EQ(surface->previewReminders, 1);
}

// A press while the previous dictation is still finishing: the older words are delivered first
// (rule-based), each dictation gets its row, and the older flow leaves the new recording's status
// and live text alone.
TEST_F(DictationSession, APressWhileTheLastDictationFinishesDeliversBothInOrder) {
    enum class Stage { finalWait, polish };
    for (const auto stage : {Stage::finalWait, Stage::polish}) {
        SCOPED_TRACE(stage == Stage::finalWait ? "final wait" : "polish");
        SetUp();
        paster->pastes.clear();
        history->saved.clear();
        settings([](AppSettings& s) { s.postProcessProviderId = "apple_intelligence"; });
        system->available = true;
        system->answer = "The model's words.";
        system->calls = 0;
        int pressesDuringPolish = 0;
        system->during = [&] {
            if (stage != Stage::polish || pressesDuringPolish++) return;
            EXPECT_EQ(state->currentStatus(), "processing");
            service->startDictation();
            speech->handlers.partial("the second");
        };
        press();
        partial("the quarterly numbers were strong");
        if (stage == Stage::polish) final("the quarterly numbers were strong");
        service->stopDictation();
        if (stage == Stage::finalWait) {
            // No final result yet: the new press comes within the wait.
            service->startDictation();
            speech->handlers.partial("the second");
        }
        run();
        platform.loop->advance(platform::Duration(10));
        // While the new press holds its shortcut (whose grab would take the paste chord) the
        // older text waits, and its flow leaves the new recording's state alone.
        EXPECT_TRUE(paster->pastes.empty());
        // Only the polish that was already running when the press came reached the model.
        EXPECT_EQ(system->calls, stage == Stage::polish ? 1 : 0);
        EXPECT_TRUE(service->isDictating());
        EXPECT_EQ(state->currentStatus(), "recording");
        EXPECT_EQ(state->liveTranscriptionText(), "the second");
        EXPECT_TRUE(surface->overlayVisible);

        system->during = nullptr;
        final("the second phrase");
        release();
        platform.loop->advance(platform::Duration(10));
        ASSERT_EQ(paster->pastes.size(), 2u);
        EXPECT_NE(paster->pastes[0].text.find("quarterly numbers were strong"), std::string::npos);
        EXPECT_NE(paster->pastes[1].text.find("econd phrase"), std::string::npos);
        ASSERT_EQ(history->saved.size(), 2u);
        EXPECT_EQ(history->saved[0].polishProvider, "rule_based");
        EXPECT_EQ(state->currentStatus(), "idle");
    }
}

// The newer text waits for the older one's paste, so the field reads in the order spoken. The
// older one holds its recording all the while: its file pass still reads it.
TEST_F(DictationSession, TheNewerPasteWaitsForTheSupersededOne) {
    // The older dictation's file pass is held up (the model is not ready at first); the newer one,
    // with no recording to check, is ready to paste long before.
    surface->canPreview = false;
    capture->file = "/recordings/older.wav";
    speech->fileResults.push_back({std::nullopt, "model not ready", true});
    speech->fileResults.push_back({"first words spoken here", "", false});
    press();
    partial("first words");
    service->stopDictation();
    service->startDictation();
    capture->file.reset();
    final("second words");
    release();
    EXPECT_TRUE(paster->pastes.empty());
    ASSERT_EQ(capture->holds.size(), 1u);
    EXPECT_EQ(capture->holds[0].first, "/recordings/older.wav");
    EXPECT_FALSE(capture->holds[0].second.expired());
    platform.loop->advance(platform::Duration(30));
    ASSERT_EQ(paster->pastes.size(), 2u);
    EXPECT_NE(paster->pastes[0].text.find("irst words spoken"), std::string::npos);
    EXPECT_NE(paster->pastes[1].text.find("econd words"), std::string::npos);
    EXPECT_EQ(history->saved.size(), 2u);
    EXPECT_TRUE(capture->holds[0].second.expired()) << "let go once the dictation is over";
}

// A dictation delivered at once still holds its recording while the background cross-check reads
// it, after the dictation is over.
TEST_F(DictationSession, ARecordingIsHeldWhileTheBackgroundCheckReadsIt) {
    capture->file = "/recordings/solid.wav";
    speech->keepBackgroundCheck = true;
    dictate("please send the quarterly report to the finance team before noon today.");
    platform.loop->advance(platform::Duration(5));
    ASSERT_EQ(paster->pastes.size(), 1u);
    ASSERT_EQ(capture->holds.size(), 1u);
    ASSERT_TRUE(speech->backgroundCheck);
    EXPECT_FALSE(capture->holds[0].second.expired());
    std::exchange(speech->backgroundCheck, nullptr)({"please send the quarterly report", "", false});
    EXPECT_TRUE(capture->holds[0].second.expired());
}

// The real capture's claim is a lock on the file: a sweep of leftovers (this process's at quit, or
// another Vantrel's at its launch) leaves a held recording alone.
TEST(StandardCapture, AHeldRecordingIsLeftAloneBySweeps) {
    platform::memory::MemoryPlatform platform;
    const auto file = TemporaryAudioFiles::folder() / "recording_held.caf";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "audio";
    auto capture = StandardSessionServices::capture(std::make_shared<AudioService>(nullptr));
    auto hold = capture->holdRecording(file);
    ASSERT_TRUE(hold);
    EXPECT_EQ(TemporaryAudioFiles::removeUnowned({file}, nullptr), 0);
    EXPECT_TRUE(std::filesystem::exists(file));
    hold.reset();
    EXPECT_EQ(TemporaryAudioFiles::removeUnowned({file}, nullptr), 1);
}

// An unplugged microphone ends the dictation with what was heard, says so, and the next press
// starts a new one. The key is still down, and its grab would take the paste keys: the text goes
// once it is up.
TEST_F(DictationSession, AMicrophoneLostMidRecordingEndsTheDictationWithWhatWasHeard) {
    press();
    partial("we should ship the release on friday");
    ASSERT_TRUE(capture->onLost);
    capture->onLost("the input device was removed");
    run();
    EXPECT_FALSE(service->isDictating());
    ASSERT_EQ(surface->notices.size(), 1u);
    EXPECT_EQ(surface->notices[0].title, "Microphone Lost");
    platform.loop->advance(platform::Duration(10));
    EXPECT_TRUE(paster->pastes.empty());
    release();
    ASSERT_EQ(paster->pastes.size(), 1u);
    EXPECT_NE(paster->pastes[0].text.find("ship the release on Friday"), std::string::npos);
    EXPECT_EQ(history->saved.size(), 1u);
    EXPECT_EQ(state->currentStatus(), "idle");
    EXPECT_FALSE(surface->overlayVisible);

    capture->onLost("late");
    run();
    EXPECT_EQ(paster->pastes.size(), 1u);
    EXPECT_EQ(surface->notices.size(), 1u);
    press();
    EXPECT_TRUE(service->isDictating());
    EXPECT_EQ(speech->begins, 2);
}

// A logout mid-dictation: nothing more is pasted, what was heard is kept as a row (never a
// protected field's), the log says so, and the panels are closed.
TEST_F(DictationSession, QuitDuringADictationPastesNothingAndKeepsWhatWasHeard) {
    press();
    partial("the words heard before the logout");
    service->terminate();
    platform.loop->advance(platform::Duration(10));
    EXPECT_TRUE(paster->pastes.empty());
    ASSERT_EQ(history->saved.size(), 1u);
    EXPECT_EQ(history->saved[0].originalText, "the words heard before the logout");
    EXPECT_EQ(history->saved[0].audioPath, std::nullopt);
    EXPECT_TRUE(platform.log->contains(
        "Quit during a dictation: dictation abandoned, nothing pasted; what was heard is kept in history"));
    EXPECT_EQ(surface->closes, 1);
    EXPECT_FALSE(service->isDictating());
    EXPECT_EQ(state->currentStatus(), "idle");

    field = FocusedFieldKind::secure;
    press();
    partial("hunter two");
    service->terminate();
    platform.loop->advance(platform::Duration(10));
    EXPECT_EQ(history->saved.size(), 1u);
    EXPECT_TRUE(paster->pastes.empty());
}

// The same with the display gone under the logout: the words are kept just the same, and neither
// the panels nor what the views show is touched, since no window may be any more.
TEST_F(DictationSession, QuitWithTheDisplayGoneKeepsWhatWasHeardAndTouchesNoWindow) {
    press();
    partial("the words heard before the display went");
    service->terminate(/*displayGone=*/true);
    platform.loop->advance(platform::Duration(10));
    EXPECT_TRUE(paster->pastes.empty());
    ASSERT_EQ(history->saved.size(), 1u);
    EXPECT_EQ(history->saved[0].originalText, "the words heard before the display went");
    EXPECT_EQ(surface->closes, 0);
    EXPECT_EQ(state->currentStatus(), "recording");
    EXPECT_FALSE(service->isDictating());
}

TEST_F(DictationSession, PreviewDecisionAndActions) {
    settings([](AppSettings& s) { s.previewBeforePaste = true; });
    dictate("please review this sentence first");
    ASSERT_TRUE(surface->previewText);
    EXPECT_TRUE(paster->pastes.empty());
    // A style chip restyles without pasting or closing the popup.
    rewrite->rewritten = "Kindly review this sentence first.";
    std::optional<std::string> restyled;
    surface->actions.restyle("formal", [&](std::optional<std::string> t) { restyled = t; });
    run();
    EXPECT_EQ(restyled, "Kindly review this sentence first.");
    EXPECT_EQ(rewrite->requests.back().second, "formal");
    EXPECT_TRUE(paster->pastes.empty());
    EXPECT_EQ(state->currentStatus(), "previewing");
    // The user edits after the popup appeared while another application came to the front: the
    // edit is learned for the application the dictation was made in, and pasted into the very
    // window of the press.
    EXPECT_EQ(surface->actions.targetWindow, platform::WindowId{0x2a00007});
    frontApp = "com.example.other";
    frontWindow = platform::WindowId{0x3c00002};
    surface->actions.pasteEdited("Please review this edited sentence.", *surface->previewText);
    run();
    ASSERT_EQ(paster->pastes.size(), 1u);
    EXPECT_EQ(paster->pastes[0].text, "Please review this edited sentence.");
    EXPECT_EQ(paster->pastes[0].window, platform::WindowId{0x2a00007});
    ASSERT_EQ(learnedEdits.size(), 1u);
    EXPECT_EQ(learnedEdits[0].before, *surface->previewText);
    EXPECT_EQ(learnedEdits[0].app, "com.example.editor");
    EXPECT_EQ(state->currentStatus(), "idle");
    EXPECT_EQ(history->saved.size(), 1u);

    // A restyle pasted as it is on screen is pasted, and learned from nothing.
    frontApp = "com.example.editor";
    dictate("please review this sentence again");
    ASSERT_TRUE(surface->previewText);
    surface->actions.pasteEdited("Kindly review this sentence again.", "Kindly review this sentence again.");
    run();
    ASSERT_EQ(paster->pastes.size(), 2u);
    EXPECT_EQ(paster->pastes[1].text, "Kindly review this sentence again.");
    EXPECT_EQ(learnedEdits.size(), 1u);

    // A paste from the preview that fails is reported like any other.
    paster->result = PasteResult::failed(PasteError::noAccessibilityPermission);
    dictate("please review this one too");
    surface->actions.paste();
    run();
    ASSERT_TRUE(state->lastPasteError());
    paster->result = PasteResult::ok();

    // No popup available: the text is pasted instead, where the keyboard already is.
    surface->canPreview = false;
    dictate("there is no popup to show this in");
    EXPECT_EQ(paster->pastes.size(), 4u);
    EXPECT_EQ(paster->pastes[3].window, std::nullopt);
}

TEST_F(DictationSession, PasteFailureIsReportedAndTheSessionStillCompletes) {
    paster->result = PasteResult::failed(PasteError::noAccessibilityPermission);
    dictate("this paste will fail");
    ASSERT_TRUE(state->lastPasteError());
    EXPECT_EQ(*state->lastPasteError(), "Accessibility permission required to paste");
    EXPECT_EQ(history->saved.size(), 1u);
    EXPECT_FALSE(reports.back().pasted);
}

TEST_F(DictationSession, SecureFieldTextIsPastedButNeverPolishedKeptOrArchived) {
    field = FocusedFieldKind::secure;
    rewrite->last = "earlier text";
    dictate("correct horse battery staple");
    ASSERT_EQ(paster->pastes.size(), 1u);
    EXPECT_EQ(paster->pastes[0].text, "correct horse battery staple");
    EXPECT_TRUE(paster->pastes[0].secret);
    EXPECT_TRUE(history->saved.empty());
    EXPECT_TRUE(history->learned.empty());
    EXPECT_EQ(rewrite->last, "earlier text");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].deliveredText, "");
    for (const auto& line : platform.log->lines()) EXPECT_EQ(line.line.find("battery"), std::string::npos) << line.line;
}

// Only an answer about the field releases the protection: a question that went unanswered may
// have been about a password field.
TEST_F(DictationSession, AnUnansweredFieldQuestionKeepsTheDictationProtected) {
    struct Case {
        FocusedFieldKind field;
        bool protectedText;
    } cases[] = {
        {FocusedFieldKind::secure, true},
        {FocusedFieldKind::sensitive, true},
        {FocusedFieldKind::unknown, true},
        {FocusedFieldKind::standard, false},
        {FocusedFieldKind::other, false},
    };
    frontProcess = 777;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.field));
        field = c.field;
        const auto saved = history->saved.size();
        paster->pastes.clear();
        dictate("correct horse battery staple");
        EXPECT_EQ(detectedProcess, 777);  // the application the press was made in
        ASSERT_EQ(paster->pastes.size(), 1u);
        EXPECT_EQ(paster->pastes[0].secret, c.protectedText);
        EXPECT_EQ(paster->pastes[0].text,
                  c.protectedText ? "correct horse battery staple" : "Correct horse battery staple.");
        EXPECT_EQ(history->saved.size(), saved + (c.protectedText ? 0u : 1u));
        EXPECT_EQ(paster->pastes[0].editable, fieldEditable);  // the paste uses the press's answer
    }
}

// The words of a dictation into a protected field are never on screen: not while the field is
// still being asked about, not once it is known (the overlay is told to show none), and the next
// dictation into an ordinary field shows its words again.
TEST_F(DictationSession, TheWordsOfAProtectedDictationAreNeverOnScreen) {
    std::vector<std::string> shown;
    const auto token = state->addObserver([&](AppState::Property p) {
        if (p == AppState::Property::liveTranscriptionText) shown.push_back(state->liveTranscriptionText());
    });
    const struct {
        FocusedFieldKind field;
        bool protectedWords;
    } cases[] = {
        {FocusedFieldKind::secure, true},    {FocusedFieldKind::sensitive, true}, {FocusedFieldKind::unknown, true},
        {FocusedFieldKind::standard, false}, {FocusedFieldKind::other, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.field));
        field = c.field;
        shown.clear();
        // The first words come before the field's answer.
        service->startDictation();
        speech->handlers.partial("hunter");
        run();
        EXPECT_EQ(surface->overlayProtected, c.protectedWords);
        partial("hunter two opens the staging server");
        const auto wordsShown = std::count_if(
            shown.begin(), shown.end(), [](const std::string& t) { return t.find("hunter") != std::string::npos; });
        if (c.protectedWords)
            EXPECT_EQ(wordsShown, 0) << shown.back();
        else
            EXPECT_EQ(state->liveTranscriptionText(), "hunter two opens the staging server");
        final("hunter two opens the staging server");
        release();
        ASSERT_EQ(state->currentStatus(), "idle");
    }
    state->removeObserver(token);
}

// A target that had not reported its focus at the press is asked again once the shortcut is up,
// whether the press's answer came before the release or after it; only a second answer releases
// the text, and a field answered at the press is not asked again.
TEST_F(DictationSession, AFieldUnansweredAtThePressIsAskedAgainAtTheRelease) {
    struct Case {
        std::vector<FocusedFieldKind> answers;
        bool pressAnsweredLate;
        bool protectedText;
    } cases[] = {
        {{FocusedFieldKind::unknown, FocusedFieldKind::standard}, false, false},
        {{FocusedFieldKind::unknown, FocusedFieldKind::standard}, true, false},
        {{FocusedFieldKind::unknown, FocusedFieldKind::secure}, true, true},
        {{FocusedFieldKind::unknown, FocusedFieldKind::unknown}, false, true},
        {{FocusedFieldKind::standard}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.answers.back())) + (c.pressAnsweredLate ? " late" : ""));
        std::size_t asked = 0;
        onDetect = [&] { field = c.answers[std::min(asked++, c.answers.size() - 1)]; };
        const auto saved = history->saved.size();
        paster->pastes.clear();
        service->startDictation();
        if (!c.pressAnsweredLate) run();
        speech->handlers.partial("meet me at noon");
        speech->handlers.final("meet me at noon");
        release();
        EXPECT_EQ(asked, c.answers.size());
        ASSERT_EQ(paster->pastes.size(), 1u);
        EXPECT_EQ(paster->pastes[0].secret, c.protectedText);
        EXPECT_EQ(history->saved.size(), saved + (c.protectedText ? 0u : 1u));
    }
    onDetect = nullptr;
}

TEST_F(DictationSession, AFailedPasteTellsTheUserWhereTheTextIs) {
    paster->result = PasteResult::failed(PasteError::pasteNotReceived);
    dictate("this paste will not arrive");
    ASSERT_EQ(surface->notices.size(), 1u);
    EXPECT_EQ(surface->notices[0].title, "Paste Failed");
    EXPECT_NE(surface->notices[0].message.find("on the clipboard: press Ctrl+V"), std::string::npos);

    frontPasteKeys = platform::PasteKeys::shiftInsert;  // an xterm is in front now
    dictate("this paste will not arrive either");
    ASSERT_EQ(surface->notices.size(), 2u);
    EXPECT_NE(surface->notices[1].message.find("press Shift+Insert"), std::string::npos);
    surface->notices.pop_back();

    field = FocusedFieldKind::secure;
    dictate("hunter two");
    ASSERT_EQ(surface->notices.size(), 2u);
    EXPECT_EQ(surface->notices[1].message.find("clipboard"), std::string::npos);

    paster->result = PasteResult::ok();
    field = FocusedFieldKind::standard;
    dictate("this one arrives");
    EXPECT_EQ(surface->notices.size(), 2u);
}

TEST_F(DictationSession, TheOverlayFollowsItsSetting) {
    settings([](AppSettings& s) { s.showOverlay = false; });
    dictate("no overlay for this one");
    EXPECT_EQ(surface->overlayShows, 0);
    EXPECT_EQ(paster->pastes.size(), 1u);
    settings([](AppSettings& s) { s.showOverlay = true; });
    dictate("an overlay for this one");
    EXPECT_EQ(surface->overlayShows, 1);
}

TEST_F(DictationSession, SlowProviderLosesTheRaceToTheRuleBasedText) {
    settings([](AppSettings& s) { s.postProcessProviderId = "apple_intelligence"; });
    system->available = true;
    system->answer = "Too late answer.";
    system->costs = 3.0;  // the budget for a short text is 2 s
    dictate("send the slides to maria");
    platform.loop->advance(platform::Duration(5));
    ASSERT_EQ(paster->pastes.size(), 1u);
    EXPECT_NE(paster->pastes[0].text, "Too late answer.");
    EXPECT_EQ(history->saved[0].polishProvider, "rule_based");
    EXPECT_NE(reports.back().sourceLabel.find("_polish_timeout"), std::string::npos);
    EXPECT_EQ(system->cacheResets, 1);
    EXPECT_EQ(telemetry.back().provider, "apple_intelligence");
}

TEST_F(DictationSession, SnippetCueDeliversTheSnippet) {
    cues->snippet = session::SnippetMatch{"sig-1", "Signature", "my signature", "Best regards, Sam", nullptr};
    cues->cue = "My signature";  // the cue text keeps its case; matching is the snippet service's
    dictate("My signature.");
    ASSERT_EQ(paster->pastes.size(), 1u);
    EXPECT_EQ(paster->pastes[0].text, "Best regards, Sam");
    ASSERT_EQ(history->saved.size(), 1u);
    EXPECT_EQ(history->saved[0].model, "snippet:sig-1");
    EXPECT_EQ(history->saved[0].polishProvider, "snippet");
    EXPECT_EQ(reports.back().sourceLabel, "snippet_early_cue");

    // Placeholders left to fill are filled away from the main thread, then pasted and kept.
    std::optional<bool> filledOnMain;
    cues->snippet->resolve = [&] {
        filledOnMain = platform::Platform::mainQueue().isCurrent();
        return std::string("Noted: the clipboard");
    };
    dictate("My signature.");
    ASSERT_EQ(paster->pastes.size(), 2u);
    EXPECT_EQ(paster->pastes[1].text, "Noted: the clipboard");
    EXPECT_EQ(filledOnMain, std::optional(false));
    ASSERT_EQ(history->saved.size(), 2u);
    EXPECT_EQ(history->saved[1].processedText, "Noted: the clipboard");
}

TEST_F(DictationSession, RewriteModeCueRestylesTheLastText) {
    cues->mode = session::RewriteModeMatch{"Formal", "Make it formal."};
    cues->modeCue = "Make it formal";
    // Nothing delivered yet: the cue is dictated like any other words.
    dictate("Make it formal.");
    ASSERT_EQ(paster->pastes.size(), 1u);
    EXPECT_TRUE(rewrite->requests.empty());

    rewrite->last = "hey can u send it";
    rewrite->rewritten = "could you please send it";
    dictate("Make it formal.");
    ASSERT_EQ(paster->pastes.size(), 2u);
    EXPECT_EQ(paster->pastes[1].text, "Could you please send it.");
    EXPECT_EQ(rewrite->last, "Could you please send it.");
    EXPECT_EQ(reports.back().sourceLabel, "rewrite_mode_early_cue");
    EXPECT_EQ(history->saved.size(), 1u);  // the restyle writes no history row

    // No model can run the mode: its cue is pasted as the words they are, never swallowed.
    rewrite->modelAvailable = false;
    dictate("Make it formal.");
    ASSERT_EQ(paster->pastes.size(), 3u);
    EXPECT_EQ(paster->pastes[2].text, "Make it formal.");
    EXPECT_EQ(rewrite->requests.size(), 1u);
}

std::string fileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(DictationSession, ProtectedFieldTextReachesNoLogAndItsRecordingIsDeleted) {
    const auto recording = platform.paths->temporary() / "recording_secret.wav";
    std::ofstream(recording) << "audio";
    capture->file = recording;
    capture->peak = 0.4f;
    for (auto kind : {FocusedFieldKind::secure, FocusedFieldKind::sensitive}) {
        field = kind;
        std::ofstream(recording) << "audio";
        speech->fileResults.push_back({std::string("correct horse battery staple"), {}, false});
        dictate("correct horse battery staple");
        EXPECT_FALSE(std::filesystem::exists(recording));
        EXPECT_EQ(capture->discarded.back(), recording);
    }
    EXPECT_TRUE(history->saved.empty());
    EXPECT_TRUE(history->learned.empty());
    ASSERT_EQ(paster->pastes.size(), 2u);
    EXPECT_TRUE(paster->pastes[1].secret);
    for (const auto& line : platform.log->lines()) EXPECT_EQ(line.line.find("battery"), std::string::npos) << line.line;
    EXPECT_EQ(fileText(*Logger::logFileURL()).find("battery"), std::string::npos);

    // An ordinary field: the private log file keeps the text, the system log shows a placeholder.
    field = FocusedFieldKind::standard;
    capture->file.reset();
    dictate("meet me at the blue door");
    ASSERT_EQ(history->saved.size(), 1u);
    EXPECT_NE(fileText(*Logger::logFileURL()).find("Transcribed [source=streaming_final]: \"meet me at the blue door\""),
              std::string::npos);
    EXPECT_TRUE(platform.log->contains("Transcribed [source=streaming_final]: <private>"));
    for (const auto& line : platform.log->lines()) EXPECT_EQ(line.line.find("blue door"), std::string::npos) << line.line;
}

TEST_F(DictationSession, FieldDetectionRunsAfterTheCaptureStartsAndIsAwaitedBeforeDelivery) {
    int startsAtDetection = -1;
    onDetect = [&] { startsAtDetection = capture->starts; };
    field = FocusedFieldKind::secure;
    service->startDictation();  // nothing run yet: the capture is on, detection not decided
    EXPECT_EQ(capture->starts, 1);
    EXPECT_EQ(startsAtDetection, -1);
    speech->handlers.final("hunter two");
    service->stopDictation();
    run();
    EXPECT_EQ(startsAtDetection, 1);
    ASSERT_EQ(paster->pastes.size(), 1u);
    EXPECT_TRUE(paster->pastes[0].secret);
    EXPECT_EQ(paster->pastes[0].text, "hunter two");
    EXPECT_TRUE(history->saved.empty());
}

TEST_F(DictationSession, ASilentPressEndsWithinASecondWithoutDecodingTheRecording) {
    capture->file = platform.paths->temporary() / "recording_silent.wav";
    capture->peak = 0.01f;
    press();
    platform.loop->advance(platform::Duration(3));
    release();
    platform.loop->advance(platform::Duration(1.0));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].sourceLabel, "empty_stream_silence");
    EXPECT_TRUE(speech->fileTimeouts.empty());
    EXPECT_EQ(speech->localeCalls, 0);
    EXPECT_EQ(state->currentStatus(), "idle");
    EXPECT_FALSE(surface->overlayVisible);
    EXPECT_TRUE(paster->pastes.empty());

    // Speech that streaming missed is still recovered from the recording.
    capture->peak = 0.3f;
    speech->fileResults.push_back({std::string("the words streaming missed"), {}, false});
    press();
    release();
    platform.loop->advance(platform::Duration(5.1));
    ASSERT_EQ(paster->pastes.size(), 1u);
    EXPECT_NE(paster->pastes[0].text.find("streaming missed"), std::string::npos);
}

TEST_F(DictationSession, ALongTakeWithUsableStreamingTextIsNotHeldByTheFilePass) {
    capture->file = platform.paths->temporary() / "recording_long.wav";
    capture->peak = 0.3f;
    speech->diag.sessionStartedBeforeWarmUp = true;  // no fast path
    press();
    partial("so here is the long update on the project for everyone");
    platform.loop->advance(platform::Duration(600));
    final("so here is the long update on the project for everyone");
    release();
    EXPECT_TRUE(speech->fileTimeouts.empty());
    ASSERT_EQ(paster->pastes.size(), 1u);
    EXPECT_EQ(history->saved[0].model, "streaming_fallback");

    // A short take is still checked against its recording.
    speech->fileResults.push_back({std::string("so here is the short update"), {}, false});
    press();
    partial("so here is the short update on it");
    platform.loop->advance(platform::Duration(8));
    final("so here is the short update on it");
    release();
    ASSERT_EQ(speech->fileTimeouts.size(), 1u);
    EXPECT_TRUE(speech->fileTimeouts[0]);
}

TEST_F(DictationSession, ForceResetAtAPressLeavesTheNewOverlayOnScreen) {
    settings([](AppSettings& s) { s.postProcessProviderId = "apple_intelligence"; });
    system->available = true;
    system->answer = "The old text.";
    system->during = [&] {
        system->during = nullptr;
        service->startDictation();  // the press comes while the old dictation is "processing"
    };
    dictate("the old text");
    run();
    EXPECT_TRUE(service->isDictating());
    EXPECT_TRUE(surface->overlayVisible);
}

// Spoken edits survive whichever way the text is polished.
TEST_F(DictationSession, ScratchedWordsNeverComeBackThroughAFallback) {
    struct Case {
        const char* name;
        std::optional<std::string> answer;  // the system model's; none: it fails
        double costs;
    } cases[] = {
        {"refusal", std::string("I'm sorry, but I can't help with that."), 0},
        {"dropped content", std::string("Okay."), 0},
        {"model failure", std::nullopt, 0},
        {"time budget spent", std::string("I want the red one."), 30},
    };
    settings([](AppSettings& s) { s.postProcessProviderId = "apple_intelligence"; });
    system->available = true;
    for (const auto& c : cases) {
        system->answer = c.answer;
        system->costs = c.costs;
        dictate("i want the blue bike this weekend scratch that i want the red one");
        platform.loop->advance(platform::Duration(40));
        ASSERT_FALSE(paster->pastes.empty()) << c.name;
        const auto& pasted = paster->pastes.back().text;
        EXPECT_EQ(pasted.find("blue"), std::string::npos) << c.name << ": " << pasted;
        EXPECT_NE(pasted.find("red one"), std::string::npos) << c.name << ": " << pasted;
    }
}

TEST_F(DictationSession, ATimedOutLocalGenerationIsToldToStopAndTheNextDictationPolishes) {
    // The rule-based provider globally, the local model for this application: the budget holds.
    appProvider = "mlx_tamrin";
    local->loaded = local->onDisk = true;
    local->answer = "Send the slides to Maria.";
    local->costs = 10;  // the local model's budget for a short text is 3 s
    dictate("send the slides to maria");
    platform.loop->advance(platform::Duration(12));
    ASSERT_EQ(paster->pastes.size(), 1u);
    EXPECT_EQ(history->saved.back().polishProvider, "rule_based");
    ASSERT_TRUE(local->lastStop);
    EXPECT_TRUE(local->lastStop()) << "the abandoned generation was never told to stop";

    local->costs = 0;
    dictate("send the slides to maria");
    ASSERT_EQ(paster->pastes.size(), 2u);
    EXPECT_EQ(paster->pastes[1].text, "Send the slides to Maria.");
    EXPECT_EQ(history->saved.back().polishProvider, "mlx_tamrin");
    EXPECT_FALSE(local->lastStop());
}

TEST_F(DictationSession, AnEmptyRewriteCueResultPastesNothingAndSaysWhy) {
    cues->mode = session::RewriteModeMatch{"Formal", "Make it formal."};
    cues->modeCue = "Make it formal";
    rewrite->last = "Could you please send it.";
    rewrite->rewritten = std::string("  ");
    dictate("Make it formal.");
    EXPECT_TRUE(paster->pastes.empty());
    ASSERT_TRUE(state->lastPasteError());
    EXPECT_NE(state->lastPasteError()->find("nothing was pasted"), std::string::npos);
    EXPECT_EQ(state->currentStatus(), "idle");
    EXPECT_EQ(rewrite->last, "Could you please send it.");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].pasted);
}

// The state's view of the same archive, as the application wires it: its reads wait their turn
// on the history queue.
class ArchiveRecent final : public RecentHistorySource {
public:
    explicit ArchiveRecent(HistoryService& store) : store_(store) {}
    std::vector<RecentTranscription> fetchRecent(std::size_t) override { return {}; }
    void fetchRecentLater(std::size_t limit, std::function<void(std::vector<RecentTranscription>)> done) override {
        store_.fetchEntriesInBackground({}, static_cast<int>(limit), [done](std::vector<HistoryEntry> entries) {
            std::vector<RecentTranscription> recent;
            for (const auto& e : entries)
                recent.push_back({e.id, e.originalText, e.processedText, e.timestamp, e.duration, e.model, e.audioPath,
                                  e.isSaved, e.polishProvider, e.confidence});
            done(recent);
        });
    }
    void enforceRetention(std::optional<std::int64_t>) override {}

private:
    HistoryService& store_;
};

TEST(StandardHistorySink, SavedRowReachesTheRecentListWithoutTheMainThreadWaitingForIt) {
    platform::memory::MemoryPlatform platform;
    HistoryService store(platform.paths->temporary() / "history.sqlite");
    AppState::Dependencies deps;
    deps.history = std::make_shared<ArchiveRecent>(store);
    AppState state(deps);
    auto sink = StandardSessionServices::history(store, state);
    sink->save({"send the report", "Send the report.", 2.0, "streaming_final", std::nullopt, "rule_based"});
    sink->refreshRecent();
    EXPECT_TRUE(state.recentTranscriptions().empty()) << "the read is queued, not waited for";
    platform.loop->runUntilIdle();
    ASSERT_EQ(state.recentTranscriptions().size(), 1u);
    EXPECT_EQ(state.recentTranscriptions()[0].processedText, "Send the report.");
    EXPECT_EQ(state.recentTranscriptions()[0].polishProvider, "rule_based");
}

// Another program holds the history file locked through two dictations and the quit: the first is
// pasted, the second is kept as heard at the quit, a password dictated meanwhile is pasted and
// kept nowhere. The next launch writes the two entries, once each and in their order.
TEST_F(DictationSession, DictationsDuringAHistoryLockReachTheArchiveAfterTheQuit) {
    const auto file = platform.paths->root() / "history.sqlite";
    auto store = std::make_unique<HistoryService>(file);
    auto d = dependencies();
    d.history = StandardSessionServices::history(*store, *state);
    service = DictationService::make(d);
    sqlite3* otherProgram = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &otherProgram), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(otherProgram, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    dictate("send the report by friday");
    field = FocusedFieldKind::secure;
    dictate("correct horse battery staple");
    field = FocusedFieldKind::standard;
    press();
    partial("the words heard before the logout");
    service->terminate();
    platform.loop->advance(platform::Duration(5));
    EXPECT_EQ(paster->pastes.size(), 2u);
    EXPECT_EQ(store->fetchEntries({}, 10).size(), 0u);
    service.reset();
    store.reset();
    sqlite3_close(otherProgram);

    HistoryService next(file);
    next.maintainInBackground();
    run();
    const auto rows = next.fetchEntries({}, 10);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].originalText, "the words heard before the logout");
    EXPECT_EQ(rows[1].originalText, "send the report by friday");
    EXPECT_EQ(rows[1].processedText, paster->pastes[0].text);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(platform.paths->root())) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(bytes.find("battery"), std::string::npos) << entry.path();
        EXPECT_EQ(entry.path().string().find("-pending.json"), std::string::npos) << "the waiting list is written";
    }
}

}  // namespace
}  // namespace vantrel
