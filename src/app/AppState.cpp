#include "app/AppState.h"

#include "app/KeptAsideNotice.h"
#include "app/Logger.h"
#include "app/MainThread.h"
#include "app/NotificationNames.h"
#include "app/ProviderIds.h"
#include "app/ServiceWiring.h"
#include "app/SettingsFileNotice.h"
#include "app/SettingsKeys.h"
#include "app/SettingsLimits.h"
#include "app/SettingsMigrations.h"
#include "app/StorageFailureNotice.h"
#include "platform/Platform.h"

#include <cmath>

namespace vantrel {
namespace {

using platform::Platform;

SharedServiceSlot<AppState>& sharedSlot() { return leakedSlot<AppState>("AppState"); }

bool defaultsFlag(std::string_view key) { return Platform::defaults().boolForKey(std::string(key)); }
void setDefaultsFlag(std::string_view key, bool value) { Platform::defaults().setBool(std::string(key), value); }

}  // namespace

// The slot is never destroyed: timers and observers refer to the state until the process ends.
AppState& AppState::shared() {
    return *sharedSlot().get([] { return std::make_shared<AppState>(Dependencies{}); });
}

void AppState::installShared(std::shared_ptr<AppState> state) { sharedSlot().install(std::move(state)); }

AppState::AppState(Dependencies dependencies) : dependencies_(std::move(dependencies)) {
    knownStoredSettings_ = storedSettingsBytes();
    bool readFromStore = false;
    // A key the stored document lacks takes what a new document holds on this machine.
    AppSettings settings = AppSettings::load(readFromStore, firstRunSettings());
    // The rule-based provider of a new document (or of one that names none) is this version's
    // choice, not an earlier version's default: the one-time move away from such defaults is marked
    // done for it, so a later launch never switches providers behind the user's back.
    const bool providerStored =
        readFromStore && knownStoredSettings_ &&
        AppSettings::holdsValue(
            std::string_view(reinterpret_cast<const char*>(knownStoredSettings_->data()), knownStoredSettings_->size()),
            SettingsKey::postProcessProviderId);
    if (!providerStored && !dependencies_.systemLanguageModel->isAvailable())
        Platform::defaults().setBool(std::string(SettingsMigrations::kProviderFromRuleBasedFlag), true);
    publishSettings(std::make_shared<const AppSettings>(std::move(settings)));
    // Nobody else can see the state yet, so the writes below apply at once on this thread.
    constructing_ = true;
    if (!readFromStore) startedAfresh();
    SettingsMigrations(*this, dependencies_).runAll();
    constructing_ = false;
    recentTranscriptions_ = dependencies_.history->fetchRecent(kRecentTranscriptionLimit);
}

AppState::AppState() : AppState(Dependencies{}) {}

void AppState::startedAfresh() {
    const auto file = Platform::defaults().takeUnreadableFile();
    // A document that was there but could not be read under its key was kept aside and told about
    // by the load, which also kept every history entry.
    if (!file && Platform::defaults().storedText(std::string(SettingsKey::document))) return;
    // Retention deletes history only on a value the user chose and Vantrel read. Beside an archive
    // that holds entries, the document lost (a damaged file, a deleted folder) may have said
    // "Forever": nothing is deleted until the user chooses. Stored at once, so the next launch reads
    // that choice and the user is told once. A new user, with no history, keeps 90 days.
    const bool historyKept = dependencies_.history->holdsEntries();
    if (historyKept)
        updateSetting(&AppSettings::historyRetentionDays, std::optional<std::int64_t>(kRetentionKeepEverything));
    if (!file && !historyKept) return;
    const std::string detail = SettingsFileNotice::startedAfresh(file, historyKept);
    Logger::warning("Settings started afresh: " + detail, Logger::Category::settings);
    KeptAsideNotice::shared().report(
        file ? KeptAsideNotice::Kind::settingsDocument : KeptAsideNotice::Kind::settingsMissing, detail);
}

AppSettings AppState::firstRunSettings() const {
    return AppSettings::firstRun(dependencies_.systemLanguageModel->isAvailable());
}

AppState::~AppState() {
    lifetime_.reset();
    settingsObserver_.reset();
    if (idleUnloadTimer_) idleUnloadTimer_->cancel();
    if (storedSettingsTimer_) storedSettingsTimer_->cancel();
}

AppState::ObserverToken AppState::addObserver(Observer observer) { return observers_.add(std::move(observer)); }

void AppState::removeObserver(ObserverToken token) { observers_.remove(token); }

void AppState::notify(Property property) { observers_.notify(property); }

void AppState::onMain(std::function<void()> work) {
    if (constructing_ || MainThread::isCurrent()) {
        work();
        return;
    }
    std::weak_ptr<int> alive = lifetime_;
    Platform::mainQueue().async([alive, work = std::move(work)] {
        if (alive.lock()) work();
    });
}

void AppState::updateStatus(const std::string& status) {
    onMain([this, status] {
        const bool changed = currentStatus_ != status;
        assign(currentStatus_, status, Property::currentStatus);
        const bool recording = status == "recording";
        const bool transcribing = status == "transcribing";
        const bool processing = status == "processing";
        assign(isRecording_, recording, Property::isRecording);
        assign(isTranscribing_, transcribing, Property::isTranscribing);
        assign(isProcessing_, processing, Property::isProcessing);
        std::optional<platform::MonotonicTime> start;
        if (processing) start = Platform::clock().now();
        assign(processingStartTime_, start, Property::processingStartTime);
        // The status item redraws its mark from this; observers of the state see it too.
        if (changed) Platform::notifications().post(std::string(NotificationName::appStatusChanged));
    });
}

std::int64_t AppState::processingElapsedSeconds() const {
    if (!processingStartTime_) return 0;
    const double seconds = Platform::clock().secondsSince(*processingStartTime_);
    return seconds > 0 ? static_cast<std::int64_t>(std::floor(seconds)) : 0;
}

void AppState::setLiveTranscriptionText(std::string text) {
    onMain([this, text = std::move(text)] { assign(liveTranscriptionText_, text, Property::liveTranscriptionText); });
}

void AppState::setPreviousClipboardContent(std::optional<std::string> text) {
    onMain([this, text = std::move(text)] {
        assign(previousClipboardContent_, text, Property::previousClipboardContent);
    });
}

void AppState::reportPasteError(const std::string& description) {
    onMain([this, description] {
        assign(lastPasteError_, std::optional<std::string>(description), Property::lastPasteError);
        assign(showPasteError_, true, Property::showPasteError);
    });
}

void AppState::clearPasteError() {
    onMain([this] {
        assign(lastPasteError_, std::optional<std::string>(), Property::lastPasteError);
        assign(showPasteError_, false, Property::showPasteError);
    });
}

void AppState::setRecentTranscriptions(std::vector<RecentTranscription> entries) {
    onMain([this, entries = std::move(entries)]() mutable {
        showRecentTranscriptions(++recentTickets_, std::move(entries));
    });
}

void AppState::refreshRecentTranscriptions() {
    const std::uint64_t ticket = ++recentTickets_;
    std::weak_ptr<int> alive = lifetime_;
    dependencies_.history->fetchRecentLater(
        kRecentTranscriptionLimit, [this, alive, ticket](std::vector<RecentTranscription> entries) {
            auto show = [this, alive, ticket, entries = std::move(entries)]() mutable {
                if (alive.lock()) showRecentTranscriptions(ticket, std::move(entries));
            };
            if (MainThread::isCurrent())
                show();
            else
                Platform::mainQueue().async(std::move(show));
        });
}

void AppState::showRecentTranscriptions(std::uint64_t ticket, std::vector<RecentTranscription> entries) {
    if (ticket <= shownRecentTicket_) return;
    shownRecentTicket_ = ticket;
    recentTranscriptions_ = std::move(entries);
    notify(Property::recentTranscriptions);
}

void AppState::setSettings(AppSettings settings) {
    changeSettings([settings = std::move(settings)](AppSettings& s) { s = settings; });
}

void AppState::publishSettings(std::shared_ptr<const AppSettings> settings) {
    std::lock_guard lock(settingsMutex_);
    settings_ = std::move(settings);
}

std::optional<platform::Bytes> AppState::storedSettingsBytes() const {
    return Platform::defaults().data(std::string(SettingsKey::document));
}

void AppState::announceSettings() {
    Platform::notifications().post(std::string(NotificationName::appSettingsChanged));
    notify(Property::settings);
}

bool AppState::reloadStoredSettingsIfChanged() {
    auto stored = storedSettingsBytes();
    // Reading the file is what finds it damaged or emptied by another program; the store has then
    // written back what it held, and the user hears of it.
    if (auto damaged = Platform::defaults().takeUnreadableFile()) {
        const std::string detail = SettingsFileNotice::damagedWhileRunning(*damaged);
        Logger::warning(detail, Logger::Category::settings);
        KeptAsideNotice::shared().report(KeptAsideNotice::Kind::settingsRestored, detail);
    }
    if (stored == knownStoredSettings_) return false;
    knownStoredSettings_ = std::move(stored);
    publishSettings(std::make_shared<const AppSettings>(AppSettings::load(firstRunSettings())));
    Logger::log("Settings document changed by another process; reloaded", Logger::Category::settings);
    announceSettings();
    return true;
}

void AppState::changeSettings(std::function<void(AppSettings&)> change) {
    onMain([this, change = std::move(change)] {
        // Change the document as it is stored now: a settings import made by another process since
        // this one last read it is kept, not written over from an old copy.
        if (!constructing_) reloadStoredSettingsIfChanged();
        std::shared_ptr<AppSettings> next;
        std::optional<platform::Bytes> written;
        Platform::defaults().updateData(
            std::string(SettingsKey::document), [&](const std::optional<platform::Bytes>& stored) -> std::optional<platform::Bytes> {
                AppSettings base = *settingsSnapshot();
                // Another writer got in since the check above: start from its document.
                if (stored && stored != knownStoredSettings_) {
                    std::vector<std::string> rejected;
                    try {
                        base = AppSettings::decode(
                            std::string_view(reinterpret_cast<const char*>(stored->data()), stored->size()), &rejected,
                            firstRunSettings());
                        SettingsLimits::apply(base);
                    } catch (const JsonDecodeError&) {
                        // Not a document at all: this process's copy is the best there is.
                    }
                }
                next = std::make_shared<AppSettings>(std::move(base));
                change(*next);
                const std::string bytes = next->encode();
                written = platform::Bytes(bytes.begin(), bytes.end());
                return written;
            });
        if (auto failure = Platform::defaults().writeFailure()) {
            Logger::error("Settings not saved: " + *failure, Logger::Category::settings);
            StorageFailureNotice::shared().report(StorageFailureNotice::Store::settings, *failure);
        } else {
            knownStoredSettings_ = std::move(written);
        }
        publishSettings(next);
        announceSettings();
    });
}

bool AppState::isOnboardingComplete() const { return defaultsFlag(SettingsKey::onboardingComplete); }
void AppState::setOnboardingComplete(bool value) { setDefaultsFlag(SettingsKey::onboardingComplete, value); }
bool AppState::dismissedSystemModelBanner() const { return defaultsFlag(SettingsKey::dismissedSystemModelBanner); }
void AppState::setDismissedSystemModelBanner(bool value) {
    setDefaultsFlag(SettingsKey::dismissedSystemModelBanner, value);
}
bool AppState::dismissedOSUpgradeBanner() const { return defaultsFlag(SettingsKey::dismissedOSUpgradeBanner); }
void AppState::setDismissedOSUpgradeBanner(bool value) { setDefaultsFlag(SettingsKey::dismissedOSUpgradeBanner, value); }
bool AppState::dismissedVantrelAIBanner() const { return defaultsFlag(SettingsKey::dismissedVantrelAIBanner); }
void AppState::setDismissedVantrelAIBanner(bool value) { setDefaultsFlag(SettingsKey::dismissedVantrelAIBanner, value); }

void AppState::startup() {
    if (!isOnboardingComplete()) Logger::log("Onboarding not complete");
    dependencies_.history->enforceRetention(settingsSnapshot()->historyRetentionDays);
    startIdleUnloadTimer();
    observeSettingsChanges();
    startStoredSettingsWatch();
}

void AppState::startStoredSettingsWatch() {
    onMain([this] {
        if (storedSettingsTimer_) storedSettingsTimer_->cancel();
        std::weak_ptr<int> alive = lifetime_;
        storedSettingsTimer_ =
            Platform::mainQueue().scheduleRepeating(platform::Duration{kStoredSettingsCheckInterval}, [this, alive] {
                if (alive.lock()) reloadStoredSettingsIfChanged();
            });
    });
}

void AppState::startIdleUnloadTimer() {
    onMain([this] {
        if (idleUnloadTimer_) idleUnloadTimer_->cancel();
        std::weak_ptr<int> alive = lifetime_;
        auto timer = Platform::mainQueue().scheduleRepeating(platform::Duration{kIdleUnloadCheckInterval}, [this, alive] {
            if (alive.lock()) idleUnloadTick();
        });
        idleUnloadTimer_ = std::move(timer);
        notify(Property::localModelIdleUnloadTimer);
    });
}

void AppState::idleUnloadTick() {
    const std::int64_t minutes = settingsSnapshot()->localModelIdleUnloadMinutes;
    if (minutes < 1) return;  // 0 is the preferences' "Never"
    dependencies_.localModel->unloadIfIdle(static_cast<double>(minutes) * 60.0);
}

void AppState::observeSettingsChanges() {
    onMain([this] {
        auto& center = Platform::notifications();
        std::weak_ptr<int> alive = lifetime_;
        const auto token = center.addObserver(std::string(NotificationName::appSettingsChanged),
                                              [this, alive](const platform::Notification&) {
                                                  if (!alive.lock()) return;
                                                  onMain([this] { onSettingsChanged(); });
                                              });
        settingsObserver_ = platform::ObserverRegistration(center, token);
        assign(lastKnownProviderId_, std::optional<std::string>(settingsSnapshot()->postProcessProviderId),
               Property::lastKnownProviderId);
    });
}

void AppState::onSettingsChanged() {
    const std::string current = settingsSnapshot()->postProcessProviderId;
    // A provider change that leaves the local model frees its memory at once.
    if (lastKnownProviderId_ && *lastKnownProviderId_ != current && current != kLocalModelProviderId &&
        dependencies_.localModel->isModelLoaded())
        dependencies_.localModel->unloadModel();
    assign(lastKnownProviderId_, std::optional<std::string>(current), Property::lastKnownProviderId);
}

void AppState::setHeldDictationShortcut(std::optional<HeldShortcut> held) {
    onMain([this, held = std::move(held)] { assign(heldDictationShortcut_, held, Property::heldShortcuts); });
}

void AppState::setHeldRewriteShortcut(std::optional<HeldShortcut> held) {
    onMain([this, held = std::move(held)] { assign(heldRewriteShortcut_, held, Property::heldShortcuts); });
}

void AppState::retryHeldShortcuts() {
    if ((heldDictationShortcut_ || heldRewriteShortcut_) && heldShortcutsRetry_) heldShortcutsRetry_();
}

}  // namespace vantrel
