#include "ui/main/model/MainWindowModel.h"

#include "app/Logger.h"
#include "app/NotificationNames.h"
#include "app/ProviderIds.h"
#include "platform/Platform.h"

#include <array>

namespace vantrel::ui {
namespace {

using Reason = AIProviderFallbackReason;

constexpr std::array<std::pair<Reason, std::string_view>, 5> kBannerMessages{{
    {Reason::systemModelUnavailable, "The system language model is unavailable. Using Vantrel AI instead."},
    {Reason::systemModelFailed, "The system language model failed. Using built-in polishing as a fallback."},
    {Reason::vantrelAIUnavailable, "Vantrel AI is not downloaded. Using built-in polishing as a fallback."},
    {Reason::vantrelAIFailed, "Vantrel AI failed. Using built-in polishing as a fallback."},
    {Reason::safeModeRerouting, "Safe Mode is on \u2014 using the system language model instead of Vantrel AI."},
}};
// A banner says what went wrong, then what polished instead. Each reason's whole text above is
// what a notice without the used provider gets; with it, the second sentence names that provider.
constexpr std::array<std::pair<Reason, std::string_view>, 4> kBannerCauses{{
    {Reason::systemModelUnavailable, "The system language model is unavailable."},
    {Reason::systemModelFailed, "The system language model failed."},
    {Reason::vantrelAIUnavailable, "Vantrel AI is not downloaded."},
    {Reason::vantrelAIFailed, "Vantrel AI failed."},
}};
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kBannerConsequences{{
    {kSystemModelProviderId, "Using the system language model instead."},
    {kLocalModelProviderId, "Using Vantrel AI instead."},
    {kRuleBasedProviderId, "Using built-in polishing as a fallback."},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kProviderNames{{
    {kSystemModelProviderId, "the system language model"},
    {kLocalModelProviderId, "Vantrel AI"},
}};

std::optional<std::string> userInfo(const platform::Notification& n, const char* key) {
    const auto it = n.userInfo.find(key);
    if (it == n.userInfo.end()) return std::nullopt;
    return it->second;
}

}  // namespace

MainWindowModel::MainWindowModel() {
    observe(NotificationName::navigateToHistory, [this](const auto&) { select(MainSection::history); });
    observe(NotificationName::navigateToSettings, [this](const auto&) { select(MainSection::settings); });
    observe(NotificationName::aiProviderFallback, [this](const auto& n) { showFallbackBanner(n); });
    observe(NotificationName::polishProviderAutoMigrated, [this](const auto& n) { showMigrationToast(n); });
    observe(NotificationName::navigateToPreferencesSection, [this](const platform::Notification& n) {
        if (const auto section = requestedSection(n)) requestSettingsSection(*section);
    });
}

MainWindowModel::~MainWindowModel() {
    *alive_ = false;
    if (bannerDismissal_) bannerDismissal_->cancel();
    if (toastDismissal_) toastDismissal_->cancel();
}

void MainWindowModel::observe(std::string_view name, std::function<void(const platform::Notification&)> handler) {
    auto& center = platform::NotificationCenter::defaultCenter();
    const auto token = center.addObserver(std::string(name), [this, alive = alive_, handler](const platform::Notification& n) {
        // Posted from any thread; handled on the main loop, after the poster's own work.
        platform::Platform::mainQueue().async([this, alive, handler, n] {
            if (*alive) handler(n);
        });
    });
    observers_.emplace_back(center, token);
}

void MainWindowModel::changed() {
    if (onChange_) onChange_();
}

void MainWindowModel::select(MainSection section) {
    if (section == selected_) return;
    selected_ = section;
    ++pageGeneration_;
    Logger::info("Main window shows " + std::string(info(section).title));
    changed();
}

PreferencesSection MainWindowModel::takeSettingsSection() {
    const auto section = pendingSettingsSection_.value_or(PreferencesSection::general);
    pendingSettingsSection_.reset();
    return section;
}

void MainWindowModel::requestSettingsSection(PreferencesSection section) {
    // The settings home that the same click brings into being does not exist when this request
    // is posted: the request waits for it. A home already on screen is built anew on that page.
    pendingSettingsSection_ = section;
    if (selected_ == MainSection::settings) {
        ++pageGeneration_;
        changed();
    }
}

std::string MainWindowModel::fallbackMessage(AIProviderFallbackReason reason,
                                             const std::optional<std::string>& usedProviderId) {
    // Safe Mode names the provider it routed to: the system model where there is one, the built-in
    // rules where there is none (this desktop).
    if (reason == Reason::safeModeRerouting && usedProviderId == kRuleBasedProviderId)
        return "Safe Mode is on \u2014 using built-in polishing instead of Vantrel AI.";
    if (usedProviderId)
        for (const auto& [r, cause] : kBannerCauses)
            if (r == reason)
                for (const auto& [id, consequence] : kBannerConsequences)
                    if (id == *usedProviderId) return std::string(cause) + " " + std::string(consequence);
    for (const auto& [r, message] : kBannerMessages)
        if (r == reason) return std::string(message);
    return {};
}

std::string MainWindowModel::migrationMessage(const std::string& newProviderId) {
    std::string name = newProviderId;
    for (const auto& [id, label] : kProviderNames)
        if (id == newProviderId) name = label;
    return "Polish provider upgraded to " + name + ".";
}

void MainWindowModel::showFallbackBanner(const platform::Notification& notification) {
    const auto raw = userInfo(notification, "reason");
    const auto reason = raw ? fallbackReasonFromRawValue(*raw) : std::nullopt;
    if (!reason) return;
    // The chosen provider did the work after all: nothing fell back, nothing to announce.
    const auto requested = userInfo(notification, "requestedProviderId");
    const auto used = userInfo(notification, "usedProviderId");
    if (requested && used && *requested == *used) return;
    const auto now = platform::Platform::clock().now();
    if (lastBannerReason_ == reason && lastBannerShownAt_ &&
        platform::Duration(now - *lastBannerShownAt_).count() < kBannerSuppressionSeconds)
        return;
    lastBannerReason_ = reason;
    lastBannerShownAt_ = now;
    showTimed(banner_, bannerDismissal_,
              TopMessage{Uuid::random(), fallbackMessage(*reason, used), kBannerIcon},
              kBannerSeconds);
}

void MainWindowModel::dismissFallbackBanner() { dismiss(banner_, bannerDismissal_); }

void MainWindowModel::fallbackBannerTapped() {
    dismissFallbackBanner();
    postOpenSettings(PreferencesSection::aiAndModel);
}

void MainWindowModel::showMigrationToast(const platform::Notification& notification) {
    const auto id = userInfo(notification, "newProviderId");
    if (!id) return;
    showTimed(toast_, toastDismissal_, TopMessage{Uuid::random(), migrationMessage(*id), kToastIcon}, kToastSeconds);
}

void MainWindowModel::dismissMigrationToast() { dismiss(toast_, toastDismissal_); }

// A newer message replaces the one on screen and gets its own full time: the older dismissal is
// cancelled, and a cancelled dismissal changes nothing.
void MainWindowModel::showTimed(std::optional<TopMessage>& slot, platform::CancellableRef& dismissal, TopMessage message,
                                double seconds) {
    slot = std::move(message);
    if (dismissal) dismissal->cancel();
    dismissal = platform::Platform::mainQueue().asyncAfter(platform::Duration(seconds), [this, alive = alive_, &slot, &dismissal] {
        if (!*alive) return;
        slot.reset();
        dismissal.reset();
        changed();
    });
    changed();
}

void MainWindowModel::dismiss(std::optional<TopMessage>& slot, platform::CancellableRef& dismissal) {
    slot.reset();
    if (dismissal) dismissal->cancel();
    dismissal.reset();
    changed();
}

}  // namespace vantrel::ui
