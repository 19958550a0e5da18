#pragma once

#include "app/AppSettings.h"
#include "app/HeldShortcut.h"
#include "app/LocalModelControl.h"
#include "app/RecentHistorySource.h"
#include "app/SystemLanguageModelAvailability.h"
#include "platform/DispatchQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/ObserverList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantrel {

// The one application-wide state the windows, the menu bar, the overlay and the dictation share.
// It owns the settings document and is its only writer: every change is saved and then announced
// with "appSettingsChanged". State changes happen on the main loop; a writer called from another
// thread is carried over to the main loop. Worker threads read settings through
// settingsSnapshot(), an immutable copy published atomically.
class AppState {
public:
    // Services of other features. The defaults answer "nothing archived", "no local model" and
    // "no system language model"; the application wiring installs the real ones.
    struct Dependencies {
        std::shared_ptr<RecentHistorySource> history = std::make_shared<NoRecentHistory>();
        std::shared_ptr<LocalModelControl> localModel = std::make_shared<NoLocalModel>();
        std::shared_ptr<SystemLanguageModelAvailability> systemLanguageModel =
            std::make_shared<UnavailableSystemLanguageModel>();
    };

    // Observable properties; observers hear about a property after it changed.
    enum class Property {
        previousClipboardContent,
        isRecording,
        isTranscribing,
        isProcessing,
        processingStartTime,
        currentStatus,
        lastPasteError,
        showPasteError,
        liveTranscriptionText,
        settings,
        recentTranscriptions,
        localModelIdleUnloadTimer,
        lastKnownProviderId,
        heldShortcuts,
    };
    using Observer = platform::ObserverList<Property>::Observer;
    using ObserverToken = platform::ObserverList<Property>::Token;

    static constexpr std::size_t kRecentTranscriptionLimit = 5;
    static constexpr double kIdleUnloadCheckInterval = 60.0;  // seconds
    // How often the stored document is compared with the one this process last read or wrote, so a
    // change another process made (vantrel-cli settings import) takes effect without a restart.
    static constexpr double kStoredSettingsCheckInterval = 2.0;  // seconds

    // The process's state: the one the composition root installed. Outside the application
    // (tests, tools) a state with the default dependencies is made on first use.
    static AppState& shared();
    static void installShared(std::shared_ptr<AppState> state);

    // Loads the settings, runs the one-shot migrations and reads the newest history entries.
    explicit AppState(Dependencies dependencies);
    AppState();
    ~AppState();
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // Observation (main thread). The token is removed with removeObserver.
    ObserverToken addObserver(Observer observer);
    void removeObserver(ObserverToken token);

    // Status of the dictation.
    void updateStatus(const std::string& status);
    const std::string& currentStatus() const { return currentStatus_; }
    bool isRecording() const { return isRecording_; }
    bool isTranscribing() const { return isTranscribing_; }
    bool isProcessing() const { return isProcessing_; }
    std::optional<platform::MonotonicTime> processingStartTime() const { return processingStartTime_; }
    // Whole seconds since processing began (fraction cut off); 0 when nothing is processing.
    std::int64_t processingElapsedSeconds() const;

    const std::string& liveTranscriptionText() const { return liveTranscriptionText_; }
    void setLiveTranscriptionText(std::string text);
    const std::optional<std::string>& previousClipboardContent() const { return previousClipboardContent_; }
    void setPreviousClipboardContent(std::optional<std::string> text);

    // The last paste failure, as its user-facing description.
    void reportPasteError(const std::string& description);
    void clearPasteError();
    const std::optional<std::string>& lastPasteError() const { return lastPasteError_; }
    bool showPasteError() const { return showPasteError_; }

    const std::vector<RecentTranscription>& recentTranscriptions() const { return recentTranscriptions_; }
    void setRecentTranscriptions(std::vector<RecentTranscription> entries);
    // Reads the newest entries again without the main thread waiting on the history store (a
    // locked file's retries, maintenance run there): the list shown stays until the answer comes,
    // and an answer older than a list set since is dropped. Main thread.
    void refreshRecentTranscriptions();

    // Settings. settings() is a copy for the main thread; settingsSnapshot() may be read from any
    // thread and never changes under its reader.
    AppSettings settings() const { return *settingsSnapshot(); }
    std::shared_ptr<const AppSettings> settingsSnapshot() const {
        std::lock_guard lock(settingsMutex_);
        return settings_;
    }
    // Replaces the whole document: saves it and posts "appSettingsChanged", even when unchanged.
    void setSettings(AppSettings settings);
    // Changes one field, saves the whole document and posts "appSettingsChanged", even when the
    // value is the one already stored: updateSetting(&AppSettings::showOverlay, false).
    template <typename T, typename V>
    void updateSetting(T AppSettings::*field, V&& value) {
        changeSettings([field, v = T(std::forward<V>(value))](AppSettings& s) { s.*field = v; });
    }

    // Changes the document as stored now (another process's change included), under the file's
    // lock, saves it and posts "appSettingsChanged": a change that edits a few records of a list
    // leaves every other record as stored, not as this process last saw it.
    void updateSettings(std::function<void(AppSettings&)> change) { changeSettings(std::move(change)); }
    // What a new document holds on this machine (AppSettings::firstRun), and what a key missing from
    // a stored one reads as.
    AppSettings firstRunSettings() const;

    // Flags kept in the user defaults; a missing key reads false.
    bool isOnboardingComplete() const;
    void setOnboardingComplete(bool value);
    bool dismissedSystemModelBanner() const;
    void setDismissedSystemModelBanner(bool value);
    bool dismissedOSUpgradeBanner() const;
    void setDismissedOSUpgradeBanner(bool value);
    bool dismissedVantrelAIBanner() const;
    void setDismissedVantrelAIBanner(bool value);

    // Once per launch, after creation: history retention, the idle-unload timer, the settings watch,
    // the watch of the stored document.
    void startup();
    // Main thread. Takes the stored document when another process changed it since this one last
    // read or wrote it: published and announced like any change. True when it did.
    bool reloadStoredSettingsIfChanged();
    void startStoredSettingsWatch();
    void startIdleUnloadTimer();
    void observeSettingsChanges();
    bool hasIdleUnloadTimer() const { return idleUnloadTimer_ != nullptr; }
    const std::optional<std::string>& lastKnownProviderId() const { return lastKnownProviderId_; }

    // The stored dictation and rewrite shortcuts while something else keeps them (the desktop,
    // another program, the keyboard's layout switch), so pressing them does nothing in Vantrel;
    // nothing while Vantrel has them. Set by whoever registers the shortcuts; both announce
    // Property::heldShortcuts.
    const std::optional<HeldShortcut>& heldDictationShortcut() const { return heldDictationShortcut_; }
    void setHeldDictationShortcut(std::optional<HeldShortcut> held);
    const std::optional<HeldShortcut>& heldRewriteShortcut() const { return heldRewriteShortcut_; }
    void setHeldRewriteShortcut(std::optional<HeldShortcut> held);
    // Nothing tells Vantrel when another program lets a held shortcut go: a view that shows one asks
    // for it again as it comes into view, through whoever registers the shortcuts. Main thread;
    // nothing while none is held.
    void retryHeldShortcuts();
    void setHeldShortcutsRetry(std::function<void()> retry) { heldShortcutsRetry_ = std::move(retry); }

    const Dependencies& dependencies() const { return dependencies_; }

private:
    // The launch found no document to read: keeps every history entry there is, and says so.
    void startedAfresh();
    void changeSettings(std::function<void(AppSettings&)> change);
    void publishSettings(std::shared_ptr<const AppSettings> settings);
    void announceSettings();
    std::optional<platform::Bytes> storedSettingsBytes() const;
    void onSettingsChanged();
    void idleUnloadTick();
    void notify(Property property);
    // Runs `work` now on the main thread, or later on the main loop when called elsewhere.
    void onMain(std::function<void()> work);
    void showRecentTranscriptions(std::uint64_t ticket, std::vector<RecentTranscription> entries);
    template <typename T>
    void assign(T& member, T value, Property property) {
        if (member == value) return;
        member = std::move(value);
        notify(property);
    }

    Dependencies dependencies_;
    std::optional<std::string> previousClipboardContent_;
    bool isRecording_ = false;
    bool isTranscribing_ = false;
    bool isProcessing_ = false;
    std::optional<platform::MonotonicTime> processingStartTime_;
    std::string currentStatus_ = "Idle";
    std::optional<std::string> lastPasteError_;
    bool showPasteError_ = false;
    std::string liveTranscriptionText_;
    // Replaced whole, never changed in place; the lock only guards the pointer's exchange.
    mutable std::mutex settingsMutex_;
    std::shared_ptr<const AppSettings> settings_;
    std::vector<RecentTranscription> recentTranscriptions_;
    // Each list set or asked for takes the next number; a list older than the one shown is dropped.
    std::uint64_t recentTickets_ = 0;
    std::uint64_t shownRecentTicket_ = 0;
    platform::CancellableRef idleUnloadTimer_;
    platform::CancellableRef storedSettingsTimer_;
    // The stored document as this process last read or wrote it (main thread).
    std::optional<platform::Bytes> knownStoredSettings_;
    std::optional<std::string> lastKnownProviderId_;
    std::optional<HeldShortcut> heldDictationShortcut_;
    std::optional<HeldShortcut> heldRewriteShortcut_;
    std::function<void()> heldShortcutsRetry_;

    platform::ObserverRegistration settingsObserver_;
    platform::ObserverList<Property> observers_;
    bool constructing_ = false;
    // Work carried over to the main loop checks this first, so it never reaches a destroyed state.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace vantrel
