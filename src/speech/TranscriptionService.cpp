/*
 * Turns live audio into text by running one recognition request after another and joining what
 * they heard. appendAudioBuffer feeds the open request or, while none takes audio, a queue and a
 * ring that startRecognitionSegment replays into the next one. Results return through
 * handleRecognitionResult, which stores a segment's final text and either schedules the next
 * segment on a serial queue or reports the whole. streamingLock_ guards the shared state, while a
 * generation number per segment and a session number let late callbacks and restarts be ignored.
 * prepareSession must come before startStreaming, and endStreamingAudio asks for the final text.
 */
#include "speech/TranscriptionService.h"

#include "app/Logger.h"
#include "app/ServiceWiring.h"
#include "platform/Platform.h"
#include "speech/RecognitionHints.h"
#include "speech/RecognitionLocale.h"
#include "speech/SegmentTextStitching.h"
#include "speech/WorkflowMemoryService.h"
#include "text/Format.h"
#include "text/Whitespace.h"
#include "text/Words.h"

#include <algorithm>

namespace vantrel {

using platform::AudioBufferRef;
using platform::Platform;
using platform::SpeechRecognitionError;

namespace {

constexpr auto kTranscription = Logger::Category::transcription;
constexpr double kTrailingSilenceSeconds = 0.25;
constexpr double kPreWarmSampleRate = 16000;
constexpr std::uint32_t kPreWarmFrames = 1600;  // 0.1 s
// Both limits are inclusive, and a segment within the lower one counts as short as well.
constexpr int kShortSegmentWords = 6;
constexpr int kVeryShortSegmentWords = 3;

void info(const std::string& message) { Logger::info(message, kTranscription); }
void warning(const std::string& message) { Logger::warning(message, kTranscription); }
void error(const std::string& message) { Logger::error(message, kTranscription); }

const char* flag(bool value) { return value ? "true" : "false"; }

std::shared_ptr<platform::SpeechRecognizer> recognizerService() {
    return Platform::current().speechRecognizer;
}

// Length of a buffer in seconds: 1600 frames at 16000 Hz give 0.1. A rate of zero gives 0 instead
// of a division by zero.
double secondsOf(const AudioBufferRef& buffer) {
    return buffer->format.sampleRate > 0 ? buffer->frameLength / buffer->format.sampleRate : 0;
}

std::string joinSpaced(const std::vector<std::string>& texts) { return text::join(texts, " "); }

}  // namespace

TranscriptionService& TranscriptionService::shared() { return *sharedInstance(); }

std::shared_ptr<TranscriptionService> TranscriptionService::sharedInstance() {
    return leakedSlot<TranscriptionService>("TranscriptionService").get([] { return std::make_shared<TranscriptionService>(); });
}

void TranscriptionService::installShared(std::shared_ptr<TranscriptionService> service) {
    leakedSlot<TranscriptionService>("TranscriptionService").install(std::move(service));
}

TranscriptionService::TranscriptionService(RecognitionSources sources)
    : sources_(std::move(sources)),
      restartQueue_(Platform::makeSerialQueue("com.vantrel.transcription.restart")) {
    if (auto service = recognizerService()) {
        // The user's chosen language is not looked at yet; recreateRecognizerIfNeeded applies it
        // when streaming starts. If neither locale has a recognizer the pointer stays null, and
        // construction still succeeds.
        speechRecognizer_ = service->recognizer(service->systemLocaleIdentifier());
        if (!speechRecognizer_) speechRecognizer_ = service->recognizer(std::string(RecognitionLocale::fallbackIdentifier));
    }
    info("Transcription service initialized (locale: " +
         (speechRecognizer_ ? speechRecognizer_->localeIdentifier() : std::string("unknown")) + ")");
}

void TranscriptionService::setSources(RecognitionSources sources) {
    std::lock_guard lock(sourcesMutex_);
    sources_ = std::move(sources);
}

void TranscriptionService::setOnPartialResult(TextCallback callback) {
    std::lock_guard lock(callbacksMutex_);
    onPartialResult_ = std::move(callback);
}
void TranscriptionService::setOnFinalResult(TextCallback callback) {
    std::lock_guard lock(callbacksMutex_);
    onFinalResult_ = std::move(callback);
}
void TranscriptionService::setOnStreamingError(ErrorCallback callback) {
    std::lock_guard lock(callbacksMutex_);
    onStreamingError_ = std::move(callback);
}

// The callback is copied under the lock and called after it is released, so it may replace the
// callbacks itself without a deadlock. A callback that is being replaced on another thread can
// therefore still run once more. The final and error reports work the same way.
void TranscriptionService::reportPartial(const std::string& text) {
    TextCallback callback;
    {
        std::lock_guard lock(callbacksMutex_);
        callback = onPartialResult_;
    }
    if (callback) callback(text);
}
void TranscriptionService::reportFinal(const std::string& text) {
    TextCallback callback;
    {
        std::lock_guard lock(callbacksMutex_);
        callback = onFinalResult_;
    }
    if (callback) callback(text);
}
void TranscriptionService::reportError(const SpeechRecognitionError& recognitionError) {
    ErrorCallback callback;
    {
        std::lock_guard lock(callbacksMutex_);
        callback = onStreamingError_;
    }
    if (callback) callback(recognitionError);
}

// Seconds on the platform's clock, with no meaning as a date: the streaming code uses only
// differences between two readings.
double TranscriptionService::now() const {
    return platform::Duration(Platform::clock().now().time_since_epoch()).count();
}

std::string TranscriptionService::mergeSegmentTexts(const std::vector<std::string>& pieces) {
    return SegmentTextStitching::mergeSegmentTexts(pieces);
}

// MARK: - Locale and hints

std::string TranscriptionService::preferredLocale() {
    RecognitionSettings settings;
    {
        // The settings source is copied out and called unlocked, so it may take its time or call
        // setSources. Without a source, default settings apply.
        std::function<RecognitionSettings()> source;
        {
            std::lock_guard lock(sourcesMutex_);
            source = sources_.settings;
        }
        if (source) settings = source();
    }
    const auto service = recognizerService();
    const std::string system =
        service ? service->systemLocaleIdentifier() : std::string(RecognitionLocale::fallbackIdentifier);
    return RecognitionLocale::preferredLocaleIdentifier(settings.selectedLanguage, system);
}

// Called at each start, so a language changed in the settings takes effect with the next
// dictation. The lock is not held while the new recognizer is made. When the fallback had to be
// used, its identifier differs from the desired one, and the next call tries again.
void TranscriptionService::recreateRecognizerIfNeeded() {
    const std::string desired = preferredLocale();
    {
        std::lock_guard lock(recognizerMutex_);
        if (speechRecognizer_ && speechRecognizer_->localeIdentifier() == desired) return;
    }
    platform::LocaleRecognizerRef replacement;
    if (auto service = recognizerService()) {
        replacement = service->recognizer(desired);
        if (!replacement) replacement = service->recognizer(std::string(RecognitionLocale::fallbackIdentifier));
    }
    {
        std::lock_guard lock(recognizerMutex_);
        // This also stores null when no recognizer could be made, which startStreaming then turns
        // into recognizerNotAvailable.
        speechRecognizer_ = std::move(replacement);
    }
    info("Speech recognizer recreated for locale: " + desired);
}

platform::LocaleRecognizerRef TranscriptionService::speechRecognizer() const {
    std::lock_guard lock(recognizerMutex_);
    return speechRecognizer_;
}

// Collects the words the recognizer should expect, from sources copied under the lock and called
// outside it. A missing source leaves its input at the default, except for recent terms, which
// then come from WorkflowMemoryService.
std::vector<std::string> TranscriptionService::contextualStrings() {
    RecognitionSources sources;
    {
        std::lock_guard lock(sourcesMutex_);
        sources = sources_;
    }
    RecognitionHints::Inputs inputs;
    if (sources.settings) inputs.settings = sources.settings();
    if (sources.frontmostAppName) inputs.frontmostAppName = sources.frontmostAppName();
    inputs.recentTerms =
        sources.recentTerms ? sources.recentTerms() : WorkflowMemoryService::shared().readCurrentTerms();
    if (sources.contextualVocabulary)
        inputs.correctionVocabulary = sources.contextualVocabulary(RecognitionHints::correctionVocabularyLimit);
    return RecognitionHints::contextualStrings(inputs);
}

void TranscriptionService::requestAuthorization(std::function<void(bool)> completion) {
    Platform::permissions().requestSpeechRecognition([completion = std::move(completion)](platform::PermissionStatus status) {
        // Denied, restricted or undecided all reach the caller as false.
        if (completion) completion(status == platform::PermissionStatus::Authorized);
    });
}

// MARK: - Streaming

AudioBufferRef TranscriptionService::makeSilence(const platform::AudioFormat& format) {
    // A quarter of a second in the stream's own format: 12000 frames at 48000 Hz. At least one
    // frame is made, so the buffer is never empty even at a very low rate.
    const auto frames =
        std::max<std::uint32_t>(1, static_cast<std::uint32_t>(format.sampleRate * kTrailingSilenceSeconds));
    auto silence = platform::AudioPCMBuffer::make(format, frames);
    silence.frameLength = frames;
    return std::make_shared<const platform::AudioPCMBuffer>(std::move(silence));
}

// The handler holds the service weakly, so a running task does not keep it alive; this needs the
// service to be owned by a shared_ptr. The generation is fixed here and tells later which segment
// a result belongs to.
platform::RecognitionHandler TranscriptionService::makeHandler(std::uint64_t generation) {
    return [weak = weak_from_this(), generation](const std::optional<platform::SpeechRecognitionResult>& result,
                                                 const std::optional<SpeechRecognitionError>& recognitionError) {
        if (auto self = weak.lock()) self->handleRecognitionResult(generation, result, recognitionError);
    };
}

// Routes one live buffer. The choice is made under the lock from a single view of the state, and
// logging, appending and ending the request follow outside it. After a stop the buffer is neither
// queued nor appended.
void TranscriptionService::appendAudioBuffer(const AudioBufferRef& buffer) {
    if (!buffer) return;
    const double at = now();
    std::shared_ptr<platform::SpeechAudioBufferRecognitionRequest> request;
    bool streaming = false;
    bool forced = false;
    bool stopped = false;
    bool pending = false;
    bool queueFull = false;
    double elapsed = 0;
    {
        std::lock_guard lock(streamingLock_);
        request = state_.request;
        streaming = state_.isStreaming;
        stopped = state_.session.stopRequested;
        pending = state_.segmentBreakPending;
        state_.session.lastAudioFormat = buffer->format;
        elapsed = at - state_.segmentStartTime;
        const double limit = state_.session.segmentLimit;
        // Past its limit a segment is cut as soon as nobody is speaking, so that no word is split.
        // With unbroken speech the cut comes anyway once maxPauseWaitDuration more has passed.
        const bool atPause = !request || !request->isSpeechActive() || elapsed >= limit + maxPauseWaitDuration;
        // The pending flag makes this true once per segment; without it each further buffer would
        // force another break.
        forced = elapsed >= limit && streaming && !stopped && !pending && atPause;
        if (!stopped) state_.session.audioSeconds += secondsOf(buffer);

        // The ring fills during the last overlapWarmupDuration before the limit and while no
        // segment takes audio, so it holds the sound just before a break. With a limit of 60 and a
        // warm-up of 5, it would start filling at 55 seconds.
        if (state_.session.continuousMode && !stopped &&
            (elapsed >= limit - overlapWarmupDuration || !streaming || pending)) {
            state_.ringBuffer.push_back(buffer);
            while (state_.ringBuffer.size() > ringBufferCapacity) state_.ringBuffer.pop_front();
        } else if (!state_.ringBuffer.empty()) {
            // Early in a segment the ring still holds audio replayed at its start, which must not
            // be replayed again at the next break.
            state_.ringBuffer.clear();
        }
        if (forced) {
            state_.segmentBreakPending = true;
            // The end is noted now, because audioSeconds keeps growing with queued buffers until
            // the final result arrives. This buffer is included: the local pending is still false,
            // so it goes to the old request below and not to the queue.
            state_.session.segmentAudioEnd = state_.session.audioSeconds;
        }
        if (state_.session.continuousMode && !stopped && (!streaming || pending)) {
            // A full queue drops the newest buffer and keeps the older ones, so the audio that is
            // kept stays in order.
            if (state_.session.audioBufferQueue.size() >= audioBufferQueueCapacity)
                queueFull = true;
            else
                state_.session.audioBufferQueue.push_back(buffer);
        }
    }
    if (queueFull)
        warning("Audio buffer queue full (" + std::to_string(audioBufferQueueCapacity) + " buffers), dropping buffer");

    if (!streaming || !request) return;
    if (!stopped && !pending) request->append(buffer);
    if (forced) {
        info("🔄 Forced segment break at " + text::fixed(elapsed, 1) + "s to prevent initial content loss");
        std::shared_ptr<platform::SpeechAudioBufferRecognitionRequest> current;
        {
            std::lock_guard lock(streamingLock_);
            ++state_.session.forcedSegmentBreakCount;
            // The request is read again because the segment may have been closed since the first
            // lock; then there is nothing to end. Ending its audio is what brings the final
            // result, and with it the restart in handleRecognitionResult.
            current = state_.request;
        }
        if (current) current->endAudio();
    }
}

// Opens the first segment of a session, or throws TranscriptionError when there is no available
// recognizer or no permission. A second call while streaming only logs a warning. The continuous
// argument goes to the log alone; the mode in force is the one prepareSession stored.
void TranscriptionService::startStreaming(bool continuous) {
    recreateRecognizerIfNeeded();
    const auto recognizer = speechRecognizer();
    if (!recognizer || !recognizer->isAvailable())
        throw TranscriptionError(TranscriptionError::Code::recognizerNotAvailable);
    if (Platform::permissions().speechRecognitionStatus() != platform::PermissionStatus::Authorized)
        throw TranscriptionError(TranscriptionError::Code::notAuthorized);

    bool beforeWarmUp = false;
    {
        std::unique_lock lock(streamingLock_);
        if (state_.isStreaming) {
            lock.unlock();
            warning("Streaming transcription already in progress");
            return;
        }
        state_.session.sessionStartedBeforeWarmUp = !isWarmedUp_;
        beforeWarmUp = state_.session.sessionStartedBeforeWarmUp;
        // A recognizer that hears minutes as one utterance is never cut below them: every cut costs
        // the words around it and asks for a join.
        const auto longest = recognizer->longestWholeUtterance();
        // appendAudioBuffer subtracts overlapWarmupDuration from the limit, so a length no greater
        // than that is not used and maxSegmentDuration applies.
        state_.session.segmentLimit = longest && *longest > overlapWarmupDuration ? *longest : maxSegmentDuration;
    }
    if (beforeWarmUp)
        warning("Streaming session started before speech recognizer warm-up completed — final transcript will "
                "prefer recorded-file transcription for reliability");

    startRecognitionSegment(false);

    {
        std::lock_guard lock(streamingLock_);
        // The segment's clock starts again here, so the time spent building the request and task
        // does not count towards its limit.
        state_.segmentStartTime = now();
    }
    info(std::string("Streaming transcription started (on-device, continuous: ") + flag(continuous) + ")");
}

// Starts a segment in four steps: take the waiting audio under the lock, build and feed a request
// outside it, publish the request under the lock, then create the task. A restart passes the
// session it was scheduled for and does nothing if another has begun; startStreaming passes none
// and takes the current one. Throws when the recognizer is not available.
void TranscriptionService::startRecognitionSegment(bool finalDrain, std::optional<std::uint64_t> session) {
    std::string accumulated;
    std::vector<AudioBufferRef> queued;
    std::vector<AudioBufferRef> ring;
    double audioEnd = 0;
    bool drain = false;
    bool stopped = false;
    std::uint64_t owner = 0;
    {
        std::lock_guard lock(streamingLock_);
        if (session && *session != streamingSession_) return;
        // Remembered so that the publishing step can tell whether the session changed while the
        // lock was free.
        owner = streamingSession_;
        ++state_.session.currentSegmentIndex;
        state_.session.hasSeenNonEmptyPartialInCurrentSegment = false;
        accumulated = segmentsText(joinSpaced);
        audioEnd = state_.session.audioSeconds;
        state_.segmentStartTime = now();
        state_.segmentBreakPending = false;
        queued.assign(state_.session.audioBufferQueue.begin(), state_.session.audioBufferQueue.end());
        state_.session.audioBufferQueue.clear();
        ring.assign(state_.ringBuffer.begin(), state_.ringBuffer.end());
        // After a stop a segment is worth opening only if audio is still waiting. It is then fed
        // that audio and ended at once, without live buffers.
        drain = state_.session.stopRequested && !queued.empty() && (finalDrain || state_.session.continuousMode);
        stopped = state_.session.stopRequested;
    }

    // The ring's last entries are the queued buffers themselves; what comes before them is the
    // audio just before the break, replayed so the new segment hears the words at the seam.
    const std::size_t shared = std::min(ring.size(), queued.size());
    // With 10 buffers in the ring and 4 queued, the first 6 are overlap and the feed has 10
    // buffers. Feeding ring and queue whole would give the recognizer those 4 twice. With 25
    // queued and 10 in the ring there is no overlap left to add.
    const std::size_t overlapCount = shared == 0 ? ring.size() : ring.size() - shared;
    std::vector<AudioBufferRef> feed(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(overlapCount));
    feed.insert(feed.end(), queued.begin(), queued.end());
    // The feed is the latest audio handed over, so the segment starts its length before the end.
    double feedStart = audioEnd;
    // If 60 seconds have been handed over and the feed lasts 1.5, the segment starts at 58.5.
    // joinByWordTimes needs this start to place the words in the recording.
    for (const auto& buffer : feed) feedStart -= secondsOf(buffer);

    // The stop arrived between two segments and nothing is queued, so the text so far is the
    // result and no request is made.
    if (stopped && !drain) {
        info("Stop requested before segment start, reporting accumulated: " +
             Logger::privateValue(text::quotedPrefix(accumulated, 80)));
        reportFinal(accumulated);
        return;
    }

    const auto recognizer = speechRecognizer();
    if (!recognizer || !recognizer->isAvailable())
        throw TranscriptionError(TranscriptionError::Code::recognizerNotAvailable);

    auto request = std::make_shared<platform::SpeechAudioBufferRecognitionRequest>();
    request->options.shouldReportPartialResults = true;
    request->options.requiresOnDeviceRecognition = true;
    request->options.taskHint = "dictation";
    request->options.contextualStrings = contextualStrings();

    // The replayed and queued audio goes in before the request is published, and whatever was
    // queued meanwhile is moved over under the lock: a live buffer can never overtake older audio.
    for (const auto& buffer : feed) request->append(buffer);
    std::size_t lateCount = 0;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(streamingLock_);
        // Cancelled, or cancelled and started again, while the request was being built: its audio
        // and its segment belong to no one now.
        if (owner != streamingSession_) return;
        for (const auto& buffer : state_.session.audioBufferQueue) request->append(buffer);
        lateCount = state_.session.audioBufferQueue.size();
        state_.session.audioBufferQueue.clear();
        // From here on appendAudioBuffer sends live buffers straight to this request, unless a
        // stop or a break is pending.
        state_.request = request;
        state_.isStreaming = true;
        // The subtraction can end slightly below zero through rounding, and a piece cannot start
        // before the recording.
        state_.session.segmentAudioStart = std::max(0.0, feedStart);
        // A new number makes results that still arrive from the previous segment fail the
        // generation check.
        generation = ++generationCounter_;
        state_.activeGeneration = generation;
    }
    const std::size_t fedCount = feed.size() + lateCount;
    if (fedCount > 0)
        info("Fed " + std::to_string(fedCount) + " buffers to new recognition segment (" +
             std::to_string(overlapCount) + " overlap + " + std::to_string(queued.size() + lateCount) + " queued)");

    // Created outside the lock because the handler takes that lock itself. The generation is
    // already published, so a result that arrives before this call returns is accepted.
    auto task = recognizer->recognitionTask(request, makeHandler(generation));
    platform::SpeechRecognitionTaskRef orphan;
    {
        std::lock_guard lock(streamingLock_);
        if (state_.activeGeneration == generation)
            state_.task = task;
        else
            orphan = task;  // cancelled or reset while the task was being created
    }
    if (orphan) orphan->cancel();

    if (drain) {
        // The silence takes its format from the last buffer fed, so it matches the audio before
        // it.
        if (!feed.empty()) {
            request->append(makeSilence(feed.back()->format));
            info("Appended 250ms trailing silence to final queued segment");
        }
        request->endAudio();
        info("Draining " + std::to_string(queued.size()) + " queued buffers into final recognition segment");
    }
}

void TranscriptionService::cleanUpAfterError(std::uint64_t generation) {
    std::lock_guard lock(streamingLock_);
    // An error that arrives late from an earlier segment must not close the one now running.
    if (generation != state_.activeGeneration) return;
    state_.closeSegment();
}

// Takes what a task delivers: an error, a partial text or a final one. A partial is shown but not
// stored. A final is stored and closes the segment, after which the session either goes on with a
// new segment or ends with one final report.
void TranscriptionService::handleRecognitionResult(std::uint64_t generation,
                                                   const std::optional<platform::SpeechRecognitionResult>& result,
                                                   const std::optional<SpeechRecognitionError>& recognitionError) {
    auto isCurrent = [&] {
        std::lock_guard lock(streamingLock_);
        // Zero never counts as a running segment, even if both numbers are zero.
        return generation != 0 && generation == state_.activeGeneration;
    };

    if (recognitionError) {
        // Cancelling is a normal way to end, so the error callback is not called for it.
        if (recognitionError->code == SpeechRecognitionError::kCancelledCode) {
            info("Streaming transcription cancelled (expected)");
            cleanUpAfterError(generation);
            return;
        }
        if (!isCurrent()) return;
        // Domain and code must both match. The segment then stays open and goes on taking audio.
        if (recognitionError->domain == SpeechRecognitionError::kLocalRecognitionErrorDomain &&
            recognitionError->code == SpeechRecognitionError::kRecoverableCode) {
            warning("Streaming transcription recoverable error, continuing: " + recognitionError->description());
            return;
        }
        error("Streaming transcription error: " + recognitionError->description());
        // The callback runs before the clean-up, so the segment is still open while the caller
        // handles the error. No restart follows.
        reportError(*recognitionError);
        cleanUpAfterError(generation);
        return;
    }
    if (!result) return;

    const std::string& text = result->bestTranscription.formattedString;
    if (!result->isFinal) {
        std::string soFar;
        bool firstPartial = false;
        std::string trimmed = text::trimmed(text);
        {
            std::lock_guard lock(streamingLock_);
            if (generation == 0 || generation != state_.activeGeneration) return;
            // A blank partial does not count as heard speech, though it is still passed on below.
            if (!trimmed.empty()) {
                state_.session.hasSeenNonEmptyPartialInCurrentSegment = true;
                if (!state_.session.hasReceivedFirstPartial) {
                    state_.session.hasReceivedFirstPartial = true;
                    firstPartial = true;
                }
            }
            soFar = segmentsText(joinSpaced);
        }
        if (firstPartial) info("🎯 First partial result received: " + Logger::privateValue(text::quotedPrefix(trimmed, 40)));
        // The live text is added as the recognizer gives it; words repeated at a seam are dealt
        // with when the segment becomes final.
        reportPartial(soFar.empty() ? text : soFar + " " + text);
        return;
    }

    const int wordCount = static_cast<int>(text::spaceWordCount(text));
    bool restart = false;
    bool drainNext = false;
    bool firstForced = false;
    bool suspects = false;
    bool sawPartial = false;
    std::string merged;
    {
        std::lock_guard lock(streamingLock_);
        if (generation == 0 || generation != state_.activeGeneration) return;
        // While dictation runs, a finished segment is followed by another. After a stop, that
        // happens only if audio is still queued, and the new segment drains it. With a stop and an
        // empty queue, this result is the last.
        restart = state_.session.continuousMode && (!state_.session.audioBufferQueue.empty() || !state_.session.stopRequested);
        drainNext = state_.session.continuousMode && !state_.session.audioBufferQueue.empty() && state_.session.stopRequested;
        if (!state_.session.firstSegmentWordCount) state_.session.firstSegmentWordCount = wordCount;
        // Read before closeSegment changes the segment's state. Index 1 is the first segment, and
        // a pending break means that it was cut and did not end by itself.
        firstForced = state_.session.currentSegmentIndex == 1 && state_.segmentBreakPending;
        // A first segment that ran to its limit and gave three words or fewer has probably lost
        // speech. A segment ended by a stop is not judged, as it may simply be short.
        if (firstForced && wordCount <= kVeryShortSegmentWords) state_.session.suspectsInitialSegmentLoss = true;

        auto& session = state_.session;
        const bool heard = !text::trimmedHorizontalWhitespace(text).empty();
        // One heard segment without word times switches the whole session to joining by text,
        // since a piece without times cannot be placed among the others.
        if (heard && result->bestTranscription.segments.empty()) session.allSegmentsTimed = false;
        if (heard && session.allSegmentsTimed) {
            // Placed in the dictation by its words' times, it is joined to its neighbours at a pause
            // both heard: the replayed second is never matched word by word, which repeats a phrase
            // wherever the two segments heard it differently.
            const double end = state_.segmentBreakPending ? session.segmentAudioEnd : session.audioSeconds;
            session.timedSegments.push_back({session.segmentAudioStart, std::max(0.0, end - session.segmentAudioStart),
                                             result->bestTranscription.segments});
            // The plain text is kept beside the timed words, so a later segment without times can
            // switch to text joining and lose nothing.
            session.accumulatedSegments.push_back(text);
            session.finalizedSegmentWordCounts.push_back(wordCount);
            info("Segment accumulated: " + Logger::privateValue(text::quotedPrefix(text, 60)) +
                 " (total segments: " + std::to_string(session.accumulatedSegments.size()) + ")");
        } else if (heard) {
            const std::string last = state_.session.accumulatedSegments.empty() ? std::string() : state_.session.accumulatedSegments.back();
            // Compared with the last stored segment only, since the replayed audio comes from just
            // before the break.
            const std::string kept = SegmentTextStitching::removeSegmentOverlap(last, text);
            // A segment that merely repeats the previous one is not stored and does not enter the
            // word counts used for diagnostics.
            if (!text::trimmedHorizontalWhitespace(kept).empty()) {
                state_.session.accumulatedSegments.push_back(kept);
                state_.session.finalizedSegmentWordCounts.push_back(static_cast<int>(text::spaceWordCount(kept)));
                const std::string total = std::to_string(state_.session.accumulatedSegments.size());
                if (kept == text)
                    info("Segment accumulated: " + Logger::privateValue(text::quotedPrefix(text, 60)) + " (total segments: " + total + ")");
                else
                    info("Segment accumulated (overlap removed): " + Logger::privateValue(text::quotedPrefix(text, 40)) + " → " +
                         Logger::privateValue(text::quotedPrefix(kept, 40)) + " (total segments: " + total + ")");
            } else {
                info("Segment fully overlapped with previous, skipped: " + Logger::privateValue(text::quotedPrefix(text, 60)));
            }
        }
        // Closed under the same lock that stored the text, so no other thread sees the text
        // counted while its segment is still open.
        state_.closeSegment();
        merged = segmentsText(SegmentTextStitching::mergeSegmentTexts);
        suspects = state_.session.suspectsInitialSegmentLoss;
        sawPartial = state_.session.hasSeenNonEmptyPartialInCurrentSegment;
    }

    if (firstForced) {
        if (suspects)
            warning("First forced segment looked suspiciously short (words=" + std::to_string(wordCount) +
                    ", sawPartial=" + flag(sawPartial) + ") — initial sentence loss suspected");
        else
            info("First forced segment completed with " + std::to_string(wordCount) + " words before restart");
    }

    if (restart) {
        // The merged text goes out as a partial, so the listener sees the stitched version before
        // the next segment has heard anything.
        reportPartial(merged);
        info("Auto-restarting recognition (continuous mode), accumulated: " + Logger::privateValue(text::quotedPrefix(merged, 80)));
        std::uint64_t session = 0;
        {
            std::lock_guard lock(streamingLock_);
            session = streamingSession_;
        }
        // The restart leaves the recognizer's callback and runs on the serial queue, one at a
        // time. It carries the session number, so a cancel or a new session in between makes it do
        // nothing.
        restartQueue_->async([weak = weak_from_this(), drainNext, session] {
            if (auto self = weak.lock()) self->restartRecognitionSegment(drainNext, session);
        });
        return;
    }

    info("Streaming FINAL result (all segments): " + Logger::privateValue(text::quotedPrefix(merged, 100)));
    {
        std::lock_guard lock(streamingLock_);
        // reportJoinedFinalOnce uses the same flag, so whichever of the two comes first reports
        // and the other stays silent.
        if (state_.session.hasReportedFinalResult) return;
        state_.session.hasReportedFinalResult = true;
    }
    reportFinal(merged);
}

// Ends a session from the restart path, when no further segment will run. Flag and text are taken
// in one locked step, so two threads cannot both report; prepareSession clears the flag with the
// rest of the session.
void TranscriptionService::reportJoinedFinalOnce() {
    std::string joined;
    {
        std::lock_guard lock(streamingLock_);
        if (state_.session.hasReportedFinalResult) return;
        state_.session.hasReportedFinalResult = true;
        joined = segmentsText(joinSpaced);
    }
    reportFinal(joined);
}

// The caller must hold streamingLock_, as this reads the session without locking. Word times are
// used when each heard segment had them; otherwise the given function joins the stored texts.
// Callers pass plain joining, or overlap merging where a segment has just been finished.
std::string TranscriptionService::segmentsText(std::string (*untimed)(const std::vector<std::string>&)) const {
    const auto& session = state_.session;
    if (session.allSegmentsTimed && !session.timedSegments.empty())
        return SegmentTextStitching::joinByWordTimes(session.timedSegments);
    return untimed(session.accumulatedSegments);
}

// Runs on the restart queue and looks at the state again, because a stop may have come since the
// restart was scheduled. If it did and no audio is waiting, the stored text is reported and no
// segment is opened.
void TranscriptionService::restartRecognitionSegment(bool finalDrain, std::uint64_t session) {
    bool stop = false;
    bool pendingAudio = false;
    {
        std::lock_guard lock(streamingLock_);
        if (session != streamingSession_) return;
        stop = state_.session.stopRequested;
        // Audio queued before the stop still has to be heard, even if the restart was not
        // scheduled as a drain.
        pendingAudio = state_.session.continuousMode && state_.session.stopRequested && !state_.session.audioBufferQueue.empty();
    }
    if (finalDrain || !stop || pendingAudio) {
        try {
            startRecognitionSegment(pendingAudio || finalDrain, session);
        } catch (const std::exception& e) {
            error(std::string("Failed to restart recognition segment: ") + e.what());
            // If the next segment cannot start, the session still ends with the text heard so far,
            // and the caller is not left waiting.
            reportJoinedFinalOnce();
        }
        return;
    }
    reportJoinedFinalOnce();
}

void TranscriptionService::endStreamingAudio() {
    std::shared_ptr<platform::SpeechAudioBufferRecognitionRequest> request;
    bool continuous = false;
    std::optional<platform::AudioFormat> format;
    {
        std::lock_guard lock(streamingLock_);
        // Set before the request is looked at: if none is open, a restart waiting in the queue
        // reads this flag and drains the audio or reports the text.
        state_.session.stopRequested = true;
        request = state_.request;
        continuous = state_.session.continuousMode;
        format = state_.session.lastAudioFormat;
    }
    if (!request) {
        info("No active streaming request to end, stop flag set");
        return;
    }
    if (format) {
        request->append(makeSilence(*format));
        info("Appended 250ms trailing silence before endAudio()");
    }
    // The final text does not come from here but later, through handleRecognitionResult.
    request->endAudio();
    info(std::string("Streaming transcription endAudio() signaled (continuous: ") + flag(continuous) + ")");
}

// Must run before startStreaming, which does not clear the previous session's texts and counts. In
// continuous mode buffers that arrive after this call are queued until the first segment takes
// them, so speech during start-up is kept. The new number makes restarts left from an earlier
// session do nothing.
void TranscriptionService::prepareSession(bool continuous) {
    std::lock_guard lock(streamingLock_);
    ++streamingSession_;
    state_.session = {};
    state_.session.continuousMode = continuous;
}

void TranscriptionService::resetStreamingState() {
    {
        std::lock_guard lock(streamingLock_);
        // Tasks never call their handler from inside cancel(), so cancelling under the lock is safe.
        if (state_.task) state_.task->cancel();
        ++streamingSession_;
        // Clears the segment, the ring and the session together. The generation counter and the
        // warm-up flag lie outside state_ and survive, so generation numbers are not used twice.
        state_ = {};
    }
    info("Streaming state reset for new session");
}

// Drops the session without reporting a text. The task is moved out and cancelled after the lock
// is released. Raising the session number stops a waiting restart and a segment still being built.
void TranscriptionService::cancelStreaming() {
    platform::SpeechRecognitionTaskRef task;
    {
        std::lock_guard lock(streamingLock_);
        task = std::move(state_.task);
        ++streamingSession_;
        state_.closeSegment();
        state_.session.continuousMode = false;
        // Keeps buffers that still arrive from being queued for a session that has ended.
        state_.session.stopRequested = true;
        state_.session.accumulatedSegments.clear();
        state_.session.audioBufferQueue.clear();
    }
    if (task) task->cancel();
    info("Streaming transcription cancelled");
}

bool TranscriptionService::isStreaming() const {
    std::lock_guard lock(streamingLock_);
    return state_.isStreaming;
}

// Copies the counters under one lock, so they belong to the same moment. Word counts of 12, 5 and
// 2 give three finalized segments, two short ones and one very short.
RecognitionDiagnostics TranscriptionService::streamingDiagnostics() {
    std::lock_guard lock(streamingLock_);
    RecognitionDiagnostics d;
    d.sessionStartedBeforeWarmUp = state_.session.sessionStartedBeforeWarmUp;
    d.forcedSegmentBreakCount = state_.session.forcedSegmentBreakCount;
    d.firstSegmentWordCount = state_.session.firstSegmentWordCount;
    d.suspectsInitialSegmentLoss = state_.session.suspectsInitialSegmentLoss;
    d.finalizedSegmentCount = static_cast<int>(state_.session.finalizedSegmentWordCounts.size());
    for (int words : state_.session.finalizedSegmentWordCounts) {
        if (words <= kShortSegmentWords) ++d.shortSegmentCount;
        if (words <= kVeryShortSegmentWords) ++d.veryShortSegmentCount;
    }
    return d;
}

// Sends a tenth of a second of silence through the recognizer, so its model is loaded before the
// first dictation. settled, if given, is called at most once, whether the warm-up succeeds, fails
// or is not needed. A failure leaves the service cold, and a later call tries again.
void TranscriptionService::preWarm(std::function<void()> settled) {
    // The handler may be called several times and holds its own copy of settle; the shared flag
    // makes the copies count as one.
    const auto settle = [once = std::make_shared<std::once_flag>(), settled = std::move(settled)] {
        if (settled) std::call_once(*once, settled);
    };
    const auto recognizer = speechRecognizer();
    const bool due = recognizer && recognizer->isAvailable() &&
                     Platform::permissions().speechRecognitionStatus() == platform::PermissionStatus::Authorized;
    if (!due || isWarmedUp_) {
        settle();
        return;
    }

    auto request = std::make_shared<platform::SpeechAudioBufferRecognitionRequest>();
    request->options.shouldReportPartialResults = true;
    request->options.requiresOnDeviceRecognition = true;
    request->options.taskHint = "dictation";
    // The same options and hints as for a real segment, so the warm-up exercises the on-device
    // recognition that dictation uses.
    request->options.contextualStrings = contextualStrings();
    auto silence = platform::AudioPCMBuffer::make({kPreWarmSampleRate, 1}, kPreWarmFrames);
    silence.frameLength = kPreWarmFrames;
    request->append(std::make_shared<const platform::AudioPCMBuffer>(std::move(silence)));
    request->endAudio();

    recognizer->recognitionTask(request, [weak = weak_from_this(), settle](const auto&, const auto& failure) {
        auto self = weak.lock();
        // The service may be gone by now, but the caller waiting for settled must still be told.
        if (!self) return settle();
        // A model that cannot be loaded is said here, where the launch's log reads it, not called warm.
        if (failure) {
            if (failure->code != platform::SpeechRecognitionError::kCancelledCode)
                error("Speech recognizer could not be pre-warmed: " + failure->message);
            return settle();
        }
        {
            // startStreaming reads the flag under this lock to decide whether the session began
            // too early.
            std::lock_guard lock(self->streamingLock_);
            self->isWarmedUp_ = true;
        }
        info("🔥 Speech recognizer pre-warmed (model loaded and ready)");
        settle();
    });
    info("Pre-warming speech recognizer model...");
}

}  // namespace vantrel
