// The entry point of the Vantrel application: the Qt application object, the delegate, the loop.
#include "app/AppState.h"
#include "app/Logger.h"
#include "ai/AppleIntelligenceAvailability.h"
#include "ai/AppleIntelligenceService.h"
#include "ai/LlamaCppTamrinService.h"
#include "app/shell/HistoryRecentSource.h"
#include "app/shell/LinuxStartupProbe.h"
#include "app/shell/VantrelAppDelegate.h"
#include "dictation/ShortcutService.h"
#include "dictation/session/DictationService.h"
#include "dictation/session/StandardSessionServices.h"
#include "dictation/session/providers/SessionModelProviders.h"
#include "history/HistoryService.h"
#include "speech/AudioService.h"
#include "speech/TranscriptionService.h"
#include "platform/Platform.h"
#include "platform/linux/audio/LinuxAudioServices.h"
#include "platform/linux/desktop/DesktopServices.h"
#include "platform/linux/net/CurlUrlDownloader.h"
#include "platform/SystemLanguageModel.h"
#include "platform/linux/core/LinuxPlatform.h"
#include "platform/qt/QtMainQueue.h"
#include "platform/qt/QtStatusItem.h"
#include "platform/qt/QtWindowSystem.h"
#include "ui/main/ShellWindows.h"

#include <QApplication>
#include <QTimer>

#include <memory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantrel"));
    QApplication::setApplicationVersion(QStringLiteral(VANTREL_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("vantrel"));
    QApplication::setWindowIcon(vantrel::platform::QtStatusItem::defaultIcon());

    auto mainQueue = std::make_shared<vantrel::platform::QtMainQueue>();
    auto windowSystem = std::make_shared<vantrel::platform::QtWindowSystem>();

    vantrel::VantrelAppDelegate::Dependencies deps;
    deps.windows = std::make_shared<vantrel::ui::ShellWindows>(windowSystem);
    deps.startupProbe = std::make_shared<vantrel::LinuxStartupProbe>(VANTREL_BUILD);
    deps.installPlatform = [mainQueue, windowSystem] {
        vantrel::platform::LinuxPlatformOptions options;
        options.bundleVersion = VANTREL_VERSION;
        options.reportWarning = [](const std::string& message) { vantrel::Logger::warning(message); };
        vantrel::platform::installLinuxPlatform(mainQueue, std::move(options));
        vantrel::platform::Platform::update([&](vantrel::platform::Services& s) { s.windowSystem = windowSystem; });
        vantrel::platform::Platform::update([](vantrel::platform::Services& s) {
            s.urlDownloader = std::make_shared<vantrel::platform::linux_net::CurlUrlDownloader>();
            s.systemLanguageModel = std::make_shared<vantrel::platform::UnavailableSystemLanguageModel>();
        });
        // The application state reads the archive and controls the local model; both singletons
        // live for the whole process, so the state holds them without owning them.
        vantrel::AppState::Dependencies stateDeps;
        stateDeps.history = std::make_shared<vantrel::HistoryRecentSource>();
        stateDeps.localModel = std::shared_ptr<vantrel::LocalModelControl>(
            &vantrel::LlamaCppTamrinService::shared(), [](vantrel::LocalModelControl*) {});
        stateDeps.systemLanguageModel =
            std::make_shared<vantrel::AppleIntelligenceAvailability>(vantrel::AppleIntelligenceService::shared());
        vantrel::AppState::setSharedDependencies(std::move(stateDeps));
        vantrel::platform::linux_audio::installLinuxAudioServices();
        for (const auto& problem : vantrel::platform::desktop::installDesktopServices(mainQueue))
            vantrel::Logger::warning(problem, vantrel::Logger::Category::shortcut);
    };

    // The delegate lives as long as the loop runs (the application object does not own it); it
    // goes, with its windows and status item, while the application object still exists.
    auto delegate = std::make_unique<vantrel::VantrelAppDelegate>(std::move(deps));
    vantrel::VantrelAppDelegate::setCurrent(delegate.get());
    // Launching has finished once the loop runs.
    QTimer::singleShot(0, [&delegate] {
        delegate->applicationDidFinishLaunching();
        // The session polishes with every provider the machine has: the local model when its
        // file is there, the rule-based polisher always.
        auto sessionDeps = vantrel::StandardSessionServices::dependencies(
            vantrel::TranscriptionService::sharedInstance(), vantrel::AudioService::sharedInstance(),
            vantrel::HistoryService::shared(), vantrel::AppState::shared());
        sessionDeps.systemModel = vantrel::SessionModelProviders::systemModel();
        sessionDeps.localModel = vantrel::SessionModelProviders::localModel(
            [] { return vantrel::AppState::shared().settings().mlTamrinModelSize; });
        sessionDeps.warmUpModels = vantrel::SessionModelProviders::warmUp;
        vantrel::DictationService::setShared(vantrel::DictationService::make(std::move(sessionDeps)));
        // Hold the dictation shortcut to record, release to transcribe, polish and paste.
        const auto shortcuts = vantrel::ShortcutService::shared();
        shortcuts->onStartRecording = [] { vantrel::DictationService::shared().startDictation(); };
        shortcuts->onStopAndTranscribe = [] { vantrel::DictationService::shared().stopDictation(); };
        shortcuts->onCancel = [] { vantrel::DictationService::shared().cancelDictation(); };
        shortcuts->registerAll(vantrel::AppState::shared().settings());
    });
    const int status = QApplication::exec();

    vantrel::ShortcutService::shared()->unregisterAll();
    vantrel::VantrelAppDelegate::setCurrent(nullptr);
    delegate.reset();
    vantrel::platform::Platform::update([](vantrel::platform::Services& s) { s.windowSystem.reset(); });
    return status;
}
