// The entry point of the Vantrel application: the Qt application object, the platform services,
// the composition root, the delegate and the loop.
#include "app/AlertActionTarget.h"
#include "app/AlertPresenter.h"
#include "app/AppState.h"
#include "app/Logger.h"
#include "app/shell/CompositionRoot.h"
#include "app/shell/LaunchArguments.h"
#include "app/shell/LinuxStartupProbe.h"
#include "app/shell/LoggingUpdateController.h"
#include "app/shell/StartupTiming.h"
#include "app/shell/VantrelAppDelegate.h"
#include "app/shell/qt/AlertDialogs.h"
#include "app/shell/qt/DesktopAlertActions.h"
#include "app/shell/qt/QuitSignals.h"
#include "dictation/SmartContextService.h"
#include "dictation/VoiceCommand.h"
#include "dictation/session/DictationService.h"
#include "platform/Platform.h"
#include "platform/SystemLanguageModel.h"
#include "platform/linux/audio/LinuxAudioServices.h"
#include "platform/linux/core/BrokenPipes.h"
#include "platform/linux/core/LinuxPlatform.h"
#include "platform/linux/core/SingleInstance.h"
#include "platform/linux/core/StandardOutput.h"
#include "platform/linux/core/ThreadDispatchQueue.h"
#include "platform/linux/core/XdgPaths.h"
#include "platform/linux/desktop/AccessibilityBusProbe.h"
#include "platform/linux/desktop/DesktopServices.h"
#include "platform/linux/net/CurlUrlDownloader.h"
#include "platform/qt/QtDisplayLossWatch.h"
#include "platform/qt/QtMainQueue.h"
#include "platform/qt/QtStatusItem.h"
#include "platform/qt/QtWindowSystem.h"
#include "platform/qt/XDisplayReach.h"
#include "snippets/service/SnippetService.h"
#include "snippets/session/SnippetVoiceCues.h"
#include "speech/AudioService.h"
#include "ui/design/AlertLook.h"
#include "ui/design/FocusRings.h"
#include "ui/design/KeyboardActivation.h"
#include "ui/design/Theme.h"
#include "ui/design/ThemeStyle.h"
#include "ui/library/SavedTextPage.h"
#include "ui/main/ShellWindows.h"
#include "ui/main/StandardMainPages.h"
#include "ui/menubar/QtMenuBar.h"
#include "ui/panels/FloatingPanelsSurface.h"
#include "ui/rewrite/RewriteModesPage.h"
#include "ui/rewrite/RewritePaletteFeature.h"
#include "ui/settings/ApplicationPreferences.h"

#include <QApplication>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace vantrel;

// Every platform service the process runs on, before any of Vantrel's own is built.
void installPlatform(const std::shared_ptr<platform::QtMainQueue>& mainQueue,
                     const std::shared_ptr<platform::QtWindowSystem>& windowSystem,
                     const std::optional<std::string>& accessibilityBusAvoided) {
    platform::LinuxPlatformOptions options;
    options.bundleVersion = VANTREL_VERSION;
    options.reportWarning = [](const std::string& message) { Logger::warning(message); };
    platform::installLinuxPlatform(mainQueue, std::move(options));
    platform::Platform::update([&](platform::Services& s) {
        s.windowSystem = windowSystem;
        s.urlDownloader = std::make_shared<platform::linux_net::CurlUrlDownloader>();
        s.systemLanguageModel = std::make_shared<platform::UnavailableSystemLanguageModel>();
    });
    platform::linux_audio::installLinuxAudioServices(
        {.rememberMicrophone = true, .commandPhrases = VoiceCommand::spokenPhrases()});
    const auto fieldDetectionWarning = [](const std::string& message) {
        Logger::warning(message, Logger::Category::fieldDetection);
    };
    if (accessibilityBusAvoided) fieldDetectionWarning(*accessibilityBusAvoided);
    for (const auto& missing : platform::desktop::installDesktopServices(mainQueue, fieldDetectionWarning)) {
        // AT-SPI's focused-element queries are the one desktop service that needs the session
        // bus; without a bus what else rides on it is gone too, and the application still dictates.
        if (missing == "accessibility")
            Logger::warning(
                "No D-Bus session bus: focused-field detection (AT-SPI), the tray's status notifier "
                "and desktop notifications are unavailable");
        else
            Logger::warning("Desktop service unavailable: " + missing, Logger::Category::shortcut);
    }
    platform::Platform::update(
        [](platform::Services& s) { s.updateController = std::make_shared<LoggingUpdateController>(); });
    AlertActionTarget::setShared(std::make_shared<DesktopAlertActions>());
}

// The recording overlay and the preview popup, reading the state and the services the root built.
std::shared_ptr<session::SessionSurface> floatingPanels(CompositionRoot& root) {
    ui::panels::FloatingPanelsSurface::Dependencies d;
    const auto state = root.appState;
    d.appState = state.get();
    d.overlay.liveText = [state] { return state->liveTranscriptionText(); };
    d.overlay.settings = [state] { return state->settings(); };
    d.overlay.effectiveTone = [context = root.smartContext](const AppSettings& s) { return context->effectiveTone(s); };
    d.overlay.frontmostAppName = [context = root.smartContext] { return context->frontmostAppName(); };
    d.overlay.audioLevel = [audio = root.audio] { return audio->audioLevel(); };
    // The session is built right after its surface; the buttons reach it once it exists.
    d.overlay.cancel = [&root] { root.dictation->cancelDictation(); };
    d.overlay.stop = [&root] { root.dictation->stopDictation(); };
    d.overlayPosition = [state] { return state->settingsSnapshot()->overlayPosition; };
    d.fontSizeScale = [state] { return state->settingsSnapshot()->fontSizeScale; };
    d.workspace = platform::Platform::current().workspace;
    return std::make_shared<ui::panels::FloatingPanelsSurface>(std::move(d));
}

// The main window's pages: Dictate and History over the archive and the services, Saved Text and
// Rewrite Modes over the snippet service.
ui::MainWindowPages mainWindowPages() {
    ui::MainWindowPages pages = ui::standardMainPages();
    pages.factories[ui::MainSection::snippets] = [](const ui::MainPageContext& c) {
        return ui::library::makeSavedTextPage(c.state);
    };
    pages.factories[ui::MainSection::styles] = [](const ui::MainPageContext& c) {
        RewriteModeLibrary library;
        library.modes = [&state = c.state] { return state.settingsSnapshot()->rewriteModes; };
        library.templates = [] { return SnippetService::rewriteModeTemplates(); };
        library.add = [](RewriteMode mode) { SnippetService::shared().addRewriteMode(std::move(mode)); };
        library.update = [](RewriteMode mode) { SnippetService::shared().updateRewriteMode(std::move(mode)); };
        library.remove = [](const std::string& id) { SnippetService::shared().deleteRewriteMode(id); };
        library.toggle = [](const std::string& id) { SnippetService::shared().toggleRewriteMode(id); };
        return ui::makeApplicationRewriteModesPage(std::move(library), c.state.settingsSnapshot()->fontSizeScale);
    };
    // ---- Preferences (the Settings section's home) ----
    pages.factories[ui::MainSection::settings] =
        [preferences = std::make_shared<ui::settings::ApplicationPreferences>()](const ui::MainPageContext& c) {
            return preferences->makeHome(c.state, c.settingsSection);
        };
    // ---- end Preferences ----
    return pages;
}

// How long a second launch waits for the running Vantrel to answer: one still starting up listens
// within moments of taking the lock.
constexpr std::chrono::milliseconds kSecondLaunchWait{1500};

// The instance guard for the settings this process would use, or nothing when this process must
// end before it loads, sweeps or registers anything: another Vantrel has those settings (it was
// asked to come to the front), or nobody can tell whether one has.
std::unique_ptr<platform::SingleInstance> claimInstance(int& exitStatus) {
    exitStatus = 1;
    const platform::XdgPaths paths;
    std::unique_ptr<platform::SingleInstance> guard;
    try {
        const auto config = paths.configHome().value_or(paths.temporary()) / "Vantrel";
        guard = std::make_unique<platform::SingleInstance>(platform::SingleInstance::folderFor(paths.temporary()),
                                                           platform::SingleInstance::nameFor(config));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vantrel: no private folder for the single-instance lock: %s; Vantrel was not started\n",
                     e.what());
        return nullptr;
    }
    switch (guard->claim(kSecondLaunchWait)) {
        case platform::SingleInstance::Outcome::primary: exitStatus = 0; return guard;
        case platform::SingleInstance::Outcome::uncertain:
            // Starting without the guard could make a second Vantrel beside a running one.
            std::fprintf(stderr, "vantrel: cannot tell whether Vantrel already runs: %s; Vantrel was not started\n",
                         guard->problem().c_str());
            return nullptr;
        case platform::SingleInstance::Outcome::forwarded:
            std::fprintf(stderr, "vantrel: Vantrel is already running; its window was brought to the front\n");
            exitStatus = 0;
            return nullptr;
        case platform::SingleInstance::Outcome::unanswered:
            std::fprintf(stderr, "vantrel: Vantrel is already running but did not answer\n");
            return nullptr;
    }
    return nullptr;
}

// Whether the platform services are in place: the display may go while Qt starts, before them.
bool platformInstalled() {
    try {
        platform::Platform::current();
        return true;
    } catch (const std::logic_error&) {
        return false;
    }
}

constexpr const char* kDisplayLost =
    "The connection to the X display was lost (the session ended or the X server stopped); Vantrel quits";

// How long the end of the process waits for the workers: first for what was due on them, then
// for their threads.
constexpr std::chrono::milliseconds kQuitWorkerBound{3000};

void logStillBusy(const std::vector<std::string>& busy, const std::string& waitingFor) {
    std::string labels;
    for (const auto& label : busy) labels += (labels.empty() ? "" : ", ") + label;
    Logger::warning("Quit: still busy after " + std::to_string(kQuitWorkerBound.count()) + " ms (" + labels +
                    "); ending without waiting for " + waitingFor);
}

// Every end of the process, on the main thread, once the termination has run: the workers run what
// was due on them (the history's last rows among it) and their threads end, each wait bounded (a
// model load or a hash may never be waited out); the instance guard goes; then the process ends
// without running destructors. Nothing is left to save by then, and what destructors would tear
// down may still be used by threads that are not ours to end (Qt's, PulseAudio's, AT-SPI's): an
// X connection closed under them, a table freed under them, ended in crashes.
[[noreturn]] void endProcess(int status, std::unique_ptr<platform::SingleInstance>& instance) {
    if (const auto queues = platformInstalled() ? std::dynamic_pointer_cast<platform::ThreadDispatchQueueFactory>(
                                                      platform::Platform::current().queues)
                                                : nullptr) {
        if (const auto busy = queues->waitUntilIdle(kQuitWorkerBound); !busy.empty())
            logStillBusy(busy, "them");
        else if (const auto running = queues->endAll(kQuitWorkerBound); !running.empty())
            logStillBusy(running, "their threads");
    }
    instance.reset();
    std::fflush(nullptr);
    std::_Exit(status);
}

// The X display went away (a logout, a crashed X session): there is nothing left to draw on, no
// key to hear and no clipboard manager to hand anything to. What the user had under way is kept
// as at any quit, touching no window, and the process ends. On the main thread; a call made while
// it runs (an event Qt delivers meanwhile) returns at once. A quit already under way (a logout's
// signal came first) goes on from where it was and ends as a quit does.
void endWithoutTheDisplay(VantrelAppDelegate* delegate, bool& ending, bool quitting,
                          std::unique_ptr<platform::SingleInstance>& instance) {
    if (ending) return;
    ending = true;
    // The terminal hears of it as of every other end of the start; the log too once it exists.
    std::fprintf(stderr, "vantrel: %s\n", kDisplayLost);
    if (platformInstalled()) Logger::error(kDisplayLost);
    if (delegate) delegate->applicationWillTerminate(/*displayGone=*/true);
    endProcess(quitting ? 0 : 1, instance);
}

// The display went away while Qt connected to it or set itself up, on whichever thread Qt noticed:
// nothing of the user's is under way yet, and the end is the same as at a later loss.
[[noreturn]] void endAsTheDisplayWentAtStart(std::unique_ptr<platform::SingleInstance>& instance) {
    std::fprintf(stderr, "vantrel: %s\n", kDisplayLost);
    instance.reset();
    std::fflush(nullptr);
    std::_Exit(1);
}

// The exit status of a question answered on standard output (--help, --version): a failure when
// the answer did not arrive there (a full disk, a closed output), said on standard error.
int answered(const std::string& answer) {
    std::fputs(answer.c_str(), stdout);
    if (const auto why = platform::standardOutputFailure()) {
        std::fprintf(stderr, "vantrel: cannot write the output: %s\n", why->c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A quit asked for at any moment of the start ends it with status 0, never by the signal.
    QuitSignals::catchEarly();
    const auto arguments = LaunchArguments::parse(argc, argv);
    switch (arguments.action) {
        case LaunchArguments::Action::help: return answered(LaunchArguments::usage());
        case LaunchArguments::Action::version: return answered(LaunchArguments::versionLine(VANTREL_VERSION));
        case LaunchArguments::Action::run: break;
    }
    platform::survivePeersGoingAway();
    // Before anything is made or claimed: without a display there is nothing Vantrel can do.
    const bool onX11 = arguments.drawsOnX11(std::getenv("QT_QPA_PLATFORM"));
    if (onX11) {
        if (const auto problem = platform::unreachableXDisplay(arguments.display)) {
            std::fprintf(stderr, "vantrel: %s; Vantrel was not started\n", problem->c_str());
            return 1;
        }
    }

    int exitStatus = 0;
    auto instance = claimInstance(exitStatus);
    if (!instance) return exitStatus;

    // AT-SPI (focused-field detection) attaches its connections to the GLib default main context:
    // were Qt's loop to dispatch that context, AT-SPI's events would run on the main thread and
    // deadlock it inside libdbus. Its own worker thread handles them instead.
    ::setenv("QT_NO_GLIB", "1", 1);
    // From the first connection to the display on (the accessibility bus's address is read from it
    // just below), its going away ends the process as it does later.
    if (onX11)
        platform::QtDisplayLossWatch::guardStart(
            [display = arguments.display] { return platform::unreachableXDisplay(display).has_value(); },
            [&instance] { endAsTheDisplayWentAtStart(instance); });
    // Qt's accessibility bridge connects to the accessibility bus on this thread as the loop starts,
    // and would wait there for good on one that never answers.
    const auto accessibilityBusAvoided =
        platform::desktop::avoidAnUnansweringAccessibilityBus(platform::desktop::kBusAnswerBound);
    // Nothing of the user's is under way yet: a quit asked for meanwhile needs no application.
    if (QuitSignals::asked()) {
        instance.reset();
        return 0;
    }
    QApplication app(argc, argv);

    // From here on the display going away ends the process in one order, whenever it goes: whichever
    // connection notices first (Qt's, or one of the desktop services' on its own thread), the end
    // runs once, on the main thread.
    std::unique_ptr<VantrelAppDelegate> delegate;
    bool endingWithoutTheDisplay = false;
    bool quitting = false;
    const auto displayLost = [&delegate, &endingWithoutTheDisplay, &quitting, &instance] {
        endWithoutTheDisplay(delegate.get(), endingWithoutTheDisplay, quitting, instance);
    };
    const platform::QtDisplayLossWatch displayLossWatch(displayLost);

    QApplication::setApplicationName(QStringLiteral("Vantrel"));
    QApplication::setApplicationVersion(QStringLiteral(VANTREL_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("vantrel"));
    QApplication::setWindowIcon(platform::QtStatusItem::defaultIcon());
    // Qt draws field text, placeholders, selections and disabled controls from the application's
    // palette: the theme's, for the appearance the desktop's palette asks for.
    QApplication::setPalette(ui::Theme::qtPalette(ui::Theme::appearanceOf(QApplication::palette())));
    QApplication::setStyle(new ui::ThemeStyle);
    ui::KeyboardActivation::install(app);
    ui::FocusRings::install(app);

    // A connection the desktop services are still opening when the display goes never returns to
    // them (Xlib would end the process): on the main thread the end runs there, and another thread
    // waits for the main thread's, which the loss told of.
    platform::desktop::onDisplayLostWhileOpening([&app, displayLost, &quitting] {
        if (QThread::currentThread() != app.thread()) return;
        displayLost();
        // Only an end already under way on this thread comes back here.
        std::fflush(nullptr);
        std::_Exit(quitting ? 0 : 1);
    });
    QuitSignals::deliverToLoop();
    auto mainQueue = std::make_shared<platform::QtMainQueue>();
    auto windowSystem = std::make_shared<platform::QtWindowSystem>();
    installPlatform(mainQueue, windowSystem, accessibilityBusAvoided);

    // ---- Features ---------------------------------------------------------------------------
    // Each feature with a view plugs in here, one line each; what is left empty keeps its
    // do-nothing form.
    CompositionRoot::Features features;
    features.sessionSurface = floatingPanels;
    features.voiceCues = [](CompositionRoot& root) { return installSnippetVoiceCues(*root.appState); };
    const auto shellWindows = std::make_shared<ui::ShellWindows>(windowSystem, mainWindowPages());
    features.windows = shellWindows;
    features.startupProbe = std::make_shared<LinuxStartupProbe>(VANTREL_BUILD);
    // The status item and its popover; made at launch, once the services below are built.
    CompositionRoot* services = nullptr;
    features.statusArea = [&services](VantrelAppDelegate::StatusAreaActions actions) -> std::shared_ptr<void> {
        std::weak_ptr<DictationService> dictation = services->dictation;
        ui::MenuBarActions menuBar{
            std::move(actions.openMainWindow),
            std::move(actions.openSettings),
            std::move(actions.openHistory),
            std::move(actions.openUpdates),
            [dictation] {
                if (auto d = dictation.lock()) d->cancelDictation();
            },
            [state = services->appState] { return ui::plannedPolishProviderId(*state->settingsSnapshot()); },
            std::move(actions.openShortcutSettings),
        };
        return ui::makeQtMenuBar(*services->appState, std::move(menuBar));
    };
    features.rewritePalette = [](CompositionRoot& root) {
        // Read on the rewrite worker too: the published snapshot, never the main thread's copy.
        return ui::makeRewritePaletteOpener(
            root.rewriteMemory,
            [state = std::weak_ptr<AppState>(root.appState)] {
                const auto s = state.lock();
                return s ? *s->settingsSnapshot() : AppSettings{};
            },
            root.clipboard, root.deliveryTurn(),
            [surface = std::weak_ptr(root.sessionSurface)](const std::string& title, const std::string& message) {
                if (const auto s = surface.lock()) s->showNotice(title, message);
            });
    };

    platform::desktop::onDisplayLost([mainQueue, displayLost] {
        platform::QtDisplayLossWatch::noteLost();
        mainQueue->async(displayLost);
    });

    // A later launch brings this one forward. It may ask before the launch below has finished:
    // the request then waits for the first window.
    bool launched = false;
    bool reopenPending = false;
    instance->listen([mainQueue, &delegate, &launched, &reopenPending] {
        mainQueue->async([&delegate, &launched, &reopenPending] {
            if (launched && delegate)
                delegate->reopen();
            else
                reopenPending = true;
        });
    });

    CompositionRoot root({}, std::move(features));
    services = &root;
    root.build();

    // The delegate lives as long as the process (the application object does not own it): the
    // process ends without tearing its windows down (see endProcess).
    delegate = std::make_unique<VantrelAppDelegate>(root.delegateDependencies());
    VantrelAppDelegate::setCurrent(delegate.get());
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, [&delegate](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && delegate) delegate->applicationDidBecomeActive();
    });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&delegate, &quitting] {
        quitting = true;
        if (delegate) delegate->applicationWillTerminate();
    });
    // Launching has finished once the loop runs. The start-up figures (the benchmark reads them)
    // are taken when the status item exists and when the loop has drawn the first window.
    // The alerts show over the main window, or over the onboarding while that is the window on
    // screen. One raised after launch while no window is open (a dictation that could not start, a
    // missing permission) brings the main window back instead of waiting unseen; one raised during
    // the launch waits for the window the launch shows, and one that finds no window at all (the
    // onboarding closed unfinished) stands alone.
    AlertDialogs alertDialogs(*root.alerts,
                              [shellWindows](const AlertDescriptor& alert) { return shellWindows->alertHost(alert); });
    alertDialogs.setLook(ui::applyAlertLook);
    const auto alertToken = root.alerts->addObserver([&delegate, &launched, shellWindows, alerts = root.alerts] {
        if (launched && delegate && alerts->current() && !delegate->mainWindow && !shellWindows->onboardingShown())
            delegate->showMainWindow();
    });
    QTimer::singleShot(0, [&delegate, &launched, &reopenPending, &root] {
        delegate->applicationDidFinishLaunching();
        launched = true;
        if (reopenPending) delegate->reopen();
        const auto statusItem = StartupTiming::millisecondsSinceProcessStart();
        QTimer::singleShot(0, [statusItem, &root] {
            const auto firstWindow = StartupTiming::millisecondsSinceProcessStart();
            if (statusItem && firstWindow)
                Logger::info("Startup timing: statusItem=" + std::to_string(static_cast<int>(*statusItem)) +
                             "ms firstWindow=" + std::to_string(static_cast<int>(*firstWindow)) + "ms");
            root.afterFirstWindow();
        });
    });
    const int status = QApplication::exec();
    root.alerts->removeObserver(alertToken);
    endProcess(status, instance);
}
