#pragma once

#include "app/AppState.h"
#include "app/DesktopPermissionsWatch.h"
#include "platform/DispatchQueue.h"
#include "ui/main/model/DictateReadiness.h"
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
// its texts (what keeps dictation or the rewrite palette from working among them, as the Dictate
// page says it), the elapsed-time clock, the copy marker, the provider picker and the AI Polish
// switch. The widget draws what this says and forwards the user's actions here. Main thread only.
class MenuBarPopoverModel {
public:
    struct Callbacks {
        // The main window, whose Dictate page says what keeps dictation from working.
        std::function<void()> onOpenMainWindow;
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

    // `readPermissions` reads what the desktop grants (it may wait on the sound server and the
    // session bus); none: everything counts as granted.
    MenuBarPopoverModel(AppState& state, Callbacks callbacks, std::function<ProviderReadiness()> readiness,
                        DesktopPermissionsWatch::Read readPermissions = {});
    ~MenuBarPopoverModel();
    MenuBarPopoverModel(const MenuBarPopoverModel&) = delete;
    MenuBarPopoverModel& operator=(const MenuBarPopoverModel&) = delete;

    // Called whenever something the popover shows has changed.
    void setChangedHandler(std::function<void()> handler) { changed_ = std::move(handler); }

    // The popover is shown: reload the newest transcriptions, start the clock and follow what the
    // desktop grants (read here the first time, before which nothing true is known; later at once
    // on the watch's queue, told when it differs). Hidden: stop both.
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

    // What keeps dictation from working now, as the Dictate page's rows say it.
    std::vector<DictateReadiness::StatusRow> stoppingRows() const;
    // The chip under the title: the dictation shortcut, or what keeps dictation from working (a
    // shortcut the desktop holds, a missing permission, no audio input); the title then says it
    // is not working.
    std::string shortcutHint() const;
    bool shortcutHeld() const { return state_.heldDictationShortcut().has_value(); }
    bool canDictate() const { return stoppingRows().empty(); }
    // What the chip does for a keyboard or screen-reader user, and doing it: the way to the fix
    // while dictation cannot work (Settings, Shortcuts for a held shortcut alone; otherwise the
    // main window), nothing otherwise.
    std::string hintDescription() const;
    void openHint();
    // A rewrite shortcut kept from Vantrel: the note in short, and in full for a tooltip and
    // those who hear it; none otherwise. It leads to Settings, Shortcuts (openShortcutSettings).
    struct RewriteNote {
        std::string text;
        std::string detail;
        bool operator==(const RewriteNote&) const = default;
    };
    std::optional<RewriteNote> rewriteNote() const;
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
    // A way out only while a shortcut is held; otherwise it opens nothing.
    void openShortcutSettings();
    void quit();

private:
    void onStateChanged(AppState::Property property);
    void notifyChanged();
    DictateFacts facts() const;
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
    DesktopPermissionsWatch::Read readPermissions_;
    std::optional<DesktopPermissions> permissions_;  // nothing until the popover first shows
    DesktopPermissionsWatch permissionsWatch_;
    // Set to false as the model goes, so a pending marker reset does nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantrel::ui
