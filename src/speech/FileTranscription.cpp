/*
 * Turns a recorded file into text with a platform recognizer. The entry points pick a recognizer
 * and perhaps a deadline, then transcribeReliably measures the file and sends it through
 * transcribeFile, either whole or as temporary slices one after another whose texts are joined at
 * the end. A failed slice or an empty join leads back to a single pass over the whole file. The
 * state of a longer job travels in a shared run object from callback to callback. Recognition
 * results arrive on the serial file queue, but a failure found before recognition starts calls the
 * completion on the calling thread.
 */
#include "speech/FileTranscription.h"

#include "app/Logger.h"
#include "platform/Platform.h"
#include "speech/AudioTranscriptionSegment.h"
#include "speech/RecognitionLocale.h"
#include "speech/SegmentTextStitching.h"
#include "speech/TemporaryAudioFiles.h"
#include "speech/TranscriptionError.h"
#include "speech/TranscriptionService.h"
#include "text/Format.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"

#include <algorithm>
#include <set>

namespace vantrel {

using platform::MonotonicTime;
using platform::Platform;

namespace {

constexpr auto kTranscription = Logger::Category::transcription;
constexpr std::uint32_t kSliceBlockFrames = 8192;

void info(const std::string& message) { Logger::info(message, kTranscription); }
void warning(const std::string& message) { Logger::warning(message, kTranscription); }
void error(const std::string& message) { Logger::error(message, kTranscription); }

TranscriptionOutcome failed(TranscriptionError::Code code) {
    return TranscriptionOutcome::failure(TranscriptionError(code));
}

// Throws instead of returning null, so callers can dereference the result. transcribeReliably and
// transcribeNextPiece catch the error and hand it to the completion.
std::shared_ptr<platform::AudioEngine> audioFiles() {
    auto engine = Platform::current().audioEngine;
    if (!engine) throw TranscriptionError(TranscriptionError::Code::transcriptionFailed);
    return engine;
}

MonotonicTime deadlineAfter(double seconds) {
    return Platform::clock().now() + std::chrono::duration_cast<MonotonicTime::duration>(platform::Duration(seconds));
}

// Delivers one result of a file recognition, whichever of the recognizer and the timer comes
// first; later arrivals find it resumed and do nothing.
struct OneShotCompletion {
    std::mutex lock;
    bool hasResumed = false;
    platform::CancellableRef timer;

    // True for the first caller only; the timer to cancel comes with it.
    bool claim(platform::CancellableRef& pendingTimer) {
        std::lock_guard guard(lock);
        if (hasResumed) return false;
        hasResumed = true;
        // Handed out so that the caller cancels it outside the lock. It is null when the result
        // arrives before transcribeFile has stored the timer.
        pendingTimer = std::move(timer);
        return true;
    }
};

}  // namespace

// The state of one chunked job, kept alive by the callbacks that carry it. It needs no lock
// because each piece starts after the previous one has been dealt with.
struct ChunkedTranscriptionRun {
    std::filesystem::path url;
    platform::LocaleRecognizerRef recognizer;
    // Without one, each pass gets a timeout from the length of its own audio.
    std::optional<MonotonicTime> deadline;
    double duration = 0;
    std::vector<AudioTranscriptionSegment> plan;
    // Holds the non-empty texts, whereas `timed` gets an entry for every finished piece, so the
    // same index need not mean the same piece in both.
    std::vector<std::string> texts;
    std::vector<SegmentTextStitching::TimedPiece> timed;
    // Every piece that heard words timed them, so the pieces join by time, not by matching texts.
    bool allTimed = true;
    TranscriptionCompletion completion;
    FileTranscription::StopRef stop;
};

// One search through the English variants. The deadline is shared, so a slow early variant leaves
// less time for the later ones.
struct EnglishLocaleRun {
    std::filesystem::path url;
    MonotonicTime deadline;
    // The locales of the recognizers already run: a variant served by one of them (the en-US
    // fallback of a locale without its own model) would decode the same audio the same way again.
    std::set<std::string> decodedWith;
    FileTranscription::LocaleTextCompletion completion;
    FileTranscription::StopRef stop;
};

void FileTranscription::Stop::stop() {
    platform::SpeechRecognitionTaskRef task;
    {
        std::lock_guard guard(lock_);
        stopped_ = true;
        // Held weakly, so a Stop does not keep a finished task alive; there is then nothing to
        // cancel.
        task = task_.lock();
    }
    // Cancelled with lock_ released: the result handler calls stopped(), which takes the same lock
    // and would deadlock if the cancel ran it on the spot.
    if (task) task->cancel();
}

bool FileTranscription::Stop::stopped() const {
    std::lock_guard guard(lock_);
    return stopped_;
}

// Returns false when the stop came before the task did, and the caller must then cancel the task
// itself. Checking and storing under one lock means a stop either finds the task here or is
// noticed here.
bool FileTranscription::Stop::hold(const platform::SpeechRecognitionTaskRef& task) {
    std::lock_guard guard(lock_);
    if (stopped_) return false;
    task_ = task;
    return true;
}

FileTranscription::FileTranscription(std::shared_ptr<TranscriptionService> recognition)
    : recognition_(std::move(recognition)),
      fileQueue_(Platform::makeSerialQueue("com.vantrel.transcription.file")) {}

// Sets no overall deadline. The completion may run before this returns, for example when no
// recognizer is available.
void FileTranscription::transcribeRecordedFile(const std::filesystem::path& url, TranscriptionCompletion completion) {
    // Comes first because it may replace the recognizer that is read on the next line.
    recognition_->recreateRecognizerIfNeeded();
    auto recognizer = recognition_->speechRecognizer();
    if (!recognizer || !recognizer->isAvailable()) {
        completion(failed(TranscriptionError::Code::recognizerNotAvailable));
        return;
    }
    transcribeReliably(url, std::move(recognizer), std::nullopt, std::move(completion));
}

void FileTranscription::transcribeRecordedFileWithDeadline(const std::filesystem::path& url, double timeout,
                                                           TranscriptionCompletion completion, StopRef stop) {
    recognition_->recreateRecognizerIfNeeded();
    auto recognizer = recognition_->speechRecognizer();
    if (!recognizer || !recognizer->isAvailable()) {
        completion(failed(TranscriptionError::Code::recognizerNotAvailable));
        return;
    }
    // One deadline covers all the pieces and any single-pass fallback, and is at least minimumWait
    // away.
    transcribeReliably(url, std::move(recognizer), deadlineAfter(std::max(timeout, minimumWait)), std::move(completion),
                       std::move(stop));
}

// Falls back to en-US when no recognizer can be created for the locale. One that exists but is not
// available is not replaced; transcribeFile reports that as recognizerNotAvailable.
void FileTranscription::transcribeRecordedFileWithLocale(const std::filesystem::path& url, const std::string& locale,
                                                         std::optional<MonotonicTime> deadline,
                                                         TranscriptionCompletion completion, StopRef stop) {
    auto service = Platform::current().speechRecognizer;
    platform::LocaleRecognizerRef recognizer = service ? service->recognizer(locale) : nullptr;
    if (recognizer) {
        info("Transcribing file with locale: " + locale);
        transcribeReliably(url, std::move(recognizer), deadline, std::move(completion), std::move(stop));
        return;
    }
    warning("Could not create a speech recognizer for locale " + locale + ", falling back to en-US");
    recognizer = service ? service->recognizer(std::string(RecognitionLocale::fallbackIdentifier)) : nullptr;
    if (!recognizer) {
        completion(failed(TranscriptionError::Code::recognizerNotAvailable));
        return;
    }
    transcribeReliably(url, std::move(recognizer), deadline, std::move(completion), std::move(stop));
}

void FileTranscription::transcribeAcrossEnglishLocales(const std::filesystem::path& url, double budget,
                                                       LocaleTextCompletion completion, StopRef stop) {
    const auto& variants = RecognitionLocale::englishLocaleVariants();
    info("Starting bounded multi-locale file transcription with " + std::to_string(variants.size()) +
         " English variants (budget: " + text::fixed(budget, 1) + "s)");
    auto run = std::make_shared<EnglishLocaleRun>();
    run->url = url;
    // The budget is for all the variants together, not for each.
    run->deadline = deadlineAfter(std::max(budget, minimumWait));
    run->completion = std::move(completion);
    run->stop = std::move(stop);
    tryEnglishLocale(std::move(run), 0);
}

// Tries one variant and calls itself with the next index until one hears words. Running out of
// variants or time, or being stopped, is reported as an empty text rather than as an error.
void FileTranscription::tryEnglishLocale(std::shared_ptr<EnglishLocaleRun> run, std::size_t index) {
    const auto& variants = RecognitionLocale::englishLocaleVariants();
    if (index >= variants.size()) {
        warning("All bounded English locale variants failed, returning empty");
        run->completion("", std::string(RecognitionLocale::fallbackIdentifier));
        return;
    }
    const std::string& locale = variants[index];
    if (run->stop && run->stop->stopped()) {
        run->completion("", locale);
        return;
    }
    // More than minimumWait must be left, because transcribeFile stretches a shorter wait to that
    // length and would run past the deadline.
    if (platform::Duration(run->deadline - Platform::clock().now()).count() <= minimumWait) {
        warning("Bounded multi-locale transcription exhausted latency budget");
        run->completion("", locale);
        return;
    }
    const auto service = Platform::current().speechRecognizer;
    auto recognizer = service ? service->recognizer(locale) : nullptr;
    // Resolves the recognizer the same way transcribeRecordedFileWithLocale does, to learn
    // beforehand which one would really run.
    if (!recognizer && service) recognizer = service->recognizer(std::string(RecognitionLocale::fallbackIdentifier));
    // insert reports false for a locale already in the set. If two variants both end up with the
    // en-US recognizer, the first runs and the second is skipped. With no recognizer at all the
    // call below goes ahead and yields the failure.
    if (recognizer && !run->decodedWith.insert(recognizer->localeIdentifier()).second) {
        info("Skipping " + locale + ": its recognizer (" + recognizer->localeIdentifier() + ") already ran");
        tryEnglishLocale(std::move(run), index + 1);
        return;
    }
    transcribeRecordedFileWithLocale(
        run->url, locale, run->deadline,
        [weak = weak_from_this(), run, index, locale](TranscriptionOutcome outcome) {
            // If this object is gone the search cannot go on, but the caller still gets its
            // answer.
            auto self = weak.lock();
            if (!self) {
                run->completion("", locale);
                return;
            }
            if (outcome.ok()) {
                const std::string trimmed = text::trimmed(outcome.value());
                // A successful recognition without words counts as a miss, and the next variant is
                // tried.
                if (!trimmed.empty()) {
                    info("Bounded multi-locale transcription succeeded with locale: " + locale + " → " +
                         Logger::privateValue(text::quotedPrefix(trimmed, 80)));
                    run->completion(trimmed, locale);
                    return;
                }
            } else {
                warning("Bounded multi-locale transcription failed for " + locale + ": " + outcome.errorDescription());
            }
            self->tryEnglishLocale(run, index + 1);
        },
        run->stop);
}

// Chooses between one pass and a chunked run by the file's length and by what the recognizer can
// hear at once. A file whose length cannot be read fails here, before any recognition.
void FileTranscription::transcribeReliably(const std::filesystem::path& url, platform::LocaleRecognizerRef recognizer,
                                           std::optional<MonotonicTime> deadline, TranscriptionCompletion completion,
                                           StopRef stop) {
    double duration = 0;
    try {
        duration = audioDuration(url);
    } catch (...) {
        completion(TranscriptionOutcome::failure(std::current_exception()));
        return;
    }
    // A recognizer that hears a whole recording is never given pieces of it: a cut costs the words
    // around it, and the pieces' texts repeat the overlap wherever they hear it differently.
    const auto longest = recognizer->longestWholeUtterance();
    auto plan = longest ? makeWholeUtterancePlan(duration, *longest) : makeTranscriptionPlan(duration);
    // A single piece is the whole recording, so the original file is used and no slice is written.
    if (plan.size() == 1) {
        info("Reliable transcription reduced to single-pass file transcription (duration: " +
             text::fixed(duration, 2) + "s, locale: " + recognizer->localeIdentifier() + ")");
        transcribeFileBeforeDeadline(url, std::move(recognizer), deadline, std::move(completion), duration,
                                     std::move(stop));
        return;
    }
    info("Starting reliable chunked file transcription: " + url.filename().string() + " (duration: " +
         text::fixed(duration, 2) + "s, segments: " + std::to_string(plan.size()) +
         ", locale: " + recognizer->localeIdentifier() + ")");
    auto run = std::make_shared<ChunkedTranscriptionRun>();
    run->url = url;
    run->recognizer = std::move(recognizer);
    run->deadline = deadline;
    run->duration = duration;
    run->plan = std::move(plan);
    run->completion = std::move(completion);
    run->stop = std::move(stop);
    transcribeNextPiece(std::move(run), 0);
}

// Writes one piece to a slice, transcribes it and continues with the next from the completion, so
// one slice of a run is in work at a time. An index past the last piece means that all have
// succeeded and their texts can be joined.
void FileTranscription::transcribeNextPiece(std::shared_ptr<ChunkedTranscriptionRun> run, std::size_t index) {
    if (index >= run->plan.size()) {
        // Joining by time needs word times from every piece that heard something; a single one
        // without them switches the whole join to matching texts.
        const std::string merged = text::trimmed(run->allTimed ? SegmentTextStitching::joinByWordTimes(run->timed)
                                                               : SegmentTextStitching::mergeSegmentTexts(run->texts));
        if (!merged.empty()) {
            info("Reliable chunked file transcription assembled successfully: " + Logger::privateValue(text::prefix(merged, 80) + "..."));
            run->completion(TranscriptionOutcome::success(merged));
            return;
        }
        // Nothing was heard in any piece, so the recording gets one more try in full, within
        // whatever is left of the deadline.
        warning("Reliable chunked transcription assembled empty text, falling back to single-pass file transcription");
        transcribeFileBeforeDeadline(run->url, run->recognizer, run->deadline, run->completion, run->duration,
                                     run->stop);
        return;
    }
    const auto& piece = run->plan[index];
    std::filesystem::path slice;
    // Shared with the completion below, so the claim on the slice lasts until its transcription
    // has come back.
    auto hold = std::make_shared<platform::FileHold>();
    try {
        slice = writeAudioSlice(run->url, piece.startTime, piece.duration, hold.get());
    } catch (...) {
        // Failing to write a slice ends the run with that error; the single-pass fallback is kept
        // for failures of the recognition.
        run->completion(TranscriptionOutcome::failure(std::current_exception()));
        return;
    }
    info("Transcribing segment " + std::to_string(index + 1) + "/" + std::to_string(run->plan.size()) + " [" +
         piece.label + "] start=" + text::fixed(piece.startTime, 2) + "s duration=" +
         text::fixed(piece.duration, 2) + "s");
    transcribeFileBeforeDeadline(
        slice, run->recognizer, run->deadline,
        [weak = weak_from_this(), run, index, slice, hold](TranscriptionOutcome outcome) {
            // Done before looking at the outcome, so the slice goes on success, on failure and
            // when this object no longer exists.
            removeAudioSlice(slice);
            *hold = platform::FileHold();
            auto self = weak.lock();
            if (!self) {
                run->completion(failed(TranscriptionError::Code::transcriptionFailed));
                return;
            }
            if (!outcome.ok()) {
                error("Reliable chunk transcription failed for segment [" + run->plan[index].label +
                      "]: " + outcome.errorDescription());
                warning("Falling back to single-pass file transcription because a chunk failed");
                // One failed piece discards the texts gathered so far, since a join would have a
                // gap. The whole file is tried instead; after a stop or a passed deadline that
                // attempt fails at once.
                self->transcribeFileBeforeDeadline(run->url, run->recognizer, run->deadline, run->completion,
                                                   run->duration, run->stop);
                return;
            }
            const std::string trimmed = text::trimmed(outcome.value());
            if (!trimmed.empty()) run->texts.push_back(trimmed);
            // A silent piece has no words either, but it leaves the flag alone because it adds
            // nothing that needs placing.
            if (!trimmed.empty() && outcome.words().empty()) run->allTimed = false;
            const auto& piece = run->plan[index];
            // Stored for silent pieces too, together with the piece's place in the recording.
            run->timed.push_back({piece.startTime, piece.duration, outcome.words()});
            self->transcribeNextPiece(run, index + 1);
        },
        piece.duration, run->stop);
}

void FileTranscription::transcribeFileBeforeDeadline(const std::filesystem::path& url,
                                                     platform::LocaleRecognizerRef recognizer,
                                                     std::optional<MonotonicTime> deadline,
                                                     TranscriptionCompletion completion, double seconds, StopRef stop) {
    // Long audio gets time in proportion to its length, and short audio at least the fixed
    // timeout.
    double timeout = std::max(fileTranscriptionTimeout, seconds * timeoutPerSecondOfAudio);
    if (deadline) {
        // A deadline replaces that estimate altogether, whether the time left is shorter or
        // longer.
        timeout = platform::Duration(*deadline - Platform::clock().now()).count();
        if (timeout <= 0) {
            completion(failed(TranscriptionError::Code::transcriptionFailed));
            return;
        }
    }
    transcribeFile(url, std::move(recognizer), timeout, std::move(completion), std::move(stop));
}

// Runs one recognition and delivers one result. The recognizer's handler and the timer race for
// it, and OneShotCompletion lets the first through. The checks at the top complete directly on the
// calling thread, before any task exists.
void FileTranscription::transcribeFile(const std::filesystem::path& url, platform::LocaleRecognizerRef recognizer,
                                       double timeout, TranscriptionCompletion completion, StopRef stop) {
    if (stop && stop->stopped()) {
        completion(failed(TranscriptionError::Code::transcriptionFailed));
        return;
    }
    if (!recognizer || !recognizer->isAvailable()) {
        completion(failed(TranscriptionError::Code::recognizerNotAvailable));
        return;
    }
    if (Platform::permissions().speechRecognitionStatus() != platform::PermissionStatus::Authorized) {
        completion(failed(TranscriptionError::Code::notAuthorized));
        return;
    }
    info("Starting file-based transcription: " + url.filename().string() + " (locale: " +
         recognizer->localeIdentifier() + ")");

    platform::SpeechURLRecognitionRequest request;
    request.url = url;
    request.options.shouldReportPartialResults = false;
    request.options.requiresOnDeviceRecognition = true;
    request.options.taskHint = "dictation";
    request.options.contextualStrings = recognition_->contextualStrings();

    auto once = std::make_shared<OneShotCompletion>();
    // Every completion continues on the file queue, never on the recognizer's handler queue.
    auto deliver = [queue = fileQueue_, completion = std::move(completion)](TranscriptionOutcome outcome) {
        // The queue itself is captured, not this object, so a result still gets through if
        // FileTranscription has been destroyed meanwhile.
        queue->async([completion, outcome = std::move(outcome)]() mutable { completion(std::move(outcome)); });
    };

    auto task = recognizer->recognitionTask(
        request, [once, deliver, stop](const std::optional<platform::SpeechRecognitionResult>& result,
                                       const std::optional<platform::SpeechRecognitionError>& recognitionError) {
            platform::CancellableRef timer;
            if (recognitionError) {
                // Claiming comes before cancelling the timer, so a timer that fires at this moment
                // finds the result taken.
                if (!once->claim(timer)) return;
                if (timer) timer->cancel();
                // Cancelling through Stop comes back as a recognition error; it was asked for, so
                // it is not logged as one.
                if (stop && stop->stopped())
                    info("File transcription stopped: its text is no longer wanted");
                else
                    error("File transcription error: " + recognitionError->description());
                deliver(TranscriptionOutcome::failure(RecognitionTaskError(*recognitionError)));
                return;
            }
            // Anything that is neither an error nor final is ignored, and the timer limits how
            // long the wait for the rest can last.
            if (!result || !result->isFinal) return;
            if (!once->claim(timer)) return;
            if (timer) timer->cancel();
            const std::string& text = result->bestTranscription.formattedString;
            info("File transcription complete: " + Logger::privateValue(text::prefix(text, 80) + "..."));
            // The segments go along because transcribeNextPiece needs their times to join pieces.
            deliver(TranscriptionOutcome::success(text, result->bestTranscription.segments));
        });

    // Catches a stop that came after the check at the top but before the task could be registered.
    if (stop && task && !stop->hold(task)) task->cancel();
    // Even a nearly spent deadline gets minimumWait, so a run can end slightly after it.
    const double wait = std::max(timeout, minimumWait);
    auto timer = fileQueue_->asyncAfter(platform::Duration(wait), [once, task, deliver, wait] {
        // A task that was cancelled elsewhere did not time out, so no timeout is reported for it.
        if (task && task->isCancelled()) return;
        platform::CancellableRef self;
        // Claims first and cancels after, so an error that the cancellation brings finds the
        // result already taken and is not delivered as well. The timer handed back is this one,
        // which has already fired.
        if (!once->claim(self)) return;
        if (task) task->cancel();
        error("File transcription timed out after " + text::fixed(wait, 1) + "s");
        deliver(failed(TranscriptionError::Code::transcriptionFailed));
    });
    // The recognizer may have answered before the timer existed, in which case claim had nothing
    // to hand out and the timer is cancelled here. Otherwise it is stored under the same lock for
    // claim to pick up.
    std::lock_guard guard(once->lock);
    if (once->hasResumed)
        timer->cancel();
    else
        once->timer = std::move(timer);
}

// Frames divided by frames per second: 441000 frames at 44100 Hz are 10 s.
double FileTranscription::audioDuration(const std::filesystem::path& url) {
    auto file = audioFiles()->openFile(url);
    const double rate = file->processingFormat().sampleRate;
    // A zero or NaN rate would otherwise give the planners an infinite or NaN length.
    if (!(rate > 0)) throw TranscriptionError(TranscriptionError::Code::transcriptionFailed);
    return static_cast<double>(file->length()) / rate;
}

// Copies a stretch of the recording into a new temporary file and returns its path. The caller
// must delete that file, and receives the claim on it when it passes a hold.
std::filesystem::path FileTranscription::writeAudioSlice(const std::filesystem::path& url, double start,
                                                            double duration, platform::FileHold* hold) {
    auto engine = audioFiles();
    auto source = engine->openFile(url);
    const platform::AudioFormat format = source->processingFormat();
    const double rate = format.sampleRate;
    const std::int64_t length = source->length();

    // Seconds become whole frames by truncation: 4 s at 44100 Hz is frame 176400.
    auto startFrame = static_cast<std::int64_t>(start * rate);
    if (startFrame < 0) {
        if (length <= 0) throw TranscriptionError(TranscriptionError::Code::transcriptionFailed);
        startFrame = 0;
    }
    // A start at or past the end has no audio to copy and is an error, not an empty slice.
    if (startFrame >= length) throw TranscriptionError(TranscriptionError::Code::transcriptionFailed);
    const auto frameCount = static_cast<std::int64_t>(duration * rate);

    const std::filesystem::path sliceURL = TemporaryAudioFiles::newSliceURL();
    std::unique_ptr<platform::AudioFile> slice;
    {
        // Held until the claim is taken, for the same reason as when a recording is created: a
        // sweep must not meet the slice unclaimed.
        const platform::FolderSweepLock creating(TemporaryAudioFiles::folder(), platform::FolderSweepLock::Mode::creating);
        // Taking over the source's settings keeps the slice in the recording's own file format.
        slice = engine->createFile(sliceURL, source->fileSettings());
        if (hold) *hold = platform::FileHold(sliceURL);
    }
    try {
        source->setFramePosition(startFrame);
        // Cut off at the end of the file and at least one frame, so a tiny duration does not
        // produce an empty slice. 6 s at 16000 Hz is 96000 frames, copied as 11 blocks of 8192 and
        // one of 5888.
        std::int64_t remaining = std::max<std::int64_t>(1, std::min(length - startFrame, frameCount));
        while (remaining > 0) {
            const auto n = static_cast<std::uint32_t>(std::min<std::int64_t>(remaining, kSliceBlockFrames));
            auto buffer = platform::AudioPCMBuffer::make(format, n);
            // A buffer without all its channels is treated as a failed allocation, before anything
            // is read into it.
            if (buffer.channels.size() != format.channelCount)
                throw TranscriptionError(TranscriptionError::Code::bufferCreationFailed);
            source->read(buffer, n);
            // A read that yields nothing would leave `remaining` unchanged and the loop endless.
            // The slice then simply ends earlier than asked.
            if (buffer.frameLength == 0) break;
            slice->write(buffer);
            remaining -= buffer.frameLength;
        }
    } catch (...) {
        // A half-written slice is of no use to anyone; it must not outlive the failed run.
        slice.reset();
        // The reset above closes the file first, because some platforms refuse to delete an open
        // one.
        removeAudioSlice(sliceURL);
        throw;
    }
    return sliceURL;
}

void FileTranscription::removeAudioSlice(const std::filesystem::path& url) {
    // Removal is best effort: a slice that is already gone or cannot be deleted does not disturb
    // the transcription.
    std::error_code ignored;
    std::filesystem::remove(url, ignored);
}

}  // namespace vantrel
