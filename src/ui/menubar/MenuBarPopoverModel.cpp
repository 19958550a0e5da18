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

MenuBarPopoverModel::MenuBarPopoverModel(AppState& state, Callbacks callbacks,
                                         std::function<ProviderReadiness()> readiness,
                                         DesktopPermissionsWatch::Read readPermissions)
    : state_(state),
      callbacks_(std::move(callbacks)),
      readiness_(std::move(readiness)),
      readPermissions_(readPermissions),
      permissionsWatch_(std::move(readPermissions), [this](const DesktopPermissions& now) {
          permissions_ = now;
          notifyChanged();
      }) {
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
    if (!readPermissions_) return;
    if (permissions_) {
        permissionsWatch_.start(*permissions_);
        permissionsWatch_.readNow();
        return;
    }
    permissions_ = readPermissions_();
    permissionsWatch_.start(*permissions_);
}

void MenuBarPopoverModel::disappeared() {
    if (clock_) clock_->cancel();
    clock_.reset();
    permissionsWatch_.stop();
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

DictateFacts MenuBarPopoverModel::facts() const {
    DictateFacts f;
    if (permissions_) {
        f.permissions = *permissions_;
    } else {
        // Not read yet (or nothing to read with): nothing is said to be missing.
        f.permissions.microphoneGranted = f.permissions.audioInput = f.permissions.speechGranted = true;
        f.permissions.accessibilityTrusted = f.permissions.accessibilityService = true;
    }
    f.dictationShortcut = state_.settingsSnapshot()->transcribeShortcut;
    f.heldShortcut = state_.heldDictationShortcut();
    f.heldRewriteShortcut = state_.heldRewriteShortcut();
    return f;
}

std::vector<DictateReadiness::StatusRow> MenuBarPopoverModel::stoppingRows() const {
    return DictateReadiness::stoppingRows(facts());
}

std::string MenuBarPopoverModel::shortcutHint() const {
    const auto rows = stoppingRows();
    if (rows.empty()) return shortcutDisplayText(state_.settingsSnapshot()->transcribeShortcut);
    if (rows.size() > 1) return std::to_string(rows.size()) + " items stop dictation";
    if (const auto& held = state_.heldDictationShortcut()) return heldShortcutChip(*held);
    return std::string(rows.front().label) + ": " + rows.front().state.statusText;
}

std::string MenuBarPopoverModel::hintDescription() const {
    const auto rows = stoppingRows();
    if (rows.empty()) return "Dictation shortcut";
    if (rows.size() == 1 && shortcutHeld()) return "Opens Settings, Shortcuts, to choose another dictation shortcut";
    return "Opens the main window, whose Dictate page says what to fix";
}

void MenuBarPopoverModel::openHint() {
    const auto rows = stoppingRows();
    if (rows.empty()) return;
    if (rows.size() == 1 && shortcutHeld()) return openShortcutSettings();
    if (callbacks_.onOpenMainWindow) callbacks_.onOpenMainWindow();
}

std::optional<MenuBarPopoverModel::RewriteNote> MenuBarPopoverModel::rewriteNote() const {
    const auto& held = state_.heldRewriteShortcut();
    if (!held) return std::nullopt;
    return RewriteNote{
        "Rewrite shortcut: " + heldShortcutChip(*held),
        "Rewrite shortcut: " + heldShortcutNote(*held) + " Opens Settings, Shortcuts, to choose another."};
}

std::string MenuBarPopoverModel::title() const {
    if (const auto& held = state_.heldDictationShortcut()) return heldShortcutHeadline(held->shortcut);
    return canDictate() ? "Write with your voice" : "Cannot dictate";
}

std::string MenuBarPopoverModel::polishingTitle() const {
    return "Polishing with " + polishingProviderName(currentProvider(), readiness());
}

std::string MenuBarPopoverModel::accessibilityLabel() const {
    switch (layout()) {
        // Not "ready" while a press of the shortcut never reaches Vantrel.
        case PopoverLayout::rest: return canDictate() ? "Vantrel menu - ready to dictate" : "Vantrel menu - " + title();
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
    const bool held = shortcutHeld() || state_.heldRewriteShortcut();
    if (held && callbacks_.onOpenShortcutSettings) callbacks_.onOpenShortcutSettings();
}
void MenuBarPopoverModel::openUpdates() {
    if (callbacks_.onOpenUpdates) callbacks_.onOpenUpdates();
}
void MenuBarPopoverModel::quit() {
    if (callbacks_.onQuit) callbacks_.onQuit();
}

}  // namespace vantrel::ui
