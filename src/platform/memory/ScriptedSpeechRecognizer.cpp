/*
 * Turns scripted results into recognition callbacks. A locale recognizer passes each request to
 * startTask, which records a task and then either plays the next queued transcript as audio
 * arrives or asks the file responder for an answer. Results, errors and cancellations all go
 * through post, which puts the handler call on the main queue. The recognizer's settings and task
 * list share one mutex, while each task guards its playback state with its own.
 */
#include "platform/memory/ScriptedSpeechRecognizer.h"

#include "platform/Platform.h"

#include <sstream>

namespace vantrel::platform::memory {

// MARK: - Task

ScriptedRecognitionTask::ScriptedRecognitionTask(std::string locale, RecognitionHandler handler,
                                                 std::shared_ptr<SpeechAudioBufferRecognitionRequest> bufferRequest,
                                                 std::optional<SpeechURLRecognitionRequest> urlRequest)
    : locale_(std::move(locale)),
      handler_(std::move(handler)),
      bufferRequest_(std::move(bufferRequest)),
      urlRequest_(std::move(urlRequest)) {}

// Needs one of the two requests to be present. Both startTask overloads ensure that by passing a
// request of one kind and leaving the other empty.
const RecognitionOptions& ScriptedRecognitionTask::options() const {
    return bufferRequest_ ? bufferRequest_->options : urlRequest_->options;
}

// The closure holds a strong reference, so the task outlives a pending delivery even if everyone
// else has let go of it. shared_from_this also means the task must already be owned by a
// shared_ptr.
void ScriptedRecognitionTask::post(std::optional<SpeechRecognitionResult> result,
                                   std::optional<SpeechRecognitionError> error, Duration delay) {
    auto deliver = [self = shared_from_this(), result = std::move(result), error = std::move(error)] {
        const bool cancellation = error && error->code == SpeechRecognitionError::kCancelledCode;
        // Cancellation is checked at delivery, not at posting, so a result posted before cancel()
        // but not yet run is dropped too. Errors with the cancelled code pass, as does everything
        // when deliversAfterCancel_ is set.
        if (self->cancelled_ && !cancellation && !self->deliversAfterCancel_) return;
        if (self->handler_) self->handler_(result, error);
    };
    if (delay.count() > 0)
        Platform::mainQueue().asyncAfter(delay, std::move(deliver));
    else
        Platform::mainQueue().async(std::move(deliver));
}

void ScriptedRecognitionTask::cancel() {
    // The exchange lets only the first call post the error; repeated or concurrent calls return
    // here.
    if (cancelled_.exchange(true)) return;
    post(std::nullopt, SpeechRecognitionError::cancelled());
}

void ScriptedRecognitionTask::sendPartial(const std::string& text) {
    post(SpeechRecognitionResult{{text, {}}, false}, std::nullopt);
}

void ScriptedRecognitionTask::sendFinal(const std::string& text, std::vector<TranscriptionSegment> segments) {
    post(SpeechRecognitionResult{{text, std::move(segments)}, true}, std::nullopt);
}

void ScriptedRecognitionTask::sendError(const SpeechRecognitionError& error) { post(std::nullopt, error); }

void ScriptedRecognitionTask::sendFinalAfter(Duration delay, const std::string& text,
                                             std::vector<TranscriptionSegment> segments) {
    post(SpeechRecognitionResult{{text, std::move(segments)}, true}, std::nullopt, delay);
}

void ScriptedRecognitionTask::sendErrorAfter(Duration delay, const SpeechRecognitionError& error) {
    post(std::nullopt, error, delay);
}

void ScriptedRecognitionTask::playTranscript(std::string transcript, int buffersPerWord) {
    {
        std::lock_guard lock(playMutex_);
        std::istringstream in(transcript);
        for (std::string word; in >> word;) transcriptWords_.push_back(word);
        // At least 1, because onAudio divides by this value.
        buffersPerWord_ = std::max(1, buffersPerWord);
        playing_ = true;
    }
    if (!bufferRequest_) return;
    // The listener holds the task weakly: the task owns the request, so a strong reference stored
    // there would keep both alive in a cycle. The lock above must be released before onAudio runs,
    // since it takes the same non-recursive mutex.
    bufferRequest_->setAudioListener([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->onAudio();
    });
    onAudio();  // audio that arrived before the task started
}

// Works out the progress from the request's total buffer count, so it can be called at any time
// and any number of times. Text is built under the lock and posted after it is released.
void ScriptedRecognitionTask::onAudio() {
    if (cancelled_) return;
    std::optional<std::string> partial;
    std::optional<std::string> final;
    {
        std::lock_guard lock(playMutex_);
        if (!playing_ || finished_) return;
        // Whole words only, capped at the transcript's length: with 5 words and 2 buffers per
        // word, 7 buffers give 7 / 2 = 3 words, and 20 buffers give 5.
        const std::size_t due =
            std::min(transcriptWords_.size(), bufferRequest_->appendedCount() / static_cast<std::size_t>(buffersPerWord_));
        // A partial goes out only when the count grows. If it jumps from 1 to 3, one partial
        // carries all three words.
        if (due > revealed_) {
            revealed_ = due;
            std::string text;
            for (std::size_t i = 0; i < revealed_; ++i) text += (i ? " " : "") + transcriptWords_[i];
            partial = text;
        }
        // The end of audio yields the complete transcript, even when too few buffers came to
        // reveal every word. finished_ keeps later calls from sending a second final.
        if (bufferRequest_->isEnded()) {
            finished_ = true;
            std::string text;
            for (std::size_t i = 0; i < transcriptWords_.size(); ++i) text += (i ? " " : "") + transcriptWords_[i];
            final = text;
        }
    }
    // When the same call also produced the final, the partial is skipped, as the final already
    // contains its words.
    if (partial && !final) sendPartial(*partial);
    if (final) sendFinal(*final);
}

// MARK: - Recognizers

class ScriptedLocaleRecognizer final : public LocaleRecognizer {
public:
    ScriptedLocaleRecognizer(std::shared_ptr<ScriptedSpeechRecognizer> owner, std::string locale)
        : owner_(std::move(owner)), locale_(std::move(locale)) {}
    const std::string& localeIdentifier() const override { return locale_; }
    bool isAvailable() const override { return owner_->available(); }
    SpeechRecognitionTaskRef recognitionTask(std::shared_ptr<SpeechAudioBufferRecognitionRequest> request,
                                             RecognitionHandler handler) override {
        return owner_->startTask(locale_, std::move(request), std::move(handler));
    }
    SpeechRecognitionTaskRef recognitionTask(const SpeechURLRecognitionRequest& request,
                                             RecognitionHandler handler) override {
        return owner_->startTask(locale_, request, std::move(handler));
    }
    std::optional<double> longestWholeUtterance() const override { return owner_->longestWholeUtterance(); }

private:
    // Shared ownership keeps the scripted recognizer alive for as long as a locale recognizer made
    // from it is in use.
    std::shared_ptr<ScriptedSpeechRecognizer> owner_;
    std::string locale_;
};

// Returns null for a locale outside the supported set. The set is consulted only here, so changing
// it later does not affect recognizers already handed out.
LocaleRecognizerRef ScriptedSpeechRecognizer::recognizer(const std::string& localeIdentifier) {
    std::lock_guard lock(mutex_);
    if (!supported_.count(localeIdentifier)) return nullptr;
    return std::make_shared<ScriptedLocaleRecognizer>(shared_from_this(), localeIdentifier);
}

std::string ScriptedSpeechRecognizer::systemLocaleIdentifier() const {
    std::lock_guard lock(mutex_);
    return systemLocale_;
}

void ScriptedSpeechRecognizer::setSupportedLocales(std::set<std::string> locales) {
    std::lock_guard lock(mutex_);
    supported_ = std::move(locales);
}

void ScriptedSpeechRecognizer::setSystemLocale(std::string identifier) {
    std::lock_guard lock(mutex_);
    systemLocale_ = std::move(identifier);
}

void ScriptedSpeechRecognizer::queueTranscripts(std::vector<std::string> transcripts, int buffersPerWord) {
    std::lock_guard lock(mutex_);
    transcripts_.insert(transcripts_.end(), transcripts.begin(), transcripts.end());
    // One pace serves the whole queue: this value also applies to transcripts queued earlier that
    // no task has taken yet.
    buffersPerWord_ = buffersPerWord;
}

void ScriptedSpeechRecognizer::setLongestWholeUtterance(std::optional<double> seconds) {
    std::lock_guard lock(mutex_);
    longestWholeUtterance_ = seconds;
}

std::optional<double> ScriptedSpeechRecognizer::longestWholeUtterance() const {
    std::lock_guard lock(mutex_);
    return longestWholeUtterance_;
}

void ScriptedSpeechRecognizer::setFileResponder(FileResponder responder) {
    std::lock_guard lock(mutex_);
    fileResponder_ = std::move(responder);
}

SpeechRecognitionTaskRef ScriptedSpeechRecognizer::startTask(const std::string& locale,
                                                             std::shared_ptr<SpeechAudioBufferRecognitionRequest> request,
                                                             RecognitionHandler handler) {
    auto task = std::make_shared<ScriptedRecognitionTask>(locale, std::move(handler), request, std::nullopt);
    std::optional<std::string> transcript;
    int perWord = 1;
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(task);
        // Taking the transcript under the same lock that records the task gives each transcript to
        // one task, in the order the tasks are recorded.
        if (!transcripts_.empty()) {
            transcript = transcripts_.front();
            transcripts_.pop_front();
            perWord = buffersPerWord_;
        }
    }
    if (transcript) task->playTranscript(*transcript, perWord);
    return task;
}

SpeechRecognitionTaskRef ScriptedSpeechRecognizer::startTask(const std::string& locale,
                                                             const SpeechURLRecognitionRequest& request,
                                                             RecognitionHandler handler) {
    auto task = std::make_shared<ScriptedRecognitionTask>(locale, std::move(handler), nullptr, request);
    FileResponder responder;
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(task);
        // Copied so that it can be called without the lock. A responder that calls back into this
        // recognizer, for example tasks(), would otherwise deadlock on the mutex.
        responder = fileResponder_;
    }
    const FileResponse response = responder ? responder(request) : FileResponse{std::string(), std::nullopt, Duration{0}};
    // An error wins over a text when the response has both. With neither, nothing is posted and
    // the task stays open until the test sends something or it is cancelled.
    if (response.error)
        task->sendErrorAfter(response.delay, *response.error);
    else if (response.text)
        task->sendFinalAfter(response.delay, *response.text, response.segments);
    return task;
}

// Locals are destroyed in reverse order, so the vector has to be declared before the guard.
// Dropping a task can destroy its handler and whatever that holds, which must not happen while
// mutex_ is held.
void ScriptedSpeechRecognizer::forgetTasks() {
    std::vector<std::shared_ptr<ScriptedRecognitionTask>> forgotten;  // released outside the lock
    std::lock_guard lock(mutex_);
    forgotten.swap(tasks_);
}

std::vector<std::shared_ptr<ScriptedRecognitionTask>> ScriptedSpeechRecognizer::tasks() const {
    std::lock_guard lock(mutex_);
    return tasks_;
}

std::vector<std::shared_ptr<ScriptedRecognitionTask>> ScriptedSpeechRecognizer::bufferTasks() const {
    std::vector<std::shared_ptr<ScriptedRecognitionTask>> out;
    // tasks() locks and returns a copy, so the filtering runs without the mutex and must not be
    // wrapped in another lock of it.
    for (const auto& task : tasks())
        if (task->bufferRequest()) out.push_back(task);
    return out;
}

std::vector<std::shared_ptr<ScriptedRecognitionTask>> ScriptedSpeechRecognizer::fileTasks() const {
    std::vector<std::shared_ptr<ScriptedRecognitionTask>> out;
    for (const auto& task : tasks())
        if (task->urlRequest()) out.push_back(task);
    return out;
}

// The most recently started buffer task still recorded, or null when there is none, as after
// forgetTasks().
std::shared_ptr<ScriptedRecognitionTask> ScriptedSpeechRecognizer::lastBufferTask() const {
    auto all = bufferTasks();
    return all.empty() ? nullptr : all.back();
}

}  // namespace vantrel::platform::memory
