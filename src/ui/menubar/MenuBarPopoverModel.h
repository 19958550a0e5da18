#pragma once

#include "app/AppState.h"
#include "platform/DispatchQueue.h"
#include "ui/menubar/MenuBarStatus.h"
#include "ui/menubar/ProviderPicker.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::ui {

// The behaviour of the menu-bar popover, without the toolkit: which layout the status calls for,
// its texts, the elapsed-time clock, the copy marker, the provider picker and the AI Polish
// switch. The widget draws what this says and forwards the user's actions here. Main thread only.
class MenuBarPopoverModel {
public:
    struct Callbacks {
        std::function<void()> onOpenSettings;
        std::function<void()> onOpenHistory;
        std::function<void()> onOpenUpdates;
        // Settings on the Shortcuts page: the held-shortcut chip's way out.
        std::function<void()> onOpenShortcutSettings;
        std::function<void(const std::string&)> onSelectProvider;
        // Stop Recording and Cancel Polishing: the dictation's cancel.
        std::function<void()> onCancelDictation;
        std::function<void()> onQuit;
    };

    static constexpr double kClockInterval = 1.0;         // seconds
    static constexpr double kCopiedMarkerSeconds = 1.5;
    static constexpr std::size_t kRecentLimit = AppState::kRecentTranscriptionLimit;

    MenuBarPopoverModel(AppState& state, Callbacks callbacks, std::function<ProviderReadiness()> readiness);
    ~MenuBarPopoverModel();
    MenuBarPopoverModel(const MenuBarPopoverModel&) = delete;
    MenuBarPopoverModel& operator=(const MenuBarPopoverModel&) = delete;

    // Called whenever something the popover shows has changed.
    void setChangedHandler(std::function<void()> handler) { changed_ = std::move(handler); }

    // The popover is shown: reload the newest transcriptions and start the clock. Hidden: stop it.
    void appeared();
    void disappeared();
    bool clockRunning() const { return clock_ != nullptr; }

    PopoverLayout layout() const { return popoverLayoutFor(state_.currentStatus()); }
    const std::string& elapsedTime() const { return elapsedTime_; }
    void refreshElapsedTime();

    // The newest transcription only, as the list shows it; its text (processed unless empty).
    std::vector<RecentTranscription> latestEntries() const;
    std::string latestEntryText() const;
    static std::string entryText(const RecentTranscription& entry);
    // What the polishing card's preview box shows.
    std::string previewText() const;

    // The chip under the title: the dictation shortcut, or why it does not work while the desktop
    // holds it; the title then says it is not working.
    std::string shortcutHint() const;
    bool shortcutHeld() const { return state_.heldDictationShortcut().has_value(); }
    std::string title() const;
    std::string polishingTitle() const;
    std::string accessibilityLabel() const;
    FontSizeScale fontSizeScale() const { return state_.settingsSnapshot()->fontSizeScale; }

    // The picker, read afresh each time it is drawn or opened.
    ProviderReadiness readiness() const { return readiness_ ? readiness_() : ProviderReadiness{}; }
    std::string currentProvider() const { return state_.settingsSnapshot()->postProcessProviderId; }
    std::string providerLabel() const;
    bool providerNotReady() const;
    std::array<ProviderMenuItem, 3> providerMenu() const;
    void pickerTapped();
    void menuPresentedAt(double x, double y, ProviderReadiness readiness, const std::string& current);
    void selectProvider(const ProviderMenuItem& item);

    bool aiPolishEnabled() const { return state_.settingsSnapshot()->postProcessEnabled; }
    void setAiPolishEnabled(bool enabled);

    // Copies the entry's text and marks it copied for 1.5 s (a later copy takes the mark over).
    void copyEntry(const RecentTranscription& entry);
    std::optional<std::int64_t> copiedEntryId() const { return copiedEntryId_; }

    void cancelDictation();
    void openHistory();
    void openSettings();
    void openUpdates();
    // The chip is a way out only while the shortcut is held; otherwise it only names the shortcut.
    void openShortcutSettings();
    void quit();

private:
    void onStateChanged(AppState::Property property);
    void notifyChanged();
    std::int64_t elapsedSeconds() const;

    AppState& state_;
    Callbacks callbacks_;
    std::function<ProviderReadiness()> readiness_;
    std::function<void()> changed_;
    AppState::ObserverToken observer_ = 0;
    std::string elapsedTime_ = "0s";
    platform::CancellableRef clock_;
    std::optional<platform::MonotonicTime> timedSince_;  // when the current timed status began
    std::optional<std::int64_t> copiedEntryId_;
    // Set to false as the model goes, so a pending marker reset does nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantrel::ui
