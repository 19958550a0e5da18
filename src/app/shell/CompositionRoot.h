#pragma once

#include "ai/LocalModelService.h"
#include "app/shell/RewritePaletteRequest.h"
#include "app/shell/VantrelAppDelegate.h"
#include "dictation/session/SessionPorts.h"
#include "speech/TemporaryAudioFiles.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace vantrel {

class AlertPresenter;
class AppState;
class AudioService;
class ClipboardService;
class CorrectionMemoryService;
class DictationService;
class HistoryService;
class LocalLLMService;
class PlatformEnglishSources;
class ShortcutService;
class SmartContextService;
class SystemModelService;
class TranscriptionService;
class WorkflowMemoryService;

// The composition root: builds every long-lived service of the application once, in dependency
// order, installs each as the process's instance and hands it to what uses it. Nothing builds a
// service with defaults behind its back: it claims the process first, so an accessor that would
// (see ServiceWiring) is reported as a wiring fault. Runs on the main thread, after the platform
// services are installed and before the delegate launches.
class CompositionRoot {
public:
    struct Options {
        std::optional<std::filesystem::path> historyDatabase;  // none: the default archive
        LocalModelService::BridgeFactory makeModelBridge;  // none: llama.cpp
    };

    // Features that plug into the services. Each is optional: left empty, its place keeps its
    // do-nothing form. The application fills them in one place (main.cpp, "Features").
    struct Features {
        // The recording overlay and the preview popup the dictation session drives.
        std::function<std::shared_ptr<session::SessionSurface>(CompositionRoot&)> sessionSurface;
        // The snippet and rewrite-mode cue matcher the session asks after each dictation.
        std::function<std::shared_ptr<session::VoiceCues>(CompositionRoot&)> voiceCues;
        // The status item with its popover (the delegate keeps a plain status item without it).
        VantrelAppDelegate::StatusAreaFactory statusArea;
        // The rewrite palette, opened by the rewrite shortcut with what it should show.
        std::function<std::function<void(const RewritePaletteRequest&)>(CompositionRoot&)> rewritePalette;
        // The main window with its pages, and the onboarding window.
        std::shared_ptr<ShellWindowFactory> windows;
        // What the start-up diagnostics report on.
        std::shared_ptr<StartupProbe> startupProbe;
    };

    CompositionRoot(Options options, Features features);
    ~CompositionRoot();
    CompositionRoot(const CompositionRoot&) = delete;
    CompositionRoot& operator=(const CompositionRoot&) = delete;

    // Builds and installs everything, in the order of the fields below.
    void build();

    // What the delegate is launched with: the services above, as its narrow calls.
    VantrelAppDelegate::Dependencies delegateDependencies();

    // Once the first window is drawn: the work that reads the whole archive (its integrity check
    // and search index), queued on the history queue so the launch never waits for it.
    void afterFirstWindow();

    // Runs `use` in its turn among the dictations' deliveries (at once when there is no session):
    // for everything else that uses the clipboard and the keys for the user.
    using DeliveryTurn = std::function<void(std::function<void(std::function<void()> done)> use)>;
    DeliveryTurn deliveryTurn() const;

    // The services, in the order they are built; all set once build() returned.
    std::shared_ptr<AlertPresenter> alerts;
    std::shared_ptr<PlatformEnglishSources> english;
    std::shared_ptr<CorrectionMemoryService> correctionMemory;
    std::shared_ptr<WorkflowMemoryService> workflowMemory;
    std::shared_ptr<HistoryService> history;
    std::shared_ptr<SystemModelService> systemModel;
    std::shared_ptr<LocalModelService> localModel;
    std::shared_ptr<LocalLLMService> localServer;
    std::shared_ptr<AppState> appState;
    std::shared_ptr<SmartContextService> smartContext;
    std::shared_ptr<ClipboardService> clipboard;
    std::shared_ptr<TranscriptionService> transcription;
    std::shared_ptr<AudioService> audio;
    std::shared_ptr<ShortcutService> shortcuts;
    std::shared_ptr<session::RewriteMemory> rewriteMemory;
    // The dictation's floating panels (none without the feature); the palette's notices use them too.
    std::shared_ptr<session::SessionSurface> sessionSurface;
    std::shared_ptr<DictationService> dictation;

private:
    class StateBoundModelSettings;

    void buildDictation();
    void wireRecognitionSources();
    // Asks the archive which recordings its entries point to (the sweeps keep those).
    TemporaryAudioFiles::ReferencedPaths referencedRecordings() const;

    Options options_;
    Features features_;
    std::shared_ptr<StateBoundModelSettings> modelSettings_;
    std::function<void(const RewritePaletteRequest&)> openRewritePalette_;
};

}  // namespace vantrel
