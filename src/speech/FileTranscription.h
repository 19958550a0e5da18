#pragma once

#include "platform/Clock.h"
#include "platform/DispatchQueue.h"
#include "platform/FileHold.h"
#include "platform/SpeechRecognizer.h"
#include "speech/TranscriptionOutcome.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vantrel {

class TranscriptionService;
struct ChunkedTranscriptionRun;
struct EnglishLocaleRun;

// Transcribes a dictation's recording as a whole: as one utterance up to the longest the recognizer
// hears at once, in overlapping pieces beyond (or, for a recognizer that limits every request, past
// a few seconds), under a deadline all pieces share, or across the English locales one after
// another. The recognizer and
// the recognition hints are the streaming service's, so a file is heard the way the live audio was.
//
// Threads: each entry point completes exactly once, on this object's file-transcription queue (or
// at once on the caller's thread when it cannot start). Create instances with std::make_shared:
// pending steps hold the object weakly and fail when it is gone.
class FileTranscription : public std::enable_shared_from_this<FileTranscription> {
public:
    // Without a deadline a request waits this long, and longer for a recording longer than the 12 s
    // a piece of the cut plan holds at most, in the same proportion: a recording heard whole is
    // given the time its pieces would have had.
    static constexpr double fileTranscriptionTimeout = 30.0;
    static constexpr double timeoutPerSecondOfAudio = fileTranscriptionTimeout / 12.0;
    static constexpr double minimumWait = 0.25;

    using LocaleTextCompletion = std::function<void(std::string text, std::string localeIdentifier)>;

    // Ends a transcription whose text is no longer wanted, so it gives the processor back at once
    // instead of decoding on to its end or its deadline. Its completion still comes, as a failure.
    class Stop {
    public:
        void stop();
        bool stopped() const;
        // The task the transcription runs now; false (and the task is to be cancelled) once stopped.
        bool hold(const platform::SpeechRecognitionTaskRef& task);

    private:
        mutable std::mutex lock_;
        bool stopped_ = false;
        // Weakly: the task holds its handler, and through it whoever holds this. A task no one
        // holds has ended.
        std::weak_ptr<platform::SpeechRecognitionTask> task_;
    };
    using StopRef = std::shared_ptr<Stop>;

    explicit FileTranscription(std::shared_ptr<TranscriptionService> recognition);

    void transcribeRecordedFile(const std::filesystem::path& url, TranscriptionCompletion completion);
    void transcribeRecordedFileWithDeadline(const std::filesystem::path& url, double timeout,
                                            TranscriptionCompletion completion, StopRef stop = nullptr);
    void transcribeRecordedFileWithLocale(const std::filesystem::path& url, const std::string& locale,
                                          std::optional<platform::MonotonicTime> deadline,
                                          TranscriptionCompletion completion, StopRef stop = nullptr);
    // Never fails: (empty text, locale) when nothing worked.
    void transcribeAcrossEnglishLocales(const std::filesystem::path& url, double budget,
                                        LocaleTextCompletion completion, StopRef stop = nullptr);
    void transcribeReliably(const std::filesystem::path& url, platform::LocaleRecognizerRef recognizer,
                            std::optional<platform::MonotonicTime> deadline, TranscriptionCompletion completion,
                            StopRef stop = nullptr);
    // `seconds`: the audio's length, which sets the wait without a deadline.
    void transcribeFileBeforeDeadline(const std::filesystem::path& url, platform::LocaleRecognizerRef recognizer,
                                      std::optional<platform::MonotonicTime> deadline,
                                      TranscriptionCompletion completion, double seconds = 0, StopRef stop = nullptr);
    void transcribeFile(const std::filesystem::path& url, platform::LocaleRecognizerRef recognizer, double timeout,
                        TranscriptionCompletion completion, StopRef stop = nullptr);
    // Seconds; throws.
    static double audioDuration(const std::filesystem::path& url);
    // A new slice file holding [start, start + duration) of the recording; throws. A slice that
    // fails half-way is removed. With `hold`, the slice is held there from its creation, so a sweep
    // by any Vantrel process of the user leaves it alone while it is read.
    static std::filesystem::path writeAudioSlice(const std::filesystem::path& url, double start, double duration,
                                                 platform::FileHold* hold = nullptr);
    static void removeAudioSlice(const std::filesystem::path& url);

private:
    void tryEnglishLocale(std::shared_ptr<EnglishLocaleRun> run, std::size_t index);
    void transcribeNextPiece(std::shared_ptr<ChunkedTranscriptionRun> run, std::size_t index);

    std::shared_ptr<TranscriptionService> recognition_;
    platform::DispatchQueueRef fileQueue_;
};

}  // namespace vantrel
