// The launch sequence of the application delegate, the shortcut wiring and the setup prompt.
#include "app/SettingsKeys.h"
#include "app/shell/VantrelAppDelegate.h"

#include "app/AlertPresenter.h"
#include "app/AppState.h"
#include "app/Logger.h"
#include "app/NotificationNames.h"
#include "app/PreferencesSection.h"
#include "app/SystemLanguageModelAvailability.h"
#include "app/shell/GhostWindowCleaner.h"
#include "app/shell/HeldShortcutNotice.h"
#include "app/shell/RefusedShortcutNotice.h"
#include "dictation/ShortcutChange.h"
#include "dictation/ShortcutParser.h"
#include "dictation/ShortcutService.h"
#include "platform/Accessibility.h"
#include "platform/Permissions.h"
#include "platform/Platform.h"
#include "platform/UpdateController.h"

#include <utility>

namespace vantrel {
namespace {

using platform::Platform;
using Category = Logger::Category;

}  // namespace

void VantrelAppDelegate::applicationDidFinishLaunching() {
    if (deps_.installPlatform) deps_.installPlatform();
    const auto system = Platform::current().windowSystem;
    if (system) system->setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
    workQueue_ = Platform::makeSerialQueue("com.vantrel.launch");
    modelQueue_ = Platform::makeSerialQueue("com.vantrel.launch.models");

    if (services_.appState) services_.appState->startup();
    // What a run that crashed left behind. A recording in use (this run's or another process's)
    // is held by its owner and kept, so the sweep need not hold up the launch.
    if (services_.sweepLeftoverRecordings) workQueue_->async(services_.sweepLeftoverRecordings);
    Logger::info("Distribution channel: Direct");
    updaterController = Platform::current().updateController;
    if (updaterController) Logger::info("Direct update feed: " + updaterController->feedAddress());

    // Start-up diagnostics run in the background and only log: neither the launch nor a quit waits
    // for them (asking the package manager takes seconds on a busy machine).
    if (deps_.startupProbe) {
        diagnosticsQueue_ = Platform::makeLoggingQueue("com.vantrel.startup-diagnostics");
        diagnosticsQueue_->async([probe = deps_.startupProbe] { StartupDiagnostics::run(*probe); });
    }

    // Orphaned floating panels: swept now and every second; a click one of them catches goes to
    // the main window.
    const auto cleaner = GhostWindowCleaner::shared();
    cleaner->cleanNow();
    cleaner->start();
    if (system) {
        system->addLocalMouseDownMonitor([weak = std::weak_ptr<GhostWindowCleaner>(cleaner)](const platform::MouseDownEvent& e) {
            if (auto c = weak.lock()) return c->redirectClick(e);
            return platform::MouseDownDecision::passThrough();
        });
    }

    // The system model's first answer is cached by the provider; asking may take a while.
    if (platformGenerationSupportsSystemLanguageModel() && services_.systemModelAvailable)
        modelQueue_->async([check = services_.systemModelAvailable] { check(); });
    if (services_.publishLocalModelStatus) services_.publishLocalModelStatus();
    // The local model loads only when it is the chosen provider, well after the window is up.
    // Kept so quitting first can call it off: a warm-up that started after the unload at quit
    // would load the model into a process that is going away and hold up its end.
    if (services_.warmUpLocalModel)
        localModelWarmUp_ = modelQueue_->asyncAfter(platform::Duration{kLocalModelWarmUpDelay},
                                                    [warm = services_.warmUpLocalModel] { warm(); });

    if (services_.appState) {
        const auto settings = services_.appState->settingsSnapshot();
        Logger::info("Default polish: provider=" + settings->postProcessProviderId +
                         ", rewriteAction=" + settings->defaultPolishRewriteActionId,
                     Category::llm);
    }
    Platform::permissions().requestMicrophone([](bool granted) {
        Logger::info(std::string("Microphone access: ") + (granted ? "granted" : "denied"), Category::audio);
    });
    // Pre-warming loads the recognizer, so the first dictation streams instead of falling back to
    // transcribing the recorded file. The English sources are read once it has settled: read
    // beside it, they took processor time from the load the first dictation waits for, and a
    // spoken edit that needs them sooner reads them itself.
    if (services_.requestSpeechAuthorization) {
        launchPreWarmPending_ = true;
        workQueue_->async([request = services_.requestSpeechAuthorization, preWarm = services_.preWarmRecognizer,
                           transcribeKept = services_.transcribeUntranscribedRecordings,
                           readSources = services_.readEnglishSources] {
            request([preWarm, transcribeKept, readSources](bool authorized) {
                // Where no consent is asked, a refusal is a model that cannot be read: said as that.
                const auto problem = authorized ? std::string() : Platform::permissions().speechRecognitionProblem();
                if (!problem.empty())
                    Logger::warning("Speech recognition: unavailable (" + problem + ")", Category::transcription);
                else
                    Logger::info(std::string("Speech recognition: ") + (authorized ? "authorized" : "denied"),
                                 Category::transcription);
                if (authorized && preWarm)
                    preWarm(readSources);
                else if (readSources)
                    readSources();
                // Once the recognizer is loaded, which its reading of a file needs.
                if (authorized && transcribeKept) Platform::mainQueue().async(transcribeKept);
            });
        });
    } else if (services_.readEnglishSources) {
        services_.readEnglishSources();
    }

    checkAccessibilityOnLaunch();
    // -- The main menu: Linux desktops show no global menu bar; the main window carries the
    //    menu's shortcuts with its pages.

    if (deps_.statusArea) {
        auto guarded = [this, alive = std::weak_ptr<int>(lifetime_)](std::function<void(VantrelAppDelegate&)> action) {
            return [this, alive, action] {
                if (alive.lock()) action(*this);
            };
        };
        auto post = [](std::string_view name) { Platform::notifications().post(std::string(name)); };
        menuBarController = deps_.statusArea({
            guarded([](VantrelAppDelegate& d) { d.showMainWindow(); }),
            guarded([post](VantrelAppDelegate& d) {
                d.showMainWindow();
                post(NotificationName::navigateToSettings);
            }),
            guarded([post](VantrelAppDelegate& d) {
                d.showMainWindow();
                post(NotificationName::navigateToHistory);
            }),
            guarded([](VantrelAppDelegate& d) { d.checkForUpdates(); }),
            guarded([](VantrelAppDelegate& d) { d.showShortcutSettings(); }),
        });
    } else if (system) {
        statusItem = system->makeStatusItem();
        statusItem->setToolTip("Vantrel");
        statusItem->setClickHandler([this, alive = std::weak_ptr<int>(lifetime_)] {
            if (alive.lock()) showMainWindow();
        });
    }

    wireShortcutCallbacks();
    observeNotifications();
    registerShortcuts();

    if (Platform::defaults().boolForKey(SettingsKey::onboardingComplete)) {
        showMainWindow();
        promptForAISetup();
    } else {
        showOnboardingWindow();
    }
    Logger::log("Vantrel started");
}

void VantrelAppDelegate::checkAccessibilityOnLaunch() {
    logPasswordFieldRecognition();
    if (!Platform::defaults().boolForKey(SettingsKey::onboardingComplete)) {
        Logger::info("Skipping accessibility prompt — onboarding not complete");
        return;
    }
    auto& permissions = Platform::permissions();
    if (permissions.isAccessibilityTrusted(false)) {
        Logger::info("Accessibility permission granted");
        return;
    }
    Logger::warning("Accessibility permission not granted — prompting user");
    Platform::mainQueue().async([queue = workQueue_] {
        if (auto system = Platform::current().windowSystem) system->activateApplication(true);
        queue->async([] {
            Logger::info("Requesting accessibility permission...");
            Platform::permissions().isAccessibilityTrusted(true);
        });
    });
}

// Which applications' password fields can be recognised depends on the desktop's accessibility
// switch, and some applications can never be: the log says which, once per launch.
void VantrelAppDelegate::logPasswordFieldRecognition() {
    const auto accessibility = Platform::current().accessibility;
    if (!accessibility || !accessibility->hasAccessibilityService()) {
        Logger::warning(
            "This desktop has no accessibility service (no accessibility bus on the session bus): no "
            "application shows its password fields, so text dictated into one is handled as ordinary "
            "text; installing at-spi2-core provides the service");
        return;
    }
    const auto on = accessibility->assistiveTechnologiesEnabled();
    if (on == false)
        Logger::warning(
            "Desktop accessibility is off: password fields are recognised only in applications started with "
            "accessibility of their own; turn on assistive technologies in the desktop's accessibility settings "
            "(or Grant on the Accessibility row of Vantrel's setup) and restart the applications you dictate into");
    else
        Logger::info(std::string(on ? "Desktop accessibility is on" : "The desktop has no accessibility switch") +
                     ": password fields are recognised in applications that publish their fields (GTK, Qt, "
                     "Chromium and Electron, Firefox)");
    Logger::info(
        "Password fields in Tk and plain X applications can never be recognised: they publish nothing to the "
        "accessibility bus, so text dictated into them is handled as ordinary text");
}

void VantrelAppDelegate::wireShortcutCallbacks() {
    const auto& shortcuts = services_.shortcuts;
    if (!shortcuts) return;
    shortcuts->onStartRecording = services_.startDictation;
    shortcuts->onStopAndTranscribe = services_.stopDictation;
    shortcuts->onCancel = services_.cancelDictation;
    shortcuts->onOtherShortcutDown = services_.otherShortcutHeld;
    shortcuts->onRewrite = [this, alive = std::weak_ptr<int>(lifetime_)] {
        if (alive.lock()) showRewritePalette();
    };
    followDictationForCancelShortcut();
}

// Escape belongs to the application in front except while a dictation runs: the cancel shortcut
// is taken from the system when the session leaves idle and given back when it returns.
void VantrelAppDelegate::followDictationForCancelShortcut() {
    if (!services_.appState || statusObserver_) return;
    statusObserver_ = services_.appState->addObserver([this, alive = std::weak_ptr<int>(lifetime_)](AppState::Property p) {
        if (p != AppState::Property::currentStatus || !alive.lock() || !services_.shortcuts) return;
        const bool dictating = cancelShortcutWanted(services_.appState->currentStatus());
        if (dictating == cancelArmed_) return;
        cancelArmed_ = dictating;
        services_.shortcuts->setCancelShortcutArmed(dictating);
        armCancelWhileDictateHeld(dictating);
    });
}

// While the dictation shortcut is still held, its modifiers are down too: Escape then arrives as
// Alt+Escape, which the plain cancel grab does not match. That combination is taken as well for
// the length of the dictation.
void VantrelAppDelegate::armCancelWhileDictateHeld(bool armed) {
    heldCancel_.reset();
    const auto hotKeys = Platform::current().hotKeys;
    if (!armed || !hotKeys || !services_.appState) return;
    const auto settings = services_.appState->settingsSnapshot();
    const auto dictate = ShortcutParser::parse(settings->transcribeShortcut).combination;
    const auto cancel = ShortcutParser::parse(settings->cancelShortcut).combination;
    if (!dictate || !cancel || dictate->modifiers == 0 || (cancel->modifiers & dictate->modifiers) != 0) return;
    auto registration = hotKeys->registerHotKey({cancel->keyCode, cancel->modifiers | dictate->modifiers}, true);
    if (!registration || !registration->isActive()) return;
    registration->setKeyDownHandler([cancelDictation = services_.cancelDictation, alive = std::weak_ptr<int>(lifetime_)] {
        if (alive.lock() && cancelDictation) cancelDictation();
    });
    heldCancel_ = std::move(registration);
}

bool VantrelAppDelegate::cancelShortcutWanted(const std::string& status) {
    // The preview popup takes Escape itself while it waits. A paste can still be cancelled until
    // its keys go out, so Escape stays taken while it is under way.
    return status == "recording" || status == "transcribing" || status == "processing" || status == "pasting";
}

void VantrelAppDelegate::stopFollowingDictation() {
    if (statusObserver_ && services_.appState) services_.appState->removeObserver(*statusObserver_);
    statusObserver_.reset();
    heldCancel_.reset();
}

void VantrelAppDelegate::observeNotifications() {
    auto& center = Platform::notifications();
    auto observe = [&](std::string_view name, std::function<void()> action) {
        const auto token = center.addObserver(std::string(name), [alive = std::weak_ptr<int>(lifetime_), action](
                                                                     const platform::Notification&) {
            if (alive.lock()) action();
        });
        observers_.emplace_back(center, token);
    };
    observe(NotificationName::showRewritePalette, [this] { showRewritePalette(); });
    // A shortcut changed outside Settings (an import, a reset) is taken up at once, not at the next
    // launch; a change made in Settings is registered already and compares equal.
    observe(NotificationName::appSettingsChanged, [this] {
        if (services_.shortcuts && services_.appState) services_.shortcuts->followStored(services_.appState->settings());
    });
    observe(NotificationName::checkForUpdatesRequested, [this] {
        Logger::info("checkForUpdatesRequested notification received", Category::settings);
        checkForUpdates();
    });
}

void VantrelAppDelegate::registerShortcuts() {
    if (!services_.shortcuts || !services_.appState) return;
    const auto settings = services_.appState->settings();
    // The views show a held shortcut where the user is (onboarding, the Dictate page, the popover);
    // a shortcut recorded there that Vantrel gets makes the launch alert moot, or leaves it to say
    // only what is still held when the user gets to it.
    services_.shortcuts->onHeldChanged = [this, alive = std::weak_ptr<int>(lifetime_)] {
        if (!alive.lock() || !services_.shortcuts) return;
        if (services_.appState) {
            services_.appState->setHeldDictationShortcut(services_.shortcuts->heldElsewhere(ShortcutService::kDictate));
            services_.appState->setHeldRewriteShortcut(services_.shortcuts->heldElsewhere(ShortcutService::kRewrite));
        }
        if (!heldShortcutAlert_) return;
        if (auto notice = heldShortcutNotice()) {
            const Uuid replaced = *std::exchange(heldShortcutAlert_, notice->id);
            AlertPresenter::shared().replace(replaced, std::move(*notice));
        } else {
            AlertPresenter::shared().dismiss(*heldShortcutAlert_);
            heldShortcutAlert_.reset();
        }
    };
    // A stored shortcut Vantrel refuses (an import, a hand edit) is told, and the settings then
    // name the one in force, so every view shows keys that work. Stored on a later turn: the
    // registration that refused it is still under way.
    services_.shortcuts->onStoredRefused =
        [this, alive = std::weak_ptr<int>(lifetime_)](const StoredShortcutRefusal& refused) {
            if (!alive.lock()) return;
            AlertPresenter::shared().present(RefusedShortcutNotice::alert(refused, [this, alive] {
                if (alive.lock()) showShortcutSettings();
            }));
            if (refused.inForce.empty()) return;
            Platform::mainQueue().async([this, alive, action = std::string(refused.action), inForce = refused.inForce] {
                if (alive.lock() && services_.appState && services_.shortcuts)
                    changeStoredShortcut(*services_.appState, *services_.shortcuts, action, inForce);
            });
        };
    if (services_.appState)
        services_.appState->setHeldShortcutsRetry([shortcuts = std::weak_ptr<ShortcutService>(services_.shortcuts)] {
            if (auto service = shortcuts.lock()) service->retryHeld();
        });
    services_.shortcuts->registerAll(settings);
    // A combination the desktop holds (many bind Alt+Space to the window menu) would otherwise
    // do nothing at all when pressed: tell the user at every launch, with the way out.
    if (auto notice = heldShortcutNotice()) {
        heldShortcutAlert_ = notice->id;
        AlertPresenter::shared().present(std::move(*notice));
    }
}

std::optional<AlertDescriptor> VantrelAppDelegate::heldShortcutNotice() {
    return HeldShortcutNotice::forLaunch(*services_.shortcuts, [this, alive = std::weak_ptr<int>(lifetime_)] {
        if (alive.lock()) showShortcutSettings();
    });
}

void VantrelAppDelegate::showRewritePalette() {
    auto front = services_.frontApplication ? services_.frontApplication() : std::nullopt;
    auto open = [this, alive = std::weak_ptr<int>(lifetime_), front](SelectedText selection) {
        if (!alive.lock()) return;
        const std::string last = services_.lastPolishedText ? services_.lastPolishedText() : std::string();
        const auto settings = services_.appState ? services_.appState->settings() : AppSettings{};
        const auto request =
            RewritePaletteRequest::decide(front, selection.text, last, settings, deps_.ownApplicationId,
                                          selection.unreadable, selection.notCopied, selection.window);
        // A selection that could not be read still reaches the palette, which says so.
        if (selection.unreadable || selection.notCopied)
            Logger::warning("Rewrite palette: the selection could not be read");
        if (!request) {
            Logger::info("Rewrite palette: no text available");
            return;
        }
        if (services_.openRewritePalette) {
            services_.openRewritePalette(*request);
            return;
        }
        Logger::info("Rewrite palette requested (" + std::to_string(request->previewText.size()) +
                     " characters of text); no palette is installed");
    };
    // The selection is read off the main thread and completes on a later turn of the main loop,
    // so the main thread never waits for the front application or a clipboard owner.
    if (services_.readSelectedText)
        services_.readSelectedText(std::move(open));
    else
        open({});
}

void VantrelAppDelegate::promptForAISetup() {
    const AISetupPrompt::Facts facts =
        services_.setupPromptFacts ? services_.setupPromptFacts() : AISetupPrompt::Facts{};
    const auto later = Platform::defaults().stringForKey(SettingsKey::setupPromptLaterSituation);
    if (AISetupPrompt::decide(didPromptForVantrelAISetup, facts, later) != AISetupPrompt::Decision::askSystemModel)
        return;
    const auto ask = services_.systemModelAvailable;
    if (!ask || !modelQueue_) {
        presentSetupPrompt(facts);
        return;
    }
    modelQueue_->async([this, alive = std::weak_ptr<int>(lifetime_), ask, facts] {
        if (ask()) return;
        Platform::mainQueue().async([this, alive, facts] {
            if (alive.lock()) presentSetupPrompt(facts);
        });
    });
}

void VantrelAppDelegate::presentSetupPrompt(const AISetupPrompt::Facts& facts) {
    if (didPromptForVantrelAISetup) return;
    didPromptForVantrelAISetup = true;
    auto setUpNow = [this, alive = std::weak_ptr<int>(lifetime_)] {
        if (!alive.lock()) return;
        Platform::defaults().remove(SettingsKey::setupPromptLaterSituation);
        if (services_.appState)
            services_.appState->updateSetting(&AppSettings::localModelTier, std::string(kProTierName));
        showMainWindow();
        Platform::notifications().post(std::string(NotificationName::navigateToSettings));
        Platform::notifications().post(platform::Notification{
            std::string(NotificationName::navigateToPreferencesSection), PreferencesSection::aiAndModel, {}});
    };
    // "Later" holds across launches for as long as nothing the offer depends on changes.
    auto later = [situation = AISetupPrompt::situation(facts)] {
        Platform::defaults().setString(SettingsKey::setupPromptLaterSituation, situation);
    };
    auto alert = AISetupPrompt::alert(std::move(setUpNow), std::move(later));
    Platform::mainQueue().asyncAfter(platform::Duration{kSetupPromptDelay},
                                     [alive = std::weak_ptr<int>(lifetime_), alert = std::move(alert)] {
                                         if (alive.lock()) AlertPresenter::shared().present(alert);
                                     });
}

}  // namespace vantrel
