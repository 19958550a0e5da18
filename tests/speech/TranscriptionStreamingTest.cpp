/*
 * Drives the streaming transcription service against an in-memory recognizer, clock and logs, so
 * that minutes of dictation run without real audio or waiting. Tests built on the fixture reset,
 * prepare and start a session, feed numbered buffers while moving time on, end or cancel it, and
 * then run the loop so that pending results arrive. What the service did is read from the callback
 * vectors, the recognition tasks it opened, its diagnostics and its logs. The main concern is the
 * join between segments: a long dictation is cut into several requests, the new one replays a
 * little audio from the old, and the texts must still come out as one final without loss,
 * repetition or reordering.
 */
#include "speech/TranscriptionService.h"

#include "SpeechTestPlatform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace vantrel;
using platform::AudioBufferRef;
using platform::SpeechRecognitionError;
using platform::memory::MemoryAudioEngine;
using ::testing::ElementsAre;

namespace {

constexpr double kRate = 16000;
constexpr std::uint32_t kFrames = 1024;
// One buffer is the unit of time in these tests, so limits are met at multiples of 64 ms. A 20 s
// limit is first passed by buffer 313, which is appended at 313 * 0.064 = 20.032 s.
constexpr double kBufferSeconds = kFrames / kRate;  // 0.064 s

// A buffer whose samples carry its number, so tests can tell buffers apart.
AudioBufferRef numbered(int n) { return MemoryAudioEngine::buffer(std::vector<float>(kFrames, static_cast<float>(n)), kRate); }
// The number is the value of the first sample. A float holds whole numbers exactly up to 2^24,
// well above the largest number used here, about 112,000. A buffer of silence would read as 0.
int numberOf(const AudioBufferRef& b) { return static_cast<int>(std::lround(b->channels[0][0])); }

// Holds one service and the record of what it reported. Starting another session within a test
// clears neither the vectors nor the buffer counter, so a test that needs a clean start resets
// them itself.
class StreamingTest : public ::testing::Test {
protected:
    void SetUp() override {
        RecognitionSources sources;
        // The settings are read through the fixture at the time of the call, so a test can change
        // them between sessions without rebuilding the service.
        sources.settings = [this] { return settings; };
        sources.frontmostAppName = [] { return std::optional<std::string>("Mail"); };
        sources.recentTerms = [] { return std::vector<std::string>{"Zovi Ridi"}; };
        // Answers with a word for a limit of 50 and with nothing for another, so the expected hint
        // list also checks the limit the service asks for.
        sources.contextualVocabulary = [](int limit) {
            return limit == 50 ? std::vector<std::string>{"Tamrin"} : std::vector<std::string>{};
        };
        // The recognizer the segment breaks were made for: it hears 20 s at most in one request.
        p.recognizer->setLongestWholeUtterance(TranscriptionService::maxSegmentDuration);
        service = std::make_shared<TranscriptionService>(sources);
        // A test that installs its own partial handler replaces this one, and must then fill the
        // vector itself if it wants to inspect it.
        service->setOnPartialResult([this](const std::string& t) { partials.push_back(t); });
        service->setOnFinalResult([this](const std::string& t) { finals.push_back(t); });
        service->setOnStreamingError([this](const SpeechRecognitionError& e) { errors.push_back(e); });
    }

    // Buffer numbering goes on from the previous session, which lets a test tell the audio of two
    // sessions apart.
    void begin() {
        service->resetStreamingState();
        service->prepareSession(true);
        service->startStreaming(true);
    }
    // Feeds `seconds` of audio at the capture's pace, running the loop between buffers.
    void speak(double seconds) {
        // Rounds up to whole buffers: 1.0 s is 15.625 buffers, so 16 are fed. The small
        // subtraction keeps an exact multiple from gaining a buffer through rounding error, so
        // 0.064 s stays one.
        const int count = static_cast<int>(std::ceil(seconds / kBufferSeconds - 1e-9));
        for (int i = 0; i < count; ++i) {
            // Appending comes before the time step, so buffer n of a first session arrives at n *
            // 64 ms. The break times and queue counts expected below rest on this order.
            service->appendAudioBuffer(numbered(next++));
            p.loop->advance(platform::Duration(kBufferSeconds));
        }
    }
    // Returns the numbers of the captured buffers in a request, in the order they were fed. The
    // format and length filter leaves out the 4000-frame trailing silence, which would otherwise
    // read as a 0 at the end and fail the order checks.
    std::vector<int> numbersIn(const std::shared_ptr<platform::memory::ScriptedRecognitionTask>& task) {
        bool ended = false;
        std::vector<int> out;
        for (const auto& b : task->bufferRequest()->take(ended))
            if (b->format.sampleRate == kRate && b->frameLength == kFrames) out.push_back(numberOf(b));
        return out;
    }

    // Declared first, so it is built before the service and destroyed after it; the service
    // created in SetUp works against this platform.
    speechtest::SpeechTestPlatform p;
    RecognitionSettings settings;
    std::shared_ptr<TranscriptionService> service;
    std::vector<std::string> partials, finals;
    std::vector<SpeechRecognitionError> errors;
    int next = 0;
};

// Each case breaks one precondition and expects the matching error code, with the service left not
// streaming. A permission not yet asked for counts the same as one denied.
TEST_F(StreamingTest, RefusesToStartWithoutRecognizerOrAuthorization) {
    struct Case {
        std::function<void()> arrange;
        TranscriptionError::Code expected;
    };
    const Case cases[] = {
        {[&] { p.recognizer->setAvailable(false); }, TranscriptionError::Code::recognizerNotAvailable},
        {[&] { p.recognizer->setSupportedLocales({}); }, TranscriptionError::Code::recognizerNotAvailable},
        {[&] { p.permissions->speech = platform::PermissionStatus::Denied; }, TranscriptionError::Code::notAuthorized},
        {[&] { p.permissions->speech = platform::PermissionStatus::NotDetermined; }, TranscriptionError::Code::notAuthorized},
    };
    for (const auto& c : cases) {
        // Everything is restored to working order first, so a case fails for its own reason and
        // not for one left by the case before.
        p.recognizer->setAvailable(true);
        p.recognizer->setSupportedLocales({"en-US"});
        p.permissions->speech = platform::PermissionStatus::Authorized;
        c.arrange();
        // Built after the case is arranged, because the service already picks its recognizer and
        // locale when it is constructed.
        auto fresh = std::make_shared<TranscriptionService>();
        try {
            fresh->startStreaming(true);
            // Reached only if the start did not throw; without it a start that wrongly succeeds
            // would skip the check of the code.
            ADD_FAILURE() << "no error";
        } catch (const TranscriptionError& e) {
            EXPECT_EQ(e.code(), c.expected);
        }
        EXPECT_FALSE(fresh->isStreaming());
    }
    EXPECT_STREQ(TranscriptionError(TranscriptionError::Code::notAuthorized).what(),
                 "Speech recognition is not authorized");
}

TEST_F(StreamingTest, PartialsGrowThenOneFinalWithHintsOnTheRequest) {
    // The transcript must be queued before the session starts, so that it is there for the request
    // the session opens. The 16 buffers fed below are enough for all four words to come as
    // partials at a spacing of 3.
    p.recognizer->queueTranscripts({"please call Zovi tomorrow"}, 3);
    begin();
    speak(1.0);
    service->endStreamingAudio();
    // The final is delivered through the loop, so the results are checked after it has run dry.
    p.loop->runUntilIdle();

    EXPECT_THAT(partials, ElementsAre("please", "please call", "please call Zovi", "please call Zovi tomorrow"));
    EXPECT_THAT(finals, ElementsAre("please call Zovi tomorrow"));
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(service->isStreaming());

    auto task = p.recognizer->lastBufferTask();
    const auto& options = task->options();
    EXPECT_TRUE(options.shouldReportPartialResults);
    EXPECT_TRUE(options.requiresOnDeviceRecognition);
    EXPECT_EQ(options.taskHint, "dictation");
    // Mail, Tamrin and Zovi Ridi come from the fixture's sources; the other words are not supplied
    // by its lambdas. The list is in byte order, capitals before small letters, so a new hint must
    // be placed accordingly.
    EXPECT_THAT(options.contextualStrings, ElementsAre("Mail", "SaaS", "Tamrin", "Vantrel", "Zovi Ridi", "developers",
                                                       "founders", "operators"));
    // 250 ms of silence went in before the end.
    bool ended = false;
    const auto buffers = task->bufferRequest()->take(ended);
    EXPECT_TRUE(ended);
    // A quarter of a second at 16 kHz is 0.25 * 16000 = 4000 frames.
    EXPECT_EQ(buffers.back()->frameLength, 4000u);
    EXPECT_EQ(buffers.back()->channels[0], std::vector<float>(4000, 0.0f));

    // These lines are looked up in the file log, which keeps the spoken words. The other log gets
    // a placeholder in their place, so a check on transcript text must use the file log.
    for (const char* line : {"[INFO] Streaming transcription started (on-device, continuous: true)",
                             "[INFO] 🎯 First partial result received: \"please\"",
                             "[INFO] Appended 250ms trailing silence before endAudio()",
                             "[INFO] Streaming transcription endAudio() signaled (continuous: true)",
                             "[INFO] Segment accumulated: \"please call Zovi tomorrow\" (total segments: 1)",
                             "[INFO] Streaming FINAL result (all segments): \"please call Zovi tomorrow\""})
        EXPECT_TRUE(p.fileLogContains(line)) << line;
    EXPECT_TRUE(p.log->contains("[INFO] Streaming FINAL result (all segments): <private>"));
    // Guards the privacy rule: a message that writes dictated words to this log in the clear fails
    // here.
    EXPECT_FALSE(p.log->contains("Zovi tomorrow"));
    EXPECT_EQ(service->streamingDiagnostics(),
              (RecognitionDiagnostics{true, 0, 4, false, 1, 1, 0}));  // started before any warm-up
}

// Walks through the warm-up states: no permission opens no recognition, a request in flight does
// not yet count as warm, and one report is enough to make later calls do nothing.
TEST_F(StreamingTest, WarmUpIsReportedOnceByTheTinyRecognition) {
    p.permissions->speech = platform::PermissionStatus::Denied;
    service->preWarm();
    EXPECT_TRUE(p.recognizer->tasks().empty());
    p.permissions->speech = platform::PermissionStatus::Authorized;

    service->preWarm();
    // Being warm is what stops a further warm-up, not having asked for one, so this call still
    // opens its own request.
    service->preWarm();  // before the first report: a second tiny recognition
    ASSERT_EQ(p.recognizer->bufferTasks().size(), 2u);
    auto task = p.recognizer->bufferTasks().front();
    bool ended = false;
    const auto buffers = task->bufferRequest()->take(ended);
    ASSERT_EQ(buffers.size(), 1u);
    EXPECT_TRUE(ended);
    EXPECT_EQ(buffers[0]->format, (platform::AudioFormat{16000, 1}));
    // 1600 frames at 16 kHz are 0.1 s of audio, and the request is already ended, so the
    // recognizer can answer without waiting for more.
    EXPECT_EQ(buffers[0]->frameLength, 1600u);
    EXPECT_TRUE(p.log->contains("[INFO] Pre-warming speech recognizer model..."));
    EXPECT_FALSE(service->isWarmedUp());

    // An empty final is enough: the answer itself shows that the model is loaded, whatever its
    // text. The second request stays unanswered and changes nothing.
    task->sendFinal("");
    p.loop->runUntilIdle();
    EXPECT_TRUE(service->isWarmedUp());
    EXPECT_TRUE(p.log->contains("[INFO] 🔥 Speech recognizer pre-warmed (model loaded and ready)"));
    service->preWarm();
    EXPECT_EQ(p.recognizer->bufferTasks().size(), 2u);

    p.recognizer->queueTranscripts({"hello"}, 1);
    begin();
    // The same flag is true when a session starts with no warm-up reported, as in the test before.
    EXPECT_FALSE(service->streamingDiagnostics().sessionStartedBeforeWarmUp);
    EXPECT_FALSE(p.log->contains("started before speech recognizer warm-up"));
}

// A model the recognizer cannot load (damaged on disk) is said in the launch's log, and the
// recognizer is not called warm.
TEST_F(StreamingTest, APreWarmThatCannotLoadTheModelIsSaidNotCalledWarm) {
    service->preWarm();
    ASSERT_EQ(p.recognizer->bufferTasks().size(), 1u);
    // The task is answered by hand with an error, and the log is then expected to carry the
    // error's own message as the reason.
    p.recognizer->bufferTasks().front()->sendError({"org.vantrel.pocketsphinx", 1, "Cannot load the speech model (mdef: cut short)"});
    p.loop->runUntilIdle();
    EXPECT_FALSE(service->isWarmedUp());
    EXPECT_TRUE(p.log->contains(
        "[ERROR] Speech recognizer could not be pre-warmed: Cannot load the speech model (mdef: cut short)"));
    EXPECT_FALSE(p.log->contains("pre-warmed (model loaded and ready)"));
}

// With a 20 s limit, 50 s of speech is broken twice and needs three requests. The second
// transcript opens with the last four words of the first, "delta echo foxtrot golf", as a
// recognizer would that hears the replayed audio again; those words must appear once in the final.
TEST_F(StreamingTest, FiftySecondsMakeThreeSegmentsStitchedIntoOneFinal) {
    p.recognizer->queueTranscripts({"alpha bravo charlie delta echo foxtrot golf",
                                    "delta echo foxtrot golf hotel india juliet kilo lima mike",
                                    "november oscar papa"},
                                   1);
    begin();
    speak(50.0);
    service->endStreamingAudio();
    p.loop->runUntilIdle();

    ASSERT_EQ(p.recognizer->bufferTasks().size(), 3u);
    EXPECT_THAT(finals, ElementsAre("alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima mike "
                                    "november oscar papa"));
    const auto d = service->streamingDiagnostics();
    EXPECT_EQ(d.forcedSegmentBreakCount, 2);
    EXPECT_EQ(d.finalizedSegmentCount, 3);
    // Counted on the first segment alone: alpha to golf is seven words, enough not to raise the
    // suspicion of a lost beginning.
    EXPECT_EQ(d.firstSegmentWordCount, 7);
    EXPECT_FALSE(d.suspectsInitialSegmentLoss);
    EXPECT_TRUE(p.log->contains("[INFO] 🔄 Forced segment break at 20.0s to prevent initial content loss"));
    EXPECT_TRUE(p.log->contains("[INFO] First forced segment completed with 7 words before restart"));
    // The logged texts are cut at 40 characters, which is why the first ends in "juli". The second
    // has 33 and is shown whole.
    EXPECT_TRUE(p.fileLogContains(
        "[INFO] Segment accumulated (overlap removed): \"delta echo foxtrot golf hotel india juli\" → "
        "\"hotel india juliet kilo lima mike\" (total segments: 2)"));
    EXPECT_TRUE(p.fileLogContains("[INFO] Auto-restarting recognition (continuous mode), accumulated: \"alpha bravo"));

    // Each new segment starts with the second of audio before its break, then goes on in order.
    const auto tasks = p.recognizer->bufferTasks();
    const auto first = numbersIn(tasks[0]);
    const auto second = numbersIn(tasks[1]);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(first.front(), 0);
    // Counts the buffers both segments heard. If the first ended with 313 and the second began
    // with 298, that is 313 - 298 + 1 = 16.
    const int replayed = first.back() - second.front() + 1;
    // At least a full second must be replayed: 15 buffers would be 0.96 s, 16 are 1.024 s. The
    // upper bound of 48, about 3 s, keeps the replay from growing without notice.
    EXPECT_GE(replayed * kBufferSeconds, 1.0);
    EXPECT_LE(replayed, 48);
    EXPECT_TRUE(std::is_sorted(second.begin(), second.end()));
    // Nothing is queued here because the loop runs after each buffer, so the restart is complete
    // before the next one is appended.
    EXPECT_TRUE(p.log->contains("[INFO] Fed " + std::to_string(replayed) + " buffers to new recognition segment (" +
                                std::to_string(replayed) + " overlap + 0 queued)"));
    // The partial at the restart is the stitched text so far.
    EXPECT_NE(std::find(partials.begin(), partials.end(), "alpha bravo charlie delta echo foxtrot golf"), partials.end());
}

// A first forced segment of 20 s that yields two words hints that its beginning was lost. The
// suspicion is reported in the diagnostics and the log, while the text is still stitched and
// delivered.
TEST_F(StreamingTest, ShortFirstForcedSegmentRaisesTheLossSuspicion) {
    // The large spacing keeps partials from arriving within the 329 buffers fed, so the warning is
    // expected to say sawPartial=false.
    p.recognizer->queueTranscripts({"hi there", "and then the rest of it"}, 1000);
    begin();
    speak(21.0);
    service->endStreamingAudio();
    p.loop->runUntilIdle();
    const auto d = service->streamingDiagnostics();
    EXPECT_TRUE(d.suspectsInitialSegmentLoss);
    EXPECT_EQ(d.firstSegmentWordCount, 2);
    EXPECT_EQ(d.veryShortSegmentCount, 1);
    // The two counts overlap: the two-word segment is both short and very short, while the
    // six-word one is only short.
    EXPECT_EQ(d.shortSegmentCount, 2);
    EXPECT_TRUE(p.log->contains("[WARNING] First forced segment looked suspiciously short (words=2, sawPartial=false) — "
                                "initial sentence loss suspected"));
    EXPECT_THAT(finals, ElementsAre("hi there and then the rest of it"));
}

// The second text equals the last four words of the first, so nothing is left after the overlap is
// removed. Such a segment adds no text and is not counted as finalized either.
TEST_F(StreamingTest, AFullyRepeatedShortSegmentIsSkipped) {
    p.recognizer->queueTranscripts({"we will ship it on friday", "ship it on friday"}, 1);
    begin();
    speak(21.0);
    service->endStreamingAudio();
    p.loop->runUntilIdle();
    EXPECT_THAT(finals, ElementsAre("we will ship it on friday"));
    EXPECT_EQ(service->streamingDiagnostics().finalizedSegmentCount, 1);
    EXPECT_TRUE(p.fileLogContains("[INFO] Segment fully overlapped with previous, skipped: \"ship it on friday\""));
}

// Covers the gap in which the old request has ended and the next is not open yet. Ending the
// dictation there must still send the queued audio to a last request, or the final words would be
// lost.
TEST_F(StreamingTest, ReleaseBetweenSegmentsDrainsTheQueuedAudio) {
    begin();
    // No transcript is queued, so the test decides when the first segment answers. Of the 315
    // buffers, number 313 triggers the break and number 314 is the first to wait in the queue.
    speak(20.1);  // the break buffer ended segment 1; its final has not come yet
    auto first = p.recognizer->lastBufferTask();
    ASSERT_TRUE(first->bufferRequest()->isEnded());
    speak(0.5);  // queued for the next segment
    p.recognizer->queueTranscripts({"second part"}, 1);
    // The restart reports the accumulated text as a partial, and this handler uses that moment to
    // end the dictation from inside the callback. The service must therefore bear being called
    // again while it reports.
    service->setOnPartialResult([&](const std::string& t) {
        partials.push_back(t);
        if (t == "first part") service->endStreamingAudio();  // the key goes up while the restart is pending
    });
    first->sendFinal("first part");
    p.loop->runUntilIdle();

    EXPECT_TRUE(p.log->contains("[INFO] No active streaming request to end, stop flag set"));
    EXPECT_TRUE(p.log->contains("[INFO] Appended 250ms trailing silence to final queued segment"));
    // One buffer left over from the 20.1 s and eight from the 0.5 s make nine. The silence
    // appended at the end is not in this count.
    EXPECT_TRUE(p.log->contains("[INFO] Draining 9 queued buffers into final recognition segment"));
    auto last = p.recognizer->lastBufferTask();
    ASSERT_NE(last, first);
    EXPECT_TRUE(last->bufferRequest()->isEnded());
    EXPECT_THAT(finals, ElementsAre("first part second part"));
}

TEST_F(StreamingTest, ReleaseBetweenSegmentsWithNothingQueuedReportsTheAccumulatedText) {
    begin();
    // This feeds 314 buffers, numbers 0 to 313, so the last is the one that triggers the break and
    // the queue stays empty.
    speak(20.04);  // the break buffer is the last one
    auto first = p.recognizer->lastBufferTask();
    ASSERT_TRUE(first->bufferRequest()->isEnded());
    service->setOnPartialResult([&](const std::string& t) {
        if (t == "first part") service->endStreamingAudio();
    });
    first->sendFinal("first part");
    p.loop->runUntilIdle();
    EXPECT_THAT(finals, ElementsAre("first part"));
    // With no audio waiting, no second request is opened; the accumulated text becomes the final
    // directly.
    EXPECT_EQ(p.recognizer->bufferTasks().size(), 1u);
}

// A cancelled session reports no partial, final or error. Results must be matched to the session
// they belong to, because a task can still deliver after it was cancelled and after another
// session has begun.
TEST_F(StreamingTest, CancelEndsWithoutCallbacksAndALateResultNeverReachesTheNextSession) {
    begin();
    speak(0.5);
    auto old = p.recognizer->lastBufferTask();
    old->setDeliversAfterCancel(true);  // results already in flight when the task is cancelled
    service->cancelStreaming();
    old->sendPartial("stale partial");
    old->sendFinal("stale final");
    p.loop->runUntilIdle();
    EXPECT_TRUE(old->isCancelled());
    EXPECT_TRUE(partials.empty());
    EXPECT_TRUE(finals.empty());
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(p.log->contains("[INFO] Streaming transcription cancelled"));
    EXPECT_TRUE(p.log->contains("[INFO] Streaming transcription cancelled (expected)"));

    // The next dictation, with the previous task still sending.
    p.recognizer->queueTranscripts({"fresh words"}, 1);
    begin();
    old->sendFinal("stale again");
    old->sendError({"kAFAssistantErrorDomain", 1101, "late failure"});
    // Feeding and running the loop gives the stale final and error their chance to do harm before
    // the state is checked.
    speak(0.3);
    p.loop->runUntilIdle();
    EXPECT_TRUE(service->isStreaming());  // the late error did not close the new segment
    service->endStreamingAudio();
    p.loop->runUntilIdle();
    EXPECT_THAT(finals, ElementsAre("fresh words"));
    EXPECT_TRUE(errors.empty());
}

// The error's domain and code decide: the first error is only logged as a warning and leaves the
// request open, the second closes the session and is passed to the error callback once.
TEST_F(StreamingTest, RecoverableErrorKeepsTheSegmentOtherErrorsEndIt) {
    begin();
    auto task = p.recognizer->lastBufferTask();
    task->sendError({"kLSRErrorDomain", 301, "recoverable"});
    p.loop->runUntilIdle();
    EXPECT_TRUE(service->isStreaming());
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(p.log->contains("[WARNING] Streaming transcription recoverable error, continuing: "));

    task->sendError({"kAFAssistantErrorDomain", 1101, "Service failure"});
    p.loop->runUntilIdle();
    EXPECT_FALSE(service->isStreaming());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, 1101);
    EXPECT_TRUE(p.log->contains("[ERROR] Streaming transcription error: Error Domain=kAFAssistantErrorDomain Code=1101"));
    // Ending after a fatal error must not produce a final, not even an empty one.
    service->endStreamingAudio();
    p.loop->runUntilIdle();
    EXPECT_TRUE(finals.empty());  // the session's own timeout takes over
}

// The second start neither throws nor opens another request; the running one stays in place and a
// warning is logged.
TEST_F(StreamingTest, SecondStartWhileStreamingLeavesTheSegmentAlone) {
    begin();
    service->startStreaming(true);
    EXPECT_EQ(p.recognizer->bufferTasks().size(), 1u);
    EXPECT_TRUE(p.log->contains("[WARNING] Streaming transcription already in progress"));
}

TEST_F(StreamingTest, AFullQueueDropsTheNewestBuffers) {
    begin();
    speak(20.04);  // break pending from here on: every buffer queues
    // Marks where the log stands, so that only warnings caused by the buffers below are counted.
    const auto before = p.log->lines().size();
    // The loop is not run in between, so no restart can empty the queue. It starts empty, takes
    // 12000 buffers, and refuses the remaining three with one warning each.
    for (std::size_t i = 0; i < TranscriptionService::audioBufferQueueCapacity + 3; ++i)
        service->appendAudioBuffer(numbered(100000 + static_cast<int>(i)));
    int warnings = 0;
    const auto lines = p.log->lines();
    for (std::size_t i = before; i < lines.size(); ++i)
        if (lines[i].line.find("[WARNING] Audio buffer queue full (12000 buffers), dropping buffer") != std::string::npos)
            ++warnings;
    EXPECT_EQ(warnings, 3);
}

// Passing the limit makes a break due, but while speech is active it is put off so that no word is
// cut. The wait has a limit of its own, tested in the second half.
TEST_F(StreamingTest, SegmentPastTwentySecondsWaitsForAPause) {
    begin();
    auto first = p.recognizer->lastBufferTask();
    first->bufferRequest()->setSpeechActive(true);
    // The last of these 344 buffers arrives at 343 * 0.064 = 21.952 s. The one fed after the pause
    // arrives at 22.016 s and makes the cut, logged as 22.0s.
    speak(22.0);
    EXPECT_FALSE(first->bufferRequest()->isEnded());  // mid-utterance: no cut yet
    first->bufferRequest()->setSpeechActive(false);
    speak(0.064);
    EXPECT_TRUE(first->bufferRequest()->isEnded());
    EXPECT_TRUE(p.log->contains("[INFO] 🔄 Forced segment break at 22.0s"));

    // Speech that never pauses is cut after the longest wait.
    p.recognizer->queueTranscripts({"x"}, 1000);
    first->sendFinal("first");
    p.loop->runUntilIdle();
    auto second = p.recognizer->lastBufferTask();
    ASSERT_NE(second, first);
    second->bufferRequest()->setSpeechActive(true);
    // The extra 0.1 s is longer than one buffer, so a buffer surely arrives after the longest wait
    // has run out.
    speak(TranscriptionService::maxSegmentDuration + TranscriptionService::maxPauseWaitDuration + 0.1);
    EXPECT_TRUE(second->bufferRequest()->isEnded());
}

// The recognizer is replaced at the start of a session when the language setting has changed, and
// kept when it has not. Each session is cancelled before the next, since a start during streaming
// would be ignored.
TEST_F(StreamingTest, RecognizerFollowsTheLanguageSetting) {
    p.recognizer->setSupportedLocales({"en-US", "de-DE"});
    // Clears what the service logged when it was built, so a recreation found below belongs to
    // this session.
    p.log->clear();
    settings.selectedLanguage = "de";
    begin();
    EXPECT_EQ(service->speechRecognizer()->localeIdentifier(), "de-DE");
    EXPECT_TRUE(p.log->contains("[INFO] Speech recognizer recreated for locale: de-DE"));
    service->cancelStreaming();

    p.log->clear();
    begin();
    EXPECT_FALSE(p.log->contains("recreated"));
    service->cancelStreaming();

    settings.selectedLanguage = "ja";  // unsupported: en-US, logged with the wanted locale
    begin();
    EXPECT_EQ(service->speechRecognizer()->localeIdentifier(), "en-US");
    EXPECT_TRUE(p.log->contains("[INFO] Speech recognizer recreated for locale: ja-JP"));
}

// The system locale fr-CA is not used here and English takes its place. With no supported locale
// at all the service can still be built, but holds no recognizer and logs its locale as unknown.
TEST_F(StreamingTest, AutoUsesTheSystemLocaleElseEnglish) {
    p.recognizer->setSystemLocale("fr-CA");
    auto fresh = std::make_shared<TranscriptionService>();
    EXPECT_EQ(fresh->speechRecognizer()->localeIdentifier(), "en-US");
    EXPECT_TRUE(p.log->contains("[INFO] Transcription service initialized (locale: en-US)"));
    p.recognizer->setSupportedLocales({});
    auto none = std::make_shared<TranscriptionService>();
    EXPECT_FALSE(none->speechRecognizer());
    EXPECT_TRUE(p.log->contains("[INFO] Transcription service initialized (locale: unknown)"));
}

// Buffers come from the capture thread while segments restart on the loop: whatever the
// interleaving, every segment receives its audio in capture order after the replayed part.
TEST_F(StreamingTest, ConcurrentRestartsNeverReorderAudio) {
    p.recognizer->queueTranscripts({"one two three four five", "six seven eight nine ten", "eleven twelve"}, 1);
    begin();
    std::atomic<bool> done{false};
    std::thread capture([&] {
        // 700 buffers are 44.8 s of audio, enough for more than one break. The thread numbers them
        // itself and moves the clock directly, because the shared helper would also run the loop,
        // which is the main thread's part here.
        for (int i = 0; i < 700; ++i) {
            service->appendAudioBuffer(numbered(i));
            p.clock->advance(platform::Duration(kBufferSeconds));
            if (i % 16 == 0) std::this_thread::yield();
        }
        // Set after the last append, so the main thread keeps running the loop for as long as
        // audio may arrive. The run after the join handles work posted after its last pass.
        done = true;
    });
    while (!done) p.loop->runUntilIdle();
    capture.join();
    p.loop->runUntilIdle();
    service->endStreamingAudio();
    p.loop->runUntilIdle();

    const auto tasks = p.recognizer->bufferTasks();
    // How many breaks occur depends on how the threads interleave, so only a lower bound can be
    // required.
    ASSERT_GE(tasks.size(), 2u);
    int lastSeen = -1;
    for (const auto& task : tasks) {
        const auto numbers = numbersIn(task);
        ASSERT_FALSE(numbers.empty());
        EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
        // If a segment ended with 313, the next may start at 314 at the latest. Starting from -1
        // makes the same check require that the first segment begins with buffer 0.
        EXPECT_LE(numbers.front(), lastSeen + 1);  // no gap: replayed audio overlaps the previous segment
        lastSeen = numbers.back();
    }
    // Together with the check for gaps between segments, this shows that the end of the audio was
    // not left in the queue.
    EXPECT_EQ(lastSeen, 699);
    EXPECT_EQ(finals.size(), 1u);
}

TEST_F(StreamingTest, ARestartOvertakenByCancelAndANewStartFeedsNothingToTheNewSession) {
    begin();
    speak(20.1);  // segment 1 ended at the break; its final is still to come
    auto first = p.recognizer->lastBufferTask();
    speak(0.5);   // queued for segment 2
    // The restart reads its hints between taking the queued audio and publishing the new request:
    // the user cancels and presses again right then.
    bool armed = false;
    RecognitionSources sources;
    sources.recentTerms = [&] {
        // The flag is cleared before the new session starts, because that start reads the same
        // hints and would otherwise enter this branch again without end.
        if (std::exchange(armed, false)) {
            service->cancelStreaming();
            p.recognizer->queueTranscripts({"fresh words"}, 1);
            begin();
        }
        return std::vector<std::string>{};
    };
    service->setSources(sources);
    // Armed only now, so that the next reading of the hints, made by the restart that the final
    // below sets off, is the one that gets interrupted.
    armed = true;
    first->sendFinal("first part");
    p.loop->runUntilIdle();
    // Proves that the interruption took place; if the hints were not read during the restart, the
    // checks below would show nothing.
    ASSERT_FALSE(armed);

    const auto fresh = p.recognizer->lastBufferTask();
    ASSERT_NE(fresh, first);
    // The cancelled dictation used 315 + 8 = 323 buffers, numbers 0 to 322, so a lower number in
    // the new request is old audio.
    const int firstNew = next;
    speak(0.3);
    service->endStreamingAudio();
    p.loop->runUntilIdle();
    const auto numbers = numbersIn(fresh);
    ASSERT_FALSE(numbers.empty());
    EXPECT_GE(numbers.front(), firstNew) << "audio of the cancelled dictation reached the new one";
    // The first request and the new session's make two, so the overtaken restart opened none of
    // its own.
    EXPECT_EQ(p.recognizer->bufferTasks().size(), 2u);
    EXPECT_THAT(finals, ElementsAre("fresh words"));
}

// A recognizer that hears minutes as one utterance gets the whole dictation as one request: no
// break, no replayed audio, no join. One that hears 20 s, or does not say, is cut as before.
TEST_F(StreamingTest, ADictationRunsAsOneUtteranceUpToTheRecognizersLongest) {
    struct Case {
        std::optional<double> longest;
        double seconds;
        std::size_t segments;
        int breaks;
    };
    // The limit is set anew for each case on the same service. With 60 s, a 90 s dictation breaks
    // once and gives two segments; with 600 s it stays whole; with no value it is cut like 20 s.
    for (const auto& c : std::vector<Case>{{std::nullopt, 50, 3, 2}, {20, 50, 3, 2}, {600, 90, 1, 0}, {60, 90, 2, 1}}) {
        SCOPED_TRACE(c.longest ? std::to_string(*c.longest) : "none");
        p.recognizer->setLongestWholeUtterance(c.longest);
        // Tasks, log, results and numbering are cleared so that each case is judged alone. The
        // numbering must restart at 0 for the check that compares each buffer with its index.
        p.recognizer->forgetTasks();
        p.log->clear();
        finals.clear();
        next = 0;
        const std::vector<std::string> texts{"alpha bravo", "charlie delta", "echo foxtrot"};
        p.recognizer->queueTranscripts({texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(c.segments)}, 1);
        begin();
        speak(c.seconds);
        service->endStreamingAudio();
        p.loop->runUntilIdle();
        const auto tasks = p.recognizer->bufferTasks();
        ASSERT_EQ(tasks.size(), c.segments);
        EXPECT_EQ(service->streamingDiagnostics().forcedSegmentBreakCount, c.breaks);
        EXPECT_EQ(p.log->contains("Forced segment break"), c.breaks > 0);
        std::string all;
        // The sample texts share no words, so the expected final is a plain join with nothing
        // removed as overlap.
        for (std::size_t i = 0; i < c.segments; ++i) all += (i ? " " : "") + texts[i];
        EXPECT_THAT(finals, ElementsAre(all));
        if (c.segments == 1) {
            // Every buffer, once and in order.
            const auto numbers = numbersIn(tasks.front());
            ASSERT_EQ(numbers.size(), static_cast<std::size_t>(next));
            for (int i = 0; i < next; ++i) EXPECT_EQ(numbers[static_cast<std::size_t>(i)], i);
        }
    }
}

// Words every half second, each 0.4 s long, timed from `start` (a segment's first buffer) as a
// recognizer that times words gives them.
std::vector<platform::TranscriptionSegment> wordsBetween(const std::vector<std::string>& all, double from, double to,
                                                         double start) {
    std::vector<platform::TranscriptionSegment> out;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Word i starts at i / 2 seconds and belongs to the range if its start does, even when its
        // end lies beyond. With a range and start of 29.2 s, the first word is number 59 at 29.5
        // s, given as 0.3 s.
        const double at = 0.5 * static_cast<double>(i);
        if (at >= from && at < to) out.push_back({all[i], at - start, 0.4, 0.9f});
    }
    return out;
}
std::string textOf(const std::vector<platform::TranscriptionSegment>& words) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : " ") + w.substring;
    return out;
}

// Past the recognizer's longest, the two segments overlap by the replayed second and both hear
// the words said in it. Placed by their times, they meet at a pause there and each word is written
// once; matched by their texts, two or three shared words are too few to tell from a phrase said
// twice, and were written twice ("until the launch until the launch").
TEST_F(StreamingTest, SegmentsPastTheLongestAreJoinedAtAPauseByTheirWordTimes) {
    p.recognizer->setLongestWholeUtterance(30);
    std::vector<std::string> said;
    // 70 words at two per second fill the 35 s spoken in this test; the last one starts at 34.5 s.
    for (int i = 0; i < 70; ++i) said.push_back("w" + std::to_string(i));
    begin();
    speak(30.1);
    auto first = p.recognizer->lastBufferTask();
    ASSERT_TRUE(first->bufferRequest()->isEnded());
    // 471 buffers have been fed, so this is 471 * 0.064 = 30.144 s. Word 60 runs from 30.0 to 30.4
    // s and is the one cut off.
    const double breakAt = static_cast<double>(next) * kBufferSeconds;
    // The first segment hears up to its break, the word cut there included.
    const auto heardByFirst = wordsBetween(said, 0, breakAt, 0);
    first->sendFinal(textOf(heardByFirst), heardByFirst);
    p.loop->runUntilIdle();
    auto second = p.recognizer->lastBufferTask();
    ASSERT_NE(second, first);
    // Feeds the rest up to 35 s: 4.856 s is 75.875 buffers, rounded up to 76.
    speak(35.0 - breakAt);
    service->endStreamingAudio();
    const auto fed = numbersIn(second);
    ASSERT_FALSE(fed.empty());
    // Turns the number of the first buffer fed into its place in the dictation. The word times of
    // the second segment count from there, replayed audio included.
    const double secondStart = fed.front() * kBufferSeconds;
    ASSERT_LT(secondStart, breakAt - 0.9);  // the replayed second
    // The second hears from its first buffer, timed from there.
    const auto heardBySecond = wordsBetween(said, secondStart, 35, secondStart);
    second->sendFinal(textOf(heardBySecond), heardBySecond);
    p.loop->runUntilIdle();

    // Each of the 70 words must appear once, although both segments report the words in the
    // replayed audio.
    EXPECT_THAT(finals, ElementsAre(textOf(wordsBetween(said, 0, 35, 0))));
    const auto d = service->streamingDiagnostics();
    EXPECT_EQ(d.forcedSegmentBreakCount, 1);
    EXPECT_EQ(d.finalizedSegmentCount, 2);
    // The text-matching path logs this phrase when it drops repeated words; its absence shows that
    // the join was made by word times.
    EXPECT_FALSE(p.log->contains("overlap removed"));
}

}  // namespace
