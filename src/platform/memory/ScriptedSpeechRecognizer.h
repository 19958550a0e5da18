#pragma once

#include "platform/Clock.h"
#include "platform/SpeechRecognizer.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vantrel::platform::memory {

// A recognition task whose results the test decides. Everything it sends reaches the handler
// through the main queue, so it arrives when the test runs the loop; after cancel() only the
// cancellation error arrives.
class ScriptedRecognitionTask final : public SpeechRecognitionTask,
                                      public std::enable_shared_from_this<ScriptedRecognitionTask> {
public:
    ScriptedRecognitionTask(std::string locale, RecognitionHandler handler,
                            std::shared_ptr<SpeechAudioBufferRecognitionRequest> bufferRequest,
                            std::optional<SpeechURLRecognitionRequest> urlRequest);

    void cancel() override;
    bool isCancelled() const override { return cancelled_; }

    void sendPartial(const std::string& text);
    void sendFinal(const std::string& text, std::vector<TranscriptionSegment> segments = {});
    void sendError(const SpeechRecognitionError& error);
    // Same, after `delay` on the fake clock.
    void sendFinalAfter(Duration delay, const std::string& text, std::vector<TranscriptionSegment> segments = {});
    void sendErrorAfter(Duration delay, const SpeechRecognitionError& error);

    const std::string& localeIdentifier() const { return locale_; }
    const std::shared_ptr<SpeechAudioBufferRecognitionRequest>& bufferRequest() const { return bufferRequest_; }
    const std::optional<SpeechURLRecognitionRequest>& urlRequest() const { return urlRequest_; }
    const RecognitionOptions& options() const;
    // Models a recognizer that had results in flight when it was cancelled: they still arrive.
    void setDeliversAfterCancel(bool delivers) { deliversAfterCancel_ = delivers; }

    // Plays a transcript as the audio arrives: a partial with one more word every
    // `buffersPerWord` buffers, the whole text as the final result when the audio ends.
    void playTranscript(std::string transcript, int buffersPerWord);

private:
    void post(std::optional<SpeechRecognitionResult> result, std::optional<SpeechRecognitionError> error,
              Duration delay = Duration{0});
    void onAudio();

    std::string locale_;
    RecognitionHandler handler_;
    std::shared_ptr<SpeechAudioBufferRecognitionRequest> bufferRequest_;
    std::optional<SpeechURLRecognitionRequest> urlRequest_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> deliversAfterCancel_{false};

    std::mutex playMutex_;
    std::vector<std::string> transcriptWords_;
    int buffersPerWord_ = 1;
    std::size_t revealed_ = 0;
    bool playing_ = false;
    bool finished_ = false;
};

class ScriptedLocaleRecognizer;

// Recognizers for a settable set of locales, recording every task they start.
class ScriptedSpeechRecognizer final : public SpeechRecognizer,
                                       public std::enable_shared_from_this<ScriptedSpeechRecognizer> {
public:
    // What a file request answers: a final text, an error, or (neither) nothing at all.
    struct FileResponse {
        std::optional<std::string> text;
        std::optional<SpeechRecognitionError> error;
        Duration delay{0};
        // The words of `text` with their times in the file, as a recognizer that times words gives them.
        std::vector<TranscriptionSegment> segments = {};
    };
    using FileResponder = std::function<FileResponse(const SpeechURLRecognitionRequest&)>;

    LocaleRecognizerRef recognizer(const std::string& localeIdentifier) override;
    std::string systemLocaleIdentifier() const override;

    void setSupportedLocales(std::set<std::string> locales);
    void setSystemLocale(std::string identifier);
    void setAvailable(bool available) { available_ = available; }
    // What the locale recognizers report as their longest whole utterance (nothing by default).
    void setLongestWholeUtterance(std::optional<double> seconds);
    std::optional<double> longestWholeUtterance() const;
    bool available() const { return available_; }
    // Buffer tasks started from now on play these transcripts, one per task, in order; a task
    // with none left waits for the test.
    void queueTranscripts(std::vector<std::string> transcripts, int buffersPerWord = 2);
    // How file tasks answer; without a responder they finish with an empty text at once.
    void setFileResponder(FileResponder responder);

    std::vector<std::shared_ptr<ScriptedRecognitionTask>> tasks() const;
    std::vector<std::shared_ptr<ScriptedRecognitionTask>> bufferTasks() const;
    std::vector<std::shared_ptr<ScriptedRecognitionTask>> fileTasks() const;
    std::shared_ptr<ScriptedRecognitionTask> lastBufferTask() const;
    // Lets go of the tasks kept for the test to look at: their handlers hold what they report to,
    // which may hold this recognizer.
    void forgetTasks();

    // Used by the locale recognizers.
    SpeechRecognitionTaskRef startTask(const std::string& locale,
                                       std::shared_ptr<SpeechAudioBufferRecognitionRequest> request,
                                       RecognitionHandler handler);
    SpeechRecognitionTaskRef startTask(const std::string& locale, const SpeechURLRecognitionRequest& request,
                                       RecognitionHandler handler);

private:
    mutable std::mutex mutex_;
    std::set<std::string> supported_{"en-US"};
    std::string systemLocale_ = "en-US";
    std::atomic<bool> available_{true};
    std::optional<double> longestWholeUtterance_;
    std::deque<std::string> transcripts_;
    int buffersPerWord_ = 2;
    FileResponder fileResponder_;
    std::vector<std::shared_ptr<ScriptedRecognitionTask>> tasks_;
};

}  // namespace vantrel::platform::memory
