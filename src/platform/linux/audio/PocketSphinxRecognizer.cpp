/*
 * Offers PocketSphinx recognition for a single locale and works out the system's locale from the
 * environment. The recognizer builds one Locale, which shares its decoder pool and thread counter;
 * a recognition request becomes a PocketSphinxTask that runs on its own thread and answers through
 * the main queue. The Locale remembers its tasks weakly, so that the destructor can cancel those
 * still alive and then wait for their threads.
 */
#include "platform/linux/audio/PocketSphinxRecognizer.h"

#include "platform/Platform.h"

#include <cstdlib>
#include <vector>

namespace vantrel::platform::linux_audio {

class PocketSphinxRecognizer::Locale final : public LocaleRecognizer {
public:
    Locale(std::shared_ptr<PocketSphinxDecoderPool> pool, std::shared_ptr<RecognitionThreads> threads)
        : pool_(std::move(pool)), threads_(std::move(threads)) {}

    const std::string& localeIdentifier() const override { return identifier_; }
    bool isAvailable() const override { return pool_->model().isInstalled(); }
    std::string unavailableReason() const override { return pool_->model().missingPart().value_or(""); }

    SpeechRecognitionTaskRef recognitionTask(std::shared_ptr<SpeechAudioBufferRecognitionRequest> request,
                                             RecognitionHandler handler) override {
        auto task = makeTask(std::move(handler));
        task->start(std::move(request));
        track(task);
        return task;
    }
    SpeechRecognitionTaskRef recognitionTask(const SpeechURLRecognitionRequest& request,
                                             RecognitionHandler handler) override {
        auto task = makeTask(std::move(handler));
        task->start(request);
        track(task);
        return task;
    }
    std::optional<double> longestWholeUtterance() const override {
        return PocketSphinxDecoder::maxWholeUtteranceSeconds;
    }

    void cancelAll() {
        std::lock_guard lock(mutex_);
        // The list does not keep tasks alive, a running task's own thread does: an entry that no
        // longer locks has nothing to cancel.
        for (const auto& weak : tasks_)
            if (auto task = weak.lock()) task->cancel();
        tasks_.clear();
    }

private:
    std::shared_ptr<PocketSphinxTask> makeTask(RecognitionHandler handler) {
        // The handler queue is fixed now: a task never reaches for the service set from its thread.
        return std::make_shared<PocketSphinxTask>(pool_, threads_, std::move(handler), Platform::current().mainQueue);
    }
    void track(const std::shared_ptr<PocketSphinxTask>& task) {
        std::lock_guard lock(mutex_);
        // Entries of destroyed tasks go whenever a new one comes, so the list does not grow with
        // every recognition made.
        std::erase_if(tasks_, [](const auto& weak) { return weak.expired(); });
        tasks_.push_back(task);
    }

    std::string identifier_ = PocketSphinxRecognizer::localeIdentifier;
    std::shared_ptr<PocketSphinxDecoderPool> pool_;
    std::shared_ptr<RecognitionThreads> threads_;
    std::mutex mutex_;
    std::vector<std::weak_ptr<PocketSphinxTask>> tasks_;
};

// Members are initialised in the order the class declares them: pool_ and threads_ stand before
// english_, so both exist when the Locale copies them.
PocketSphinxRecognizer::PocketSphinxRecognizer(PocketSphinxModel model, std::filesystem::path normalisationFile,
                                               std::vector<std::string> commandPhrases)
    : pool_(std::make_shared<PocketSphinxDecoderPool>(std::move(model), 2, std::move(normalisationFile),
                                                      std::move(commandPhrases))),
      english_(std::make_shared<Locale>(pool_, threads_)) {}

PocketSphinxRecognizer::~PocketSphinxRecognizer() {
    english_->cancelAll();
    std::unique_lock lock(threads_->mutex);
    // A thread that outlasts shutdownWait is left running. Its task holds its own references to
    // the pool and the counter, so both outlive the recognizer.
    threads_->finished.wait_for(lock, shutdownWait, [this] { return threads_->running == 0; });
}

LocaleRecognizerRef PocketSphinxRecognizer::recognizer(const std::string& identifier) {
    if (identifier != localeIdentifier) return nullptr;
    return english_;
}

std::string PocketSphinxRecognizer::systemLocaleIdentifier() const {
    // The first variable that is set and not empty wins: an empty LC_ALL, no LC_MESSAGES and
    // LANG=de_DE.UTF-8 give "de-DE", for which recognizer() returns null.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value) return localeIdentifierFromPosix(value);
    return localeIdentifier;
}

std::string PocketSphinxRecognizer::localeIdentifierFromPosix(const std::string& posixLocale) {
    // Encoding and modifier are cut off before the comparison, so "C.UTF-8" counts as "C", and
    // "sr_RS@latin" becomes "sr-RS".
    std::string name = posixLocale.substr(0, posixLocale.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return localeIdentifier;
    for (auto& c : name)
        if (c == '_') c = '-';
    return name;
}

}  // namespace vantrel::platform::linux_audio
