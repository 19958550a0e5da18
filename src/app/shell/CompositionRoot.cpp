#include "app/shell/CompositionRoot.h"

#include "ai/AIWarmupService.h"
#include "ai/AppStateLocalModelSettings.h"
#include "ai/LocalLLMService.h"
#include "ai/LocalModelStatus.h"
#include "ai/SystemModelAvailability.h"
#include "ai/SystemModelDiagnostics.h"
#include "ai/SystemModelService.h"
#include "app/AlertPresenter.h"
#include "app/AppState.h"
#include "app/KeptAsideNotice.h"
#include "app/LatencyTelemetryService.h"
#include "app/Logger.h"
#include "app/ServiceWiring.h"
#include "app/StorageFailureNotice.h"
#include "app/shell/GhostWindowCleaner.h"
#include "app/shell/HistoryRecentSource.h"
#include "app/shell/RecordingSweep.h"
#include "dictation/ClipboardService.h"
#include "dictation/ShortcutService.h"
#include "dictation/SmartContextService.h"
#include "dictation/session/DictationService.h"
#include "dictation/session/StandardSessionServices.h"
#include "dictation/session/providers/SessionModelProviders.h"
#include "history/HistoryService.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/SystemInfo.h"
#include "platform/Workspace.h"
#include "polish/CorrectionMemoryService.h"
#include "polish/PlatformEnglishSources.h"
#include "polish/RuleBasedPolisher.h"
#include "rewrite/providers/StandardRewriteModels.h"
#include "speech/AudioFeedbackService.h"
#include "speech/AudioService.h"
#include "speech/RecognitionHints.h"
#include "speech/TranscriptionService.h"
#include "speech/WorkflowMemoryService.h"

#include <atomic>

namespace vantrel {

using platform::Platform;

// The local model is built before the state, whose migrations and idle unload need it, yet it
// reads and writes its settings through the state: it is bound to the state as soon as that exists.
class CompositionRoot::StateBoundModelSettings final : public LocalModelSettings {
public:
    void bind(AppState& state) { bound_.store(std::make_shared<AppStateLocalModelSettings>(state)); }

    LocalModelSettingsSnapshot current() const override {
        if (const auto state = bound_.load()) return state->current();
        const auto settings = AppSettings::load();
        return {settings.postProcessProviderId, settings.postProcessEnabled, settings.localModelTier,
                settings.localModelDownloaded};
    }
    void setTier(const std::string& rawValue) override {
        if (const auto state = bound_.load()) state->setTier(rawValue);
    }
    void setDownloaded(bool downloaded) override {
        if (const auto state = bound_.load()) state->setDownloaded(downloaded);
    }

private:
    std::atomic<std::shared_ptr<AppStateLocalModelSettings>> bound_;
};

CompositionRoot::CompositionRoot(Options options, Features features)
    : options_(std::move(options)), features_(std::move(features)) {}

CompositionRoot::~CompositionRoot() = default;

TemporaryAudioFiles::ReferencedPaths CompositionRoot::referencedRecordings() const {
    return [weak = std::weak_ptr<HistoryService>(history)](
               const std::vector<std::string>& paths) -> std::optional<std::vector<std::string>> {
        const auto archive = weak.lock();
        if (!archive) return std::nullopt;
        return archive->referencedAudioPaths(paths);
    };
}

void CompositionRoot::afterFirstWindow() {
    if (history) history->maintainInBackground();
}

void CompositionRoot::build() {
    ServiceWiring::claimProcess();

    // Services that rest on the platform alone, built here so none is first made by a caller
    // on a worker thread or at quit.
    alerts = AlertPresenter::create();
    AlertPresenter::installShared(alerts);
    StorageFailureNotice::installShared(std::make_shared<StorageFailureNotice>(
        [presenter = alerts](AlertDescriptor alert) { presenter->present(std::move(alert)); }));
    KeptAsideNotice::installShared(std::make_shared<KeptAsideNotice>(
        [presenter = alerts](AlertDescriptor alert) { presenter->present(std::move(alert)); },
        Platform::current().defaults));
    // A log that goes nowhere (a folder or a pipe where its file should be, a read-only data
    // folder) would say so only to itself.
    if (const auto failure = Logger::fileFailure())
        StorageFailureNotice::shared().report(
            failure->inTheWay ? StorageFailureNotice::Store::log : StorageFailureNotice::Store::logUnwritable,
            failure->reason);
    LatencyTelemetryService::installShared(std::make_shared<LatencyTelemetryService>(
        Platform::makeSerialQueue(std::string(LatencyTelemetryService::kQueueLabel))));
    // The recognizer's n-gram model and the lexicon every spoken edit reads: read once the launch's
    // pre-warm has settled (readEnglishSources), and the start does not wait for them.
    english = englishSourcesOf(Platform::current());
    english->expectReadingInBackground();
    RuleBasedPolisher::installShared(
        std::make_shared<RuleBasedPolisher>(std::make_shared<FixedPolishEnvironment>(), english));
    correctionMemory = CorrectionMemoryService::makeOnPlatform();
    CorrectionMemoryService::installShared(correctionMemory);
    workflowMemory = std::make_shared<WorkflowMemoryService>();
    WorkflowMemoryService::installShared(workflowMemory);
    GhostWindowCleaner::installShared(std::make_shared<GhostWindowCleaner>());

    // The archive, then the models, then the state that reads them.
    history = options_.historyDatabase ? std::make_shared<HistoryService>(options_.historyDatabase)
                                       : std::make_shared<HistoryService>();
    HistoryService::installShared(history);

    const auto diagnostics = SystemModelDiagnostics::make();
    SystemModelDiagnostics::installShared(diagnostics);
    systemModel = std::make_shared<SystemModelService>(diagnostics);
    SystemModelService::installShared(systemModel);
    const auto modelStatus = std::make_shared<LocalModelStatusBox>();
    LocalModelStatusBox::installShared(modelStatus);
    modelSettings_ = std::make_shared<StateBoundModelSettings>();
    LocalModelService::Dependencies modelDeps;
    modelDeps.settings = modelSettings_;
    modelDeps.statusBox = modelStatus;
    if (options_.makeModelBridge) modelDeps.makeBridge = options_.makeModelBridge;
    localModel = std::make_shared<LocalModelService>(std::move(modelDeps));
    LocalModelService::installShared(localModel);
    // Only its stop path runs today (at quit, for a server an earlier version left running); it is
    // built here so quitting builds nothing.
    localServer = std::make_shared<LocalLLMService>();
    LocalLLMService::installShared(localServer);

    AppState::Dependencies stateDeps;
    stateDeps.history = std::make_shared<HistoryRecentSource>(*history);
    stateDeps.localModel = localModel;
    stateDeps.systemLanguageModel = std::make_shared<SystemModelAvailability>(*systemModel);
    appState = std::make_shared<AppState>(std::move(stateDeps));
    AppState::installShared(appState);
    // A row written once another program let go of the file: the recent list shows it too.
    history->setLateSaveObserver([state = std::weak_ptr<AppState>(appState)] {
        Platform::mainQueue().async([state] {
            if (auto s = state.lock()) s->refreshRecentTranscriptions();
        });
    });
    modelSettings_->bind(*appState);
    AIWarmupService::installShared(std::make_shared<AIWarmupService>(*systemModel, *localModel));
    AudioFeedbackService::installShared(
        std::make_shared<AudioFeedbackService>([state = std::weak_ptr<AppState>(appState)] {
            const auto s = state.lock();
            const auto settings = s ? s->settingsSnapshot() : std::make_shared<const AppSettings>();
            return AudioFeedbackService::FeedbackSettings{settings->audioFeedbackEnabled, settings->audioFeedbackStyle};
        }));
    smartContext = SmartContextService::make(Platform::current().workspace);
    SmartContextService::installShared(smartContext);
    clipboard = ClipboardService::make();
    ClipboardService::installShared(clipboard);

    // Speech: the recognizer, then the capture that feeds it.
    transcription = std::make_shared<TranscriptionService>();
    wireRecognitionSources();
    TranscriptionService::installShared(transcription);
    audio = std::make_shared<AudioService>(
        [weak = std::weak_ptr<TranscriptionService>(transcription)](const platform::AudioBufferRef& buffer) {
            if (auto t = weak.lock()) t->appendAudioBuffer(buffer);
        });
    AudioService::installShared(audio);
    audio->setReferencedRecordings(referencedRecordings());

    shortcuts = ShortcutService::make(nullptr);
    ShortcutService::installShared(shortcuts);

    buildDictation();

    // ---- Features ---------------------------------------------------------------------------
    // Each later feature is installed here, in this order, from the Features the application
    // gave: the recording overlay and preview popup and the cue matcher went into the dictation
    // session above; the rewrite palette is bound here; the status item with its popover and the
    // main window pages go to the delegate (delegateDependencies).
    if (features_.rewritePalette) openRewritePalette_ = features_.rewritePalette(*this);
}

void CompositionRoot::wireRecognitionSources() {
    RecognitionSources sources;
    sources.settings = [state = std::weak_ptr<AppState>(appState)] {
        RecognitionSettings out;
        if (const auto s = state.lock()) {
            const auto settings = s->settingsSnapshot();
            out = {settings->selectedLanguage, settings->protectedWords, settings->customKeywords,
                   settings->customReplacements};
        }
        return out;
    };
    sources.frontmostAppName = [context = smartContext] { return context->frontmostAppName(); };
    sources.recentTerms = [memory = workflowMemory] { return memory->readCurrentTerms(); };
    sources.contextualVocabulary = [memory = correctionMemory](int limit) {
        return memory->contextualVocabulary(static_cast<std::size_t>(limit > 0 ? limit : 0));
    };
    transcription->setSources(std::move(sources));
}

void CompositionRoot::buildDictation() {
    auto d = StandardSessionServices::dependencies(transcription, audio, *history, *appState);
    // One rewrite service owns the last delivered text: spoken rewrite-mode cues, the preview's
    // restyle chips and the rewrite palette all rewrite through the models with it.
    d.rewrite = StandardRewriteModels::makeRewriteService([state = std::weak_ptr<AppState>(appState)] {
        const auto s = state.lock();
        return s ? *s->settingsSnapshot() : AppSettings{};
    });
    rewriteMemory = d.rewrite;
    d.systemModel = SessionModelProviders::systemModel();
    d.localModel = SessionModelProviders::localModel([state = std::weak_ptr<AppState>(appState)] {
        const auto s = state.lock();
        return s ? s->settingsSnapshot()->localModelTier : std::string(kProTierName);
    });
    d.warmUpModels = SessionModelProviders::warmUp;
    if (features_.sessionSurface) d.surface = sessionSurface = features_.sessionSurface(*this);
    if (features_.voiceCues) d.cues = features_.voiceCues(*this);
    dictation = DictationService::make(std::move(d));
    DictationService::setShared(dictation);
}

CompositionRoot::DeliveryTurn CompositionRoot::deliveryTurn() const {
    return [session = std::weak_ptr<DictationService>(dictation)](std::function<void(std::function<void()>)> use) {
        if (auto d = session.lock())
            d->whenDeliveriesDone(std::move(use));
        else
            use([] {});
    };
}

VantrelAppDelegate::Dependencies CompositionRoot::delegateDependencies() {
    VantrelAppDelegate::Dependencies deps;
    deps.windows = features_.windows;
    deps.startupProbe = features_.startupProbe;
    deps.statusArea = features_.statusArea;

    auto& s = deps.services;
    s.appState = appState.get();
    s.shortcuts = shortcuts;
    std::weak_ptr<DictationService> session = dictation;
    s.startDictation = [session] {
        if (auto d = session.lock()) d->startDictation();
    };
    s.stopDictation = [session] {
        if (auto d = session.lock()) d->stopDictation();
    };
    s.cancelDictation = [session] {
        if (auto d = session.lock()) d->cancelDictation();
    };
    s.otherShortcutHeld = [session](bool down) {
        if (auto d = session.lock()) d->setOtherShortcutHeld(down);
    };
    s.isDictating = [session] {
        auto d = session.lock();
        return d && d->isDictating();
    };
    s.endDictation = [session](bool displayGone) {
        if (auto d = session.lock()) d->terminate(displayGone);
    };
    s.keepClipboard = [] {
        const auto pasteboard = Platform::current().pasteboard;
        if (!pasteboard) return;
        switch (pasteboard->handToClipboardManager()) {
            case platform::ClipboardHandOver::kept: Logger::info("Clipboard handed to the clipboard manager"); break;
            case platform::ClipboardHandOver::noManager:
                Logger::warning("No clipboard manager runs: what Vantrel held on the clipboard goes with it");
                break;
            case platform::ClipboardHandOver::refused:
                Logger::warning(
                    "The clipboard manager did not take the clipboard: what Vantrel held on it goes with it");
                break;
            case platform::ClipboardHandOver::nothingToKeep: break;
        }
    };
    // The archive outlives the process's teardown (its slot is never emptied): the last try is asked for.
    s.keepWaitingHistory = [archive = std::weak_ptr<HistoryService>(history)] {
        if (auto h = archive.lock()) h->keepWaitingEntries();
    };

    std::weak_ptr<TranscriptionService> speech = transcription;
    s.requestSpeechAuthorization = [speech](std::function<void(bool)> done) {
        if (auto t = speech.lock()) t->requestAuthorization(std::move(done));
    };
    s.preWarmRecognizer = [speech](std::function<void()> settled) {
        if (auto t = speech.lock())
            t->preWarm(std::move(settled));
        else if (settled)
            settled();
    };
    s.readEnglishSources = [sources = std::weak_ptr<PlatformEnglishSources>(english)] {
        if (auto s = sources.lock()) s->readInBackground();
    };
    s.transcribeUntranscribedRecordings = [session] {
        if (auto d = session.lock()) d->transcribeUntranscribedRecordings();
    };

    std::weak_ptr<LocalModelService> model = localModel;
    s.publishLocalModelStatus = [model] {
        if (auto m = model.lock()) m->refreshStatus();
    };
    s.warmUpLocalModel = [model] {
        if (auto m = model.lock()) m->warmUp(/*requireLocalProviderSelected=*/true);
    };
    s.unloadLocalModel = [model] {
        if (auto m = model.lock()) m->shutDown();
    };
    s.stopLocalServer = [server = localServer] { server->serverQueue().sync([&server] { server->stopServer(); }); };
    s.systemModelAvailable = [system = systemModel] { return system->isAvailable(); };
    s.setupPromptFacts = [model] {
        AISetupPrompt::Facts facts;
        facts.physicalMemory = Platform::systemInfo().physicalMemoryBytes();
        facts.providerId = AppState::shared().settingsSnapshot()->postProcessProviderId;
        if (auto m = model.lock()) {
            m->reconcileCachedModelState();
            facts.liteAvailable = m->isModelAvailable(LocalModelTier::lite);
            facts.proAvailable = m->isModelAvailable(LocalModelTier::pro);
        }
        return facts;
    };

    std::weak_ptr<AudioService> capture = audio;
    s.sweepLeftoverRecordings = [referenced = referencedRecordings()] {
        RecordingSweep::removeAll("left by an earlier run", referenced);
    };
    s.shutdownAudio = [capture, referenced = referencedRecordings()] {
        if (auto a = capture.lock()) a->shutdown();
        // Nothing of this run records once the application quits: its recordings go, but one a
        // history entry points to stays for up to an hour (see TemporaryAudioFiles::removeUnowned).
        RecordingSweep::removeAll("at quit", referenced);
    };

    s.frontApplication = []() -> std::optional<platform::RunningApplication> {
        const auto workspace = Platform::current().workspace;
        return workspace ? workspace->frontmostApplication() : std::nullopt;
    };
    // The copy takes its turn after the dictations already pressed: their pastes use the same
    // clipboard and keys, and a selection read in the middle of one would lose its text. While a
    // dictation records its shortcut is held: a copy chord sent then reaches the application with
    // the shortcut's modifiers, or a terminal's program as an interrupt.
    s.readSelectedText = [clip = clipboard, session, inTurn = deliveryTurn()](std::function<void(SelectedText)> done) {
        auto read = [clip, session, done](std::function<void()> finished) {
            const auto dictation = session.lock();
            const auto workspace = Platform::current().workspace;
            // The window the selection is read from now, in its turn: a rewrite goes back there.
            const auto window = workspace ? workspace->activeWindow() : std::nullopt;
            clip->readSelectedText(
                [done, finished, window](SelectedText selection) {
                    finished();
                    selection.window = window;
                    done(std::move(selection));
                },
                !(dictation && dictation->isDictating()));
        };
        inTurn(std::move(read));
    };
    std::weak_ptr<session::RewriteMemory> memory = rewriteMemory;
    s.lastPolishedText = [memory] {
        auto m = memory.lock();
        return m ? m->lastPolishedText() : std::string();
    };
    s.openRewritePalette = openRewritePalette_;
    return deps;
}

}  // namespace vantrel
