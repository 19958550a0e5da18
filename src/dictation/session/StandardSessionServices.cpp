#include "dictation/session/StandardSessionServices.h"

#include "app/AppState.h"
#include "app/KeptAsideNotice.h"
#include "app/Logger.h"
#include "dictation/ClipboardService.h"
#include "dictation/FieldDetectionService.h"
#include "dictation/SmartContextService.h"
#include "dictation/WindowFocusReturn.h"
#include "history/HistoryService.h"
#include "platform/FileHold.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "polish/CorrectionMemoryService.h"
#include "speech/AudioFeedbackService.h"
#include "speech/AudioService.h"
#include "speech/FileTranscription.h"
#include "speech/TranscriptionOutcome.h"
#include "speech/TranscriptionService.h"
#include "speech/UntranscribedRecordings.h"
#include "speech/WorkflowMemoryService.h"

#include <map>
#include <mutex>
#include <vector>

namespace vantrel::StandardSessionServices {

namespace {

std::optional<platform::RunningApplication> frontApplication() {
    const auto workspace = platform::Platform::current().workspace;
    return workspace ? workspace->frontmostApplication() : std::nullopt;
}

class TranscriptionSpeech final : public session::SpeechSession {
public:
    explicit TranscriptionSpeech(std::shared_ptr<TranscriptionService> t)
        : t_(std::move(t)), files_(std::make_shared<FileTranscription>(t_)) {}
    void begin(Handlers h) override {
        t_->resetStreamingState();
        t_->prepareSession(true);
        t_->setOnPartialResult(h.partial);
        t_->setOnFinalResult(h.final);
        t_->setOnStreamingError([e = h.error, c = h.cannotRun](const platform::SpeechRecognitionError& error) {
            if (c && error.recognizerCannotRun())
                c(error.message);
            else
                e(error.description());
        });
        t_->startStreaming(true);
    }
    void endAudio() override { t_->endStreamingAudio(); }
    void cancel() override { t_->cancelStreaming(); }
    RecognitionDiagnostics diagnostics() override { return t_->streamingDiagnostics(); }
    void transcribeFile(const std::filesystem::path& file, std::optional<double> timeout,
                        std::function<void(FileText)> done) override {
        if (!timeout) {  // a check that only logs: nothing waits on it, and nothing stops it
            files_->transcribeRecordedFile(file, [done](TranscriptionOutcome o) { done(fileText(o)); });
            return;
        }
        auto stop = running_->add(file);
        files_->transcribeRecordedFileWithDeadline(
            file, *timeout,
            [running = running_, file, stop, done](TranscriptionOutcome o) {
                running->remove(file, stop);
                done(fileText(o));
            },
            stop);
    }
    void transcribeAcrossLocales(const std::filesystem::path& file, double budget,
                                 std::function<void(std::string, std::string)> done) override {
        auto stop = running_->add(file);
        files_->transcribeAcrossEnglishLocales(
            file, budget,
            [running = running_, file, stop, done](std::string text, std::string locale) {
                running->remove(file, stop);
                done(std::move(text), std::move(locale));
            },
            stop);
    }
    void stopTranscribing(const std::filesystem::path& file) override {
        for (const auto& stop : running_->of(file)) stop->stop();
    }

private:
    // The transcriptions of each recording that a later choice may find it no longer needs.
    class Running {
    public:
        FileTranscription::StopRef add(const std::filesystem::path& file) {
            auto stop = std::make_shared<FileTranscription::Stop>();
            std::lock_guard guard(lock_);
            stops_.emplace(file, stop);
            return stop;
        }
        void remove(const std::filesystem::path& file, const FileTranscription::StopRef& stop) {
            std::lock_guard guard(lock_);
            for (auto [at, end] = stops_.equal_range(file); at != end; ++at)
                if (at->second == stop) {
                    stops_.erase(at);
                    return;
                }
        }
        std::vector<FileTranscription::StopRef> of(const std::filesystem::path& file) {
            std::lock_guard guard(lock_);
            std::vector<FileTranscription::StopRef> stops;
            for (auto [at, end] = stops_.equal_range(file); at != end; ++at) stops.push_back(at->second);
            return stops;
        }

    private:
        std::mutex lock_;
        std::multimap<std::filesystem::path, FileTranscription::StopRef> stops_;
    };

    static FileText fileText(const TranscriptionOutcome& o) {
        if (o.ok()) return FileText{o.value(), {}, false};
        FileText failed{std::nullopt, o.errorDescription(), false};
        try {
            std::rethrow_exception(o.error());
        } catch (const RecognitionTaskError& e) {
            failed.recognizerCannotRun = e.error().recognizerCannotRun();
        } catch (...) {
            // Not the recognizer's own failure: this recording, a deadline or a stop.
        }
        return failed;
    }

    std::shared_ptr<TranscriptionService> t_;
    std::shared_ptr<FileTranscription> files_;
    std::shared_ptr<Running> running_ = std::make_shared<Running>();
};

class AudioCapture final : public session::Capture {
public:
    explicit AudioCapture(std::shared_ptr<AudioService> a) : a_(std::move(a)) {}
    void start() override { a_->startRecording(); }
    void stop() override { a_->stopRecording(); }
    void setOnInputLost(std::function<void(const std::string&)> handler) override {
        a_->setOnInputLost(std::move(handler));
    }
    std::optional<std::filesystem::path> recordingFile() override { return a_->audioFileURL(); }
    std::optional<float> peakLevel() override { return a_->peakLevel(); }
    void discardRecording(const std::filesystem::path& file) override { a_->discardRecording(file); }
    std::shared_ptr<void> holdRecording(const std::filesystem::path& file) override {
        auto hold = std::make_shared<platform::FileHold>(file);
        return hold->held() ? hold : nullptr;
    }
    KeptRecording keepUntranscribed(const std::filesystem::path& file) override {
        if (const auto kept = untranscribed()) return kept->keep(file);
        return session::Capture::keepUntranscribed(file);
    }
    std::vector<std::filesystem::path> untranscribedRecordings() override {
        const auto kept = untranscribed();
        if (!kept) return {};
        std::vector<UntranscribedRecordings::SetAside> setAside;
        auto files = kept->transcribable(setAside);
        for (const auto& [file, reason] : setAside) {
            Logger::warning("A recording kept for a later start cannot be transcribed (" + reason +
                                "); it is kept as " + file.string(),
                            Logger::Category::transcription);
            KeptAsideNotice::shared().report(KeptAsideNotice::Kind::recordingNotTranscribed,
                                             "A recording Vantrel kept to transcribe later cannot be transcribed (" +
                                                 reason + "). It is kept as " + file.string() + ".");
        }
        return files;
    }
    void forgetUntranscribed(const std::filesystem::path& file) override {
        if (const auto kept = untranscribed()) kept->forget(file);
    }

private:
    static std::optional<UntranscribedRecordings> untranscribed() {
        const auto paths = platform::Platform::current().paths;
        const auto support = paths ? paths->applicationSupport() : std::nullopt;
        if (!support) return std::nullopt;
        return UntranscribedRecordings(*support / platform::kVantrelFolderName / UntranscribedRecordings::kFolderName);
    }

    std::shared_ptr<AudioService> a_;
};

class ClipboardPaster final : public session::Paster, public std::enable_shared_from_this<ClipboardPaster> {
public:
    ClipboardPaster(std::shared_ptr<ClipboardService> clipboard, std::function<ClipboardHandling()> handling)
        : clipboard_(std::move(clipboard)), handling_(std::move(handling)) {}
    void paste(const std::string& text, const session::PasteTarget& target,
               std::function<void(PasteResult)> done) override {
        PasteOptions options;
        options.secret = target.secret;
        options.editableTarget = target.editable;
        options.proceed = target.proceed;
        options.targetWindow = target.window;
        options.clipboardNotKept = target.clipboardNotKept;
        options.stalled = target.stalled;
        // A dictation follows what the user wrote before it as a sentence of its own, not glued on.
        options.separateFromPrecedingText = true;
        clipboard()->paste(text, handling(), std::move(done), options);
    }
    void pasteInto(platform::WindowId window, const std::string& text, const session::PasteTarget& target,
                   std::function<void(PasteResult)> done) override {
        WindowFocusReturn::returnKeyboardTo(
            platform::Platform::current().workspace, window,
            [self = shared_from_this(), text, target, done = std::move(done)](bool active) mutable {
                if (active) return self->paste(text, target, std::move(done));
                Logger::warning("The window dictated into did not take the keyboard back; nothing was pasted");
                // Left for the user to paste by hand, except a secret, which never stays behind.
                if (!target.secret) self->clipboard()->copyForManualPaste(text);
                done(PasteResult::failed(PasteError::targetWindowUnavailable));
            });
    }
    void relinquish() override { clipboard()->relinquish(); }
    void readAhead() override {
        if (handling() == ClipboardHandling::preserveContent) clipboard()->readAhead();
    }

private:
    std::shared_ptr<ClipboardService> clipboard() const { return clipboard_ ? clipboard_ : ClipboardService::shared(); }
    ClipboardHandling handling() const {
        return handling_ ? handling_() : AppState::shared().settings().clipboardHandling;
    }

    std::shared_ptr<ClipboardService> clipboard_;
    std::function<ClipboardHandling()> handling_;
};

class ArchiveSink final : public session::HistorySink {
public:
    ArchiveSink(HistoryService& store, AppState& state) : store_(store), state_(state) {}
    void learnTerms(const std::string& text) override { WorkflowMemoryService::shared().learnTerms(text); }
    void save(const session::HistoryRecord& r) override {
        store_.saveEntry(r.originalText, r.processedText, r.duration, r.model, r.audioPath, r.polishProvider);
    }
    // The main thread asks and moves on: the read waits its turn on the history queue (behind a
    // locked file's retries) and the list follows once it is read.
    void refreshRecent() override { state_.refreshRecentTranscriptions(); }

private:
    HistoryService& store_;
    AppState& state_;
};

class ProcessRewriteMemory final : public session::RewriteMemory {
public:
    std::string lastPolishedText() const override {
        std::lock_guard lock(mutex_);
        return text_;
    }
    void setLastPolishedText(const std::string& t) override {
        std::lock_guard lock(mutex_);
        text_ = t;
    }

private:
    mutable std::mutex mutex_;
    std::string text_;
};

}  // namespace

std::shared_ptr<session::SpeechSession> speech(std::shared_ptr<TranscriptionService> t) {
    return std::make_shared<TranscriptionSpeech>(std::move(t));
}
std::shared_ptr<session::Capture> capture(std::shared_ptr<AudioService> a) { return std::make_shared<AudioCapture>(std::move(a)); }
std::shared_ptr<session::Paster> clipboardPaster(std::shared_ptr<ClipboardService> clipboard,
                                                 std::function<ClipboardHandling()> handling) {
    return std::make_shared<ClipboardPaster>(std::move(clipboard), std::move(handling));
}
std::shared_ptr<session::HistorySink> history(HistoryService& store, AppState& state) {
    return std::make_shared<ArchiveSink>(store, state);
}
std::shared_ptr<session::RewriteMemory> rewriteMemory() { return std::make_shared<ProcessRewriteMemory>(); }

DictationService::Dependencies dependencies(std::shared_ptr<TranscriptionService> transcription,
                                            std::shared_ptr<AudioService> audio, HistoryService& store,
                                            AppState& state) {
    DictationService::Dependencies d;
    d.speech = speech(std::move(transcription));
    d.capture = capture(std::move(audio));
    d.paster = clipboardPaster();
    d.history = history(store, state);
    d.rewrite = rewriteMemory();
    d.appState = &state;
    d.focusedField = [](int processId) { return FieldDetectionService::detect(processId); };
    d.frontmostProcessId = [] {
        const auto front = frontApplication();
        return front ? front->processIdentifier : 0;
    };
    d.frontmostBundleID = [] { return SmartContextService::shared()->frontmostAppBundleID(); };
    d.frontmostWindow = []() -> std::optional<platform::WindowId> {
        const auto workspace = platform::Platform::current().workspace;
        return workspace ? workspace->activeWindow() : std::nullopt;
    };
    d.frontmostAppName = [] { return SmartContextService::shared()->frontmostAppName(); };
    d.frontmostPasteKeys = [] {
        const auto front = frontApplication();
        return front ? platform::pasteKeysFor(*front) : platform::PasteKeys::controlV;
    };
    d.effectiveProviderId = [](const AppSettings& s) { return SmartContextService::shared()->effectiveProviderId(s); };
    d.effectiveTone = [](const AppSettings& s) { return SmartContextService::shared()->effectiveTone(s); };
    d.applyCorrections = [](const std::string& text, const std::optional<std::string>& app) {
        return CorrectionMemoryService::shared().applyCorrections(text, app);
    };
    d.playChime = [](bool start, AudioFeedbackStyle style) {
        if (start)
            AudioFeedbackService::shared().playStartSound(style);
        else
            AudioFeedbackService::shared().playStopSound(style);
    };
    d.playQuietStopSound = [] { AudioFeedbackService::shared().playQuietStopSound(); };
    d.learnFromPreviewEdit = [](const std::string& before, const std::string& after,
                                const std::optional<std::string>& app) {
        CorrectionMemoryService::shared().learnFromPreviewEdit(before, after, app);
    };
    return d;
}

}  // namespace vantrel::StandardSessionServices
