#include "ui/menubar/MenuBarPopoverModel.h"

#include "app/Logger.h"
#include "app/ShortcutDisplay.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"

#include <chrono>

namespace vantrel::ui {
namespace {

constexpr auto kSettings = Logger::Category::settings;

}  // namespace

MenuBarPopoverModel::MenuBarPopoverModel(AppState& state, Callbacks callbacks, std::function<ProviderReadiness()> readiness)
    : state_(state), callbacks_(std::move(callbacks)), readiness_(std::move(readiness)) {
    if (isTimedStatus(state_.currentStatus())) timedSince_ = platform::Platform::clock().now();
    observer_ = state_.addObserver([this](AppState::Property p) { onStateChanged(p); });
}

MenuBarPopoverModel::~MenuBarPopoverModel() {
    *alive_ = false;
    if (clock_) clock_->cancel();
    state_.removeObserver(observer_);
}

void MenuBarPopoverModel::onStateChanged(AppState::Property property) {
    using P = AppState::Property;
    if (property == P::currentStatus) {
        // The recording has no processing start time of its own: the clock counts from the
        // moment the status turned to recording.
        if (isTimedStatus(state_.currentStatus())) {
            if (!timedSince_ || state_.currentStatus() == "recording") timedSince_ = platform::Platform::clock().now();
        } else {
            timedSince_.reset();
        }
        notifyChanged();
    } else if (property == P::settings || property == P::recentTranscriptions || property == P::processingStartTime ||
               property == P::liveTranscriptionText || property == P::heldShortcuts) {
        notifyChanged();
    }
}

void MenuBarPopoverModel::notifyChanged() {
    if (changed_) changed_();
}

void MenuBarPopoverModel::appeared() {
    // The popover opens with the list the state holds; a newer one replaces it once the history
    // queue gets to the read, so a locked or busy history file never holds up the opening.
    state_.refreshRecentTranscriptions();
    if (clock_) clock_->cancel();
    clock_ = platform::Platform::mainQueue().scheduleRepeating(platform::Duration(kClockInterval),
                                                               [this] { refreshElapsedTime(); });
}

void MenuBarPopoverModel::disappeared() {
    if (clock_) clock_->cancel();
    clock_.reset();
}

std::int64_t MenuBarPopoverModel::elapsedSeconds() const {
    if (state_.processingStartTime()) return state_.processingElapsedSeconds();
    if (!timedSince_) return 0;
    const auto d = platform::Platform::clock().now() - *timedSince_;
    return std::chrono::duration_cast<std::chrono::seconds>(d).count();
}

void MenuBarPopoverModel::refreshElapsedTime() {
    if (!isTimedStatus(state_.currentStatus())) return;
    const std::string text = formatElapsed(elapsedSeconds());
    if (text == elapsedTime_) return;
    elapsedTime_ = text;
    notifyChanged();
}

std::vector<RecentTranscription> MenuBarPopoverModel::latestEntries() const {
    const auto& all = state_.recentTranscriptions();
    if (all.empty()) return {};
    return {all.front()};
}

std::string MenuBarPopoverModel::entryText(const RecentTranscription& entry) {
    if (entry.processedText && !entry.processedText->empty()) return *entry.processedText;
    return entry.originalText;
}

std::string MenuBarPopoverModel::latestEntryText() const {
    const auto& all = state_.recentTranscriptions();
    return all.empty() ? std::string() : entryText(all.front());
}

std::string MenuBarPopoverModel::previewText() const {
    // The dictation being polished when its words are known; the newest archived one otherwise.
    std::string text = state_.liveTranscriptionText();
    if (text.empty()) text = latestEntryText();
    return text.empty() ? "Transcribing..." : text;
}

std::string MenuBarPopoverModel::shortcutHint() const {
    if (const auto& held = state_.heldDictationShortcut()) return heldShortcutChip(*held);
    return shortcutDisplayText(state_.settingsSnapshot()->transcribeShortcut);
}

std::string MenuBarPopoverModel::title() const {
    if (const auto& held = state_.heldDictationShortcut()) return heldShortcutHeadline(held->shortcut);
    return "Write with your voice";
}

std::string MenuBarPopoverModel::polishingTitle() const {
    return "Polishing with " + polishingProviderName(currentProvider(), readiness());
}

std::string MenuBarPopoverModel::accessibilityLabel() const {
    switch (layout()) {
        // Not "ready" while a press of the shortcut never reaches Vantrel.
        case PopoverLayout::rest:
            return shortcutHeld() ? "Vantrel menu - " + heldShortcutHeadline(state_.heldDictationShortcut()->shortcut)
                                  : "Vantrel menu - ready to dictate";
        case PopoverLayout::recording: return "Vantrel menu - recording in progress";
        case PopoverLayout::polishing: return "Vantrel menu - polishing with " + polishingProviderName(currentProvider(), readiness());
    }
    return {};
}

std::string MenuBarPopoverModel::providerLabel() const { return ui::providerLabel(currentProvider(), readiness()); }
bool MenuBarPopoverModel::providerNotReady() const { return ui::providerNotReady(currentProvider(), readiness()); }
std::array<ProviderMenuItem, 3> MenuBarPopoverModel::providerMenu() const {
    return providerMenuItems(currentProvider(), readiness());
}

void MenuBarPopoverModel::pickerTapped() { Logger::log("[TRAY PICKER] Button tapped, popping menu", kSettings); }

void MenuBarPopoverModel::menuPresentedAt(double x, double y, ProviderReadiness readiness, const std::string& current) {
    Logger::log(presentingMenuLogLine(x, y, readiness, current), kSettings);
}

void MenuBarPopoverModel::selectProvider(const ProviderMenuItem& item) {
    if (!item.enabled) return;
    Logger::log(item.selectedLogLine, kSettings);
    if (callbacks_.onSelectProvider) callbacks_.onSelectProvider(item.identifier);
}

void MenuBarPopoverModel::setAiPolishEnabled(bool enabled) { state_.updateSetting(&AppSettings::postProcessEnabled, enabled); }

void MenuBarPopoverModel::copyEntry(const RecentTranscription& entry) {
    if (auto pasteboard = platform::Platform::current().pasteboard) {
        pasteboard->clear();
        pasteboard->setString(entryText(entry));
    }
    copiedEntryId_ = entry.id;
    notifyChanged();
    platform::Platform::mainQueue().asyncAfter(platform::Duration(kCopiedMarkerSeconds),
                                               [this, alive = alive_, id = entry.id] {
                                                   if (!*alive || copiedEntryId_ != id) return;
                                                   copiedEntryId_.reset();
                                                   notifyChanged();
                                               });
}

void MenuBarPopoverModel::cancelDictation() {
    if (callbacks_.onCancelDictation) callbacks_.onCancelDictation();
}
void MenuBarPopoverModel::openHistory() {
    if (callbacks_.onOpenHistory) callbacks_.onOpenHistory();
}
void MenuBarPopoverModel::openSettings() {
    if (callbacks_.onOpenSettings) callbacks_.onOpenSettings();
}
void MenuBarPopoverModel::openShortcutSettings() {
    if (shortcutHeld() && callbacks_.onOpenShortcutSettings) callbacks_.onOpenShortcutSettings();
}
void MenuBarPopoverModel::openUpdates() {
    if (callbacks_.onOpenUpdates) callbacks_.onOpenUpdates();
}
void MenuBarPopoverModel::quit() {
    if (callbacks_.onQuit) callbacks_.onQuit();
}

}  // namespace vantrel::ui
