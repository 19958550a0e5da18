/*
 * Exercises transcription of recorded files from end to end, on a fake clock and with scripted
 * recognizer answers. Each test writes a synthetic recording, starts a transcription, lets the
 * clock run until the completion arrives, then checks the text, the requests the recognizer
 * received, the log and the slices left on disk. The samples of a recording encode their own time,
 * which lets a scripted answer depend on the part of the recording it was asked about. The
 * fixture's platform is shared by the service, the transcriber and the checks, so settings changed
 * within a test stay in force until that test changes them back.
 */
#include "speech/FileTranscription.h"
#include "speech/TranscriptionService.h"
#include "text/Words.h"

#include "SpeechTestPlatform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

using namespace vantrel;
using platform::SpeechRecognitionError;
using platform::memory::MemoryAudioEngine;
using platform::memory::ScriptedSpeechRecognizer;
namespace fs = std::filesystem;

namespace {

// Writing and measuring both use this rate; if they differed, the durations worked out from sample
// counts would be wrong.
constexpr double kSampleRate = 16000;

// Every sample holds the second it belongs to, so a slice tells where it was cut from.
fs::path makeRecording(const fs::path& folder, double seconds, const std::string& name = "recording_TEST.caf") {
    // The count is truncated to whole samples: 5 s gives 80000, and the last one, index 79999,
    // holds 4.
    std::vector<float> samples(static_cast<std::size_t>(seconds * kSampleRate));
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = std::floor(static_cast<double>(i) / kSampleRate);
    const auto url = folder / name;
    MemoryAudioEngine::writeSamples(url, samples, kSampleRate);
    return url;
}

// Where a file was cut from its recording and how long it is. The start is a whole second, so a
// cut at 4.5 s would also read as 4.
struct Piece {
    int startSecond;
    double seconds;
};
// Recovers the cut from the samples alone: a slice from 4 s to 16 s begins with the value 4 and
// has 192000 samples, which at 16000 per second is 12 s. A file without samples gives a start of
// -1, which no real cut has.
Piece pieceOf(const fs::path& url) {
    const auto samples = MemoryAudioEngine::readSamples(url);
    return {samples.empty() ? -1 : static_cast<int>(samples.front()), static_cast<double>(samples.size()) / kSampleRate};
}

// Both ends are included: words(1, 3) gives "w1 w2 w3". The numbers make a lost, repeated or
// misplaced word visible after stitching.
std::string words(int from, int to) {
    std::string out;
    for (int i = from; i <= to; ++i) out += (i > from ? " w" : "w") + std::to_string(i);
    return out;
}

class FileTranscriptionTest : public ::testing::Test {
protected:
    // The platform member is already constructed when this runs, so the service and the
    // transcriber are created with the test services in place.
    void SetUp() override {
        service = std::make_shared<TranscriptionService>(RecognitionSources{
            {}, {}, [] { return std::vector<std::string>{}; }, {}});
        files = std::make_shared<FileTranscription>(service);
    }

    // Runs the call to its completion on the fake clock.
    std::optional<TranscriptionOutcome> run(const std::function<void(TranscriptionCompletion)>& call,
                                            double maxSeconds = 120) {
        // Stays empty if nothing completes within maxSeconds, so callers have to test it before
        // they read the result.
        std::optional<TranscriptionOutcome> outcome;
        call([&](TranscriptionOutcome o) {
            EXPECT_FALSE(outcome) << "completed twice";
            outcome = std::move(o);
        });
        // Small steps stop the clock within 0.05 s of the completion, which matters to tests that
        // compare answer times with a deadline.
        for (double t = 0; !outcome && t < maxSeconds; t += 0.05) p.loop->advance(platform::Duration(0.05));
        p.loop->advance(platform::Duration(60));  // anything late would show up as a second completion
        return outcome;
    }
    // Recordings are written to the same temporary folder, so slices are told apart by the prefix
    // of their names.
    std::vector<fs::path> slicesLeft() {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(p.paths->temporary()))
            if (e.path().filename().string().starts_with("vantrel-slice-")) out.push_back(e.path());
        return out;
    }
    // A successful answer without word times, delivered after the given number of seconds on the
    // fake clock. Pieces answered this way can only be joined by comparing their words.
    ScriptedSpeechRecognizer::FileResponse text(std::string t, double delay = 0) {
        return {std::move(t), std::nullopt, platform::Duration(delay)};
    }

    // Declared first so that it is destroyed last, after the transcriber and the service that use
    // it.
    speechtest::SpeechTestPlatform p;
    std::shared_ptr<TranscriptionService> service;
    std::shared_ptr<FileTranscription> files;
};

// Five seconds is short enough that no slice is made: the single request names the recording
// itself. The dictated text is looked up in the log file, because the system log does not show it.
TEST_F(FileTranscriptionTest, ShortRecordingIsOneRequestOverTheWholeFile) {
    const auto url = makeRecording(p.paths->temporary(), 5);
    p.recognizer->setFileResponder([&](const auto&) { return text("hello world"); });
    auto outcome = run([&](auto done) { files->transcribeRecordedFile(url, done); });
    ASSERT_TRUE(outcome && outcome->ok());
    EXPECT_EQ(outcome->value(), "hello world");
    const auto tasks = p.recognizer->fileTasks();
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0]->urlRequest()->url, url);
    EXPECT_FALSE(tasks[0]->options().shouldReportPartialResults);
    EXPECT_EQ(tasks[0]->options().taskHint, "dictation");
    EXPECT_THAT(tasks[0]->options().contextualStrings, ::testing::Contains("Vantrel"));
    EXPECT_TRUE(p.log->contains(
        "[INFO] Reliable transcription reduced to single-pass file transcription (duration: 5.00s, locale: en-US)"));
    EXPECT_TRUE(p.log->contains("[INFO] Starting file-based transcription: recording_TEST.caf (locale: en-US)"));
    EXPECT_TRUE(p.fileLogContains("[INFO] File transcription complete: hello world..."));
}

// Neighbouring pieces overlap by 2 s: 0-6, 4-16, 14-26 and 24-30. The scripted answers repeat
// words across each overlap, for example w3 to w7 in the first two, and the result must hold each
// of w1 to w22 once.
TEST_F(FileTranscriptionTest, LongRecordingIsCutIntoSlicesStitchedAndCleanedUp) {
    const auto url = makeRecording(p.paths->temporary(), 30);
    std::vector<Piece> seen;
    p.recognizer->setFileResponder([&](const platform::SpeechURLRecognitionRequest& request) {
        EXPECT_EQ(request.url.parent_path(), p.paths->temporary());
        // A slice has to keep the audio settings of the recording it was cut from.
        EXPECT_EQ(p.audio->openFile(request.url)->fileSettings(), p.audio->openFile(url)->fileSettings());
        const Piece piece = pieceOf(request.url);
        // Measured while the request is being answered, since the slices are gone once the run has
        // completed.
        seen.push_back(piece);
        switch (piece.startSecond) {
            case 0: return text(words(1, 7));
            case 4: return text(words(3, 12));
            case 14: return text(words(8, 20));
            default: return text(words(16, 22));
        }
    });
    auto outcome = run([&](auto done) { files->transcribeRecordedFileWithDeadline(url, 60, done); });
    ASSERT_TRUE(outcome && outcome->ok()) << outcome->errorDescription();
    EXPECT_EQ(outcome->value(), words(1, 22));
    ASSERT_EQ(seen.size(), 4u);
    const std::vector<std::pair<int, double>> expected = {{0, 6}, {4, 12}, {14, 12}, {24, 6}};
    // The lengths add up to 36 s for a 30 s recording: three overlaps of 2 s are heard twice.
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].startSecond, expected[i].first);
        EXPECT_DOUBLE_EQ(seen[i].seconds, expected[i].second);
    }
    for (const auto& task : p.recognizer->fileTasks())
        EXPECT_THAT(task->urlRequest()->url.filename().string(),
                    ::testing::MatchesRegex("vantrel-slice-[0-9A-F-]{36}\\.caf"));
    EXPECT_TRUE(slicesLeft().empty());
    EXPECT_TRUE(p.log->contains("[INFO] Starting reliable chunked file transcription: recording_TEST.caf (duration: "
                                "30.00s, segments: 4, locale: en-US)"));
    EXPECT_TRUE(p.log->contains("[INFO] Transcribing segment 2/4 [chunk_1] start=4.00s duration=12.00s"));
    EXPECT_TRUE(p.fileLogContains("[INFO] Reliable chunked file transcription assembled successfully: w1 w2"));
}

// A recognizer that hears a whole recording gets it whole, slices none; past its longest utterance
// the pieces join by the times of their words, so an overlap the pieces heard differently is
// written once. Word i is said at 0.5 i s; a piece after the first hears its first 5 s as "v<i>".
TEST_F(FileTranscriptionTest, ARecognizerThatHearsWholeUtterancesGetsRecordingsWholeOrJoinedByTime) {
    p.recognizer->setLongestWholeUtterance(20);
    p.recognizer->setFileResponder([&](const platform::SpeechURLRecognitionRequest& request) {
        const Piece piece = pieceOf(request.url);
        // The text starts as an empty string rather than as no text, because the loop below
        // appends through the optional.
        ScriptedSpeechRecognizer::FileResponse response{std::string(), std::nullopt, {}};
        // A word counts only if its 0.4 s end inside the piece. For 19 s the last is word 37,
        // which ends at 18.9 s, so 38 words are heard.
        for (int i = 0; 0.5 * i + 0.4 <= piece.startSecond + piece.seconds; ++i) {
            // Word times are relative to the start of the piece: word 40, said at 20 s, is at 5 s
            // in the piece that starts at 15 s. A negative time means the word came before the
            // cut.
            const double at = 0.5 * i - piece.startSecond;
            if (at < 0) continue;
            const std::string word = (piece.startSecond > 0 && at < 5 ? "v" : "w") + std::to_string(i);
            *response.text += (response.text->empty() ? "" : " ") + word;
            response.segments.push_back({word, at, 0.4, 0.9f});
        }
        return response;
    });
    // Drops the leading letter, so either hearing of a word is accepted, while a duplicate or a
    // gap still changes the list of numbers.
    const auto said = [](const std::string& text) {
        std::vector<int> order;
        for (const auto& word : text::spaceWords(text)) order.push_back(std::stoi(word.substr(1)));
        return order;
    };
    const auto inOrder = [](int count) {
        std::vector<int> order(static_cast<std::size_t>(count));
        std::iota(order.begin(), order.end(), 0);
        return order;
    };

    const auto whole = makeRecording(p.paths->temporary(), 19);
    auto outcome = run([&](auto done) { files->transcribeRecordedFile(whole, done); });
    ASSERT_TRUE(outcome && outcome->ok());
    EXPECT_EQ(said(outcome->value()), inOrder(38));
    ASSERT_EQ(p.recognizer->fileTasks().size(), 1u);
    EXPECT_EQ(p.recognizer->fileTasks()[0]->urlRequest()->url, whole);

    // Clears the task from the first run, so that the count below covers the long recording alone.
    p.recognizer->forgetTasks();
    const auto longer = makeRecording(p.paths->temporary(), 50, "recording_LONG.caf");
    outcome = run([&](auto done) { files->transcribeRecordedFile(longer, done); });
    ASSERT_TRUE(outcome && outcome->ok());
    EXPECT_EQ(said(outcome->value()), inOrder(100));
    EXPECT_EQ(p.recognizer->fileTasks().size(), 3u);  // 0-20, 15-35, 30-50
    EXPECT_TRUE(slicesLeft().empty());
}

// Without a deadline, a recording heard whole waits as long as its 12 s pieces would have together:
// 30 s for every 12 s of audio, never less than 30 s.
TEST_F(FileTranscriptionTest, WithoutADeadlineARecordingHeardWholeHasTheTimeItsPiecesWouldHave) {
    p.recognizer->setLongestWholeUtterance(600);
    const auto url = makeRecording(p.paths->temporary(), 60);
    // One answer on each side of the limit: 60 s of audio is five pieces of 12 s, and 5 times 30 s
    // is 150 s.
    for (const double answersAfter : {149.0, 151.0}) {
        SCOPED_TRACE(answersAfter);
        p.recognizer->setFileResponder([&](const auto&) { return text("the whole minute", answersAfter); });
        // The default of 120 s would stop the clock before either answer or the timeout, leaving
        // no outcome at all.
        auto outcome = run([&](auto done) { files->transcribeRecordedFile(url, done); }, 200);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->ok(), answersAfter < 150) << outcome->errorDescription();
    }
    EXPECT_TRUE(p.log->contains("[ERROR] File transcription timed out after 150.0s"));
}

// One failed piece gives up the sliced attempt at once: the pieces after chunk_1 are not
// requested, and the recording is sent whole. The caller sees a success, and the failure shows
// only in the log.
TEST_F(FileTranscriptionTest, AFailedChunkFallsBackToTheWholeFile) {
    const auto url = makeRecording(p.paths->temporary(), 30);
    p.recognizer->setFileResponder([&](const platform::SpeechURLRecognitionRequest& request) {
        // The whole recording is recognized by its path; its first sample is 0, just like that of
        // the first piece, so the start second could not tell them apart.
        if (request.url == url) return text("the whole file");
        if (pieceOf(request.url).startSecond == 4)
            return ScriptedSpeechRecognizer::FileResponse{std::nullopt, SpeechRecognitionError{"kAFAssistantErrorDomain", 1110, "No speech detected"}, {}};
        return text("piece text here");
    });
    auto outcome = run([&](auto done) { files->transcribeRecordedFile(url, done); });
    ASSERT_TRUE(outcome && outcome->ok());
    EXPECT_EQ(outcome->value(), "the whole file");
    EXPECT_EQ(p.recognizer->fileTasks().size(), 3u);  // prefix, chunk_1, whole file
    EXPECT_TRUE(slicesLeft().empty());
    EXPECT_TRUE(p.log->contains("[ERROR] Reliable chunk transcription failed for segment [chunk_1]: No speech detected"));
    EXPECT_TRUE(p.log->contains("[WARNING] Falling back to single-pass file transcription because a chunk failed"));
    EXPECT_TRUE(p.log->contains("[ERROR] File transcription error: Error Domain=kAFAssistantErrorDomain Code=1110"));
}

// A blank answer is not a failed piece: both pieces are requested, and only their joined text,
// which is nothing but whitespace, triggers the third request for the whole file.
TEST_F(FileTranscriptionTest, EmptyPiecesFallBackToTheWholeFile) {
    const auto url = makeRecording(p.paths->temporary(), 12);
    p.recognizer->setFileResponder([&](const platform::SpeechURLRecognitionRequest& request) {
        return text(request.url == url ? "whole" : " \n");
    });
    auto outcome = run([&](auto done) { files->transcribeRecordedFile(url, done); });
    ASSERT_TRUE(outcome && outcome->ok());
    EXPECT_EQ(outcome->value(), "whole");
    EXPECT_EQ(p.recognizer->fileTasks().size(), 3u);
    EXPECT_TRUE(p.log->contains(
        "[WARNING] Reliable chunked transcription assembled empty text, falling back to single-pass file transcription"));
}

// Steps the clock by hand instead of using run, because the moment of completion matters: nothing
// at 0.24 s, a timeout by 0.26 s.
TEST_F(FileTranscriptionTest, ATimeoutOfZeroStillWaitsAQuarterSecondAndCompletesOnce) {
    const auto url = makeRecording(p.paths->temporary(), 3);
    p.recognizer->setFileResponder([&](const auto&) {
        return ScriptedSpeechRecognizer::FileResponse{std::nullopt,
                                                      SpeechRecognitionError{"kAFAssistantErrorDomain", 1101, "late"},
                                                      platform::Duration(1.0)};
    });
    std::optional<TranscriptionOutcome> outcome;
    int completions = 0;
    files->transcribeRecordedFileWithDeadline(url, 0, [&](TranscriptionOutcome o) {
        ++completions;
        outcome = std::move(o);
    });
    // The task can be reached only after the call has started it. From here its error, due at 1.0
    // s, arrives even though the timeout has cancelled it.
    p.recognizer->fileTasks().back()->setDeliversAfterCancel(true);  // the error still arrives later
    p.loop->advance(platform::Duration(0.24));
    EXPECT_FALSE(outcome);
    p.loop->advance(platform::Duration(0.02));
    ASSERT_TRUE(outcome);
    EXPECT_THROW(outcome->value(), TranscriptionError);
    EXPECT_EQ(outcome->errorDescription(), "Transcription failed");
    EXPECT_TRUE(p.recognizer->fileTasks().back()->isCancelled());
    // The log shows one decimal, so the quarter second appears as 0.2.
    EXPECT_TRUE(p.log->contains("[ERROR] File transcription timed out after 0.2s"));
    // Passes the 1.0 s mark of the late error, which must neither complete the call again nor be
    // logged.
    p.loop->advance(platform::Duration(5));
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(p.log->contains("File transcription error"));
}

// Every answer takes 1.0 s, well within 2.5 s if each piece had that limit to itself; the run
// fails only because the time already spent counts against the later pieces.
TEST_F(FileTranscriptionTest, PiecesShareOneDeadline) {
    const auto url = makeRecording(p.paths->temporary(), 30);
    p.recognizer->setFileResponder([&](const auto&) { return text("slow piece", 1.0); });
    auto outcome = run([&](auto done) { files->transcribeRecordedFileWithDeadline(url, 2.5, done); });
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->ok());
    EXPECT_EQ(outcome->errorDescription(), "Transcription failed");
    // prefix and chunk_1 answer in time; chunk_2 has half a second left and times out; the
    // fallback finds the deadline passed and starts nothing.
    EXPECT_EQ(p.recognizer->fileTasks().size(), 3u);
    EXPECT_TRUE(p.log->contains("[ERROR] File transcription timed out after 0.5s"));
    EXPECT_TRUE(slicesLeft().empty());
}

TEST_F(FileTranscriptionTest, EnglishVariantsInOrderWithinTheBudget) {
    const auto url = makeRecording(p.paths->temporary(), 2);
    std::optional<std::pair<std::string, std::string>> result;
    // Clears the previous result first, so the loop waits for the new one. It allows 400 steps of
    // 0.05 s, 20 s in all, twice the largest budget used here.
    auto across = [&](double budget) {
        result.reset();
        files->transcribeAcrossEnglishLocales(url, budget, [&](std::string t, std::string l) { result.emplace(t, l); });
        for (int i = 0; i < 400 && !result; ++i) p.loop->advance(platform::Duration(0.05));
    };

    across(0.2);  // no time at all: nothing is started
    EXPECT_EQ(result, (std::pair<std::string, std::string>{"", "en-US"}));
    EXPECT_TRUE(p.recognizer->fileTasks().empty());
    EXPECT_TRUE(p.log->contains("[INFO] Starting bounded multi-locale file transcription with 5 English variants "
                                "(budget: 0.2s)"));
    EXPECT_TRUE(p.log->contains("[WARNING] Bounded multi-locale transcription exhausted latency budget"));

    // Each distinct recognizer decodes once: en-IN, en-AU and en-CA have no model of their own and
    // would run en-US's again.
    p.recognizer->setSupportedLocales({"en-US", "en-GB"});
    int calls = 0;
    // The first decode, en-US, yields only blanks, which counts as no result, so the search goes
    // on to en-GB.
    p.recognizer->setFileResponder([&](const auto&) { return text(++calls == 1 ? "  " : "found it"); });
    across(10);
    EXPECT_EQ(result, (std::pair<std::string, std::string>{"found it", "en-GB"}));
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(p.log->contains("[INFO] Skipping en-IN: its recognizer (en-US) already ran"));
    // The text is a private value: the system log shows a placeholder.
    EXPECT_TRUE(p.log->contains("[INFO] Bounded multi-locale transcription succeeded with locale: en-GB → <private>"));

    // The counter runs across calls, so it restarts here to count this search alone.
    calls = 0;
    p.recognizer->setFileResponder([&](const auto&) {
        ++calls;
        return ScriptedSpeechRecognizer::FileResponse{std::nullopt, SpeechRecognitionError{"d", 1, "broken"}, {}};
    });
    across(10);
    // When no variant succeeds the caller gets empty text with en-US, the same pair as when the
    // budget allowed no attempt.
    EXPECT_EQ(result, (std::pair<std::string, std::string>{"", "en-US"}));
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(p.log->contains("[WARNING] Bounded multi-locale transcription failed for en-GB: broken"));
    EXPECT_TRUE(p.log->contains("[WARNING] All bounded English locale variants failed, returning empty"));
}

// Each condition is restored before the next run, so every refusal has a single cause. None of the
// three runs may reach the recognizer, which the final check covers together.
TEST_F(FileTranscriptionTest, RefusalsAndBadFiles) {
    const auto url = makeRecording(p.paths->temporary(), 2);
    p.permissions->speech = platform::PermissionStatus::Denied;
    auto outcome = run([&](auto done) { files->transcribeRecordedFile(url, done); });
    EXPECT_EQ(outcome->errorDescription(), "Speech recognition is not authorized");
    p.permissions->speech = platform::PermissionStatus::Authorized;

    p.recognizer->setAvailable(false);
    outcome = run([&](auto done) { files->transcribeRecordedFile(url, done); });
    EXPECT_EQ(outcome->errorDescription(), "Speech recognizer is not available");
    p.recognizer->setAvailable(true);

    outcome = run([&](auto done) { files->transcribeRecordedFile(p.paths->temporary() / "missing.caf", done); });
    // The audio error reaches the caller with its own type instead of being turned into a
    // TranscriptionError.
    EXPECT_THROW(outcome->value(), platform::AudioPlatformError);
    EXPECT_TRUE(p.recognizer->fileTasks().empty());
}

// A slice is read after it is written: a sweep by any Vantrel of the user in between must leave it.
TEST_F(FileTranscriptionTest, ASliceIsHeldFromItsCreationUntilLetGo) {
    const auto url = makeRecording(p.paths->temporary(), 10);
    platform::FileHold hold;
    const auto slice = files->writeAudioSlice(url, 0.0, 2.0, &hold);
    EXPECT_TRUE(hold.held());
    EXPECT_FALSE(platform::removeUnlessHeld(slice));
    // Assigning an empty hold releases the old one, and the same removal that was refused above
    // now succeeds.
    hold = platform::FileHold();
    EXPECT_TRUE(platform::removeUnlessHeld(slice));
}

// Covers the edges of a cut in a 10 s file: a start at the very end has no audio and throws, while
// a start before 0 or an end past the file is clipped.
TEST_F(FileTranscriptionTest, SlicesBeyondTheFileOrHalfWrittenLeaveNothing) {
    const auto url = makeRecording(p.paths->temporary(), 10);
    try {
        files->writeAudioSlice(url, 10.0, 2.0);
        ADD_FAILURE();
    } catch (const TranscriptionError& e) {
        EXPECT_EQ(e.code(), TranscriptionError::Code::transcriptionFailed);
    }
    // Only the start moves; the length stays 2 s rather than shrinking to the 1 s that lies after
    // 0.
    const auto clipped = files->writeAudioSlice(url, -1.0, 2.0);  // a negative start reads from 0
    EXPECT_EQ(pieceOf(clipped).startSecond, 0);
    EXPECT_DOUBLE_EQ(pieceOf(clipped).seconds, 2.0);
    const auto tail = files->writeAudioSlice(url, 9.0, 5.0);  // ends with the file
    EXPECT_DOUBLE_EQ(pieceOf(tail).seconds, 1.0);
    // These two slices are the caller's to remove, and they have to go before the folder is
    // checked for leftovers.
    FileTranscription::removeAudioSlice(clipped);
    FileTranscription::removeAudioSlice(tail);

    p.audio->setWriteError("No space left on device");
    EXPECT_THROW(files->writeAudioSlice(url, 0, 5), platform::AudioPlatformError);
    EXPECT_TRUE(slicesLeft().empty());
    p.audio->setWriteError(std::nullopt);

    // The whole run fails with the slice error; no fallback, no slice left behind.
    p.audio->setWriteError("No space left on device");
    // The recording is written by a static function, not through p.audio, so it can be created
    // while the write error is set.
    const auto longer = makeRecording(p.paths->temporary(), 20, "recording_LONG.caf");
    auto outcome = run([&](auto done) { files->transcribeRecordedFile(longer, done); });
    EXPECT_EQ(outcome->errorDescription(), "No space left on device");
    // Unlike a failed recognition, a slice that cannot be written ends the run before any request
    // is made.
    EXPECT_TRUE(p.recognizer->fileTasks().empty());
    EXPECT_TRUE(slicesLeft().empty());
}

// File requests use the same service as live streaming, so a run in the middle of a session must
// leave its state alone and send no file text to the streaming callbacks.
TEST_F(FileTranscriptionTest, RunsBesideStreamingWithoutTouchingIt) {
    std::vector<std::string> partials, finals;
    service->setOnPartialResult([&](const std::string& t) { partials.push_back(t); });
    service->setOnFinalResult([&](const std::string& t) { finals.push_back(t); });
    service->prepareSession(true);
    service->startStreaming(true);
    // Taken after streaming has started, so any difference at the end comes from the file
    // transcription.
    const auto before = service->streamingDiagnostics();

    const auto url = makeRecording(p.paths->temporary(), 12);
    p.recognizer->setFileResponder([&](const auto&) { return text("file words"); });
    auto outcome = run([&](auto done) { files->transcribeRecordedFile(url, done); });
    ASSERT_TRUE(outcome && outcome->ok());
    EXPECT_TRUE(service->isStreaming());
    EXPECT_EQ(service->streamingDiagnostics(), before);
    EXPECT_TRUE(partials.empty());
    EXPECT_TRUE(finals.empty());
}

}  // namespace
