#pragma once

#include "app/AppState.h"
#include "platform/NotificationCenter.h"
#include "platform/WindowSystem.h"
#include "ui/menubar/MenuBarPopoverModel.h"
#include "ui/menubar/MenuBarStatus.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vantrel::ui {

// The application's button in the desktop's status area, as the controller drives it.
class MenuBarStatusButton {
public:
    virtual ~MenuBarStatusButton() = default;
    virtual void setMark(BrandMarkStatus status) = 0;
    virtual void setClickHandler(std::function<void()> handler) = 0;
    // Where the button is on screen; empty when the desktop does not say (a tray often does not).
    virtual std::optional<platform::Rect> frame() const = 0;
};

// The popover that drops from the button, closed by a click anywhere outside it.
class MenuBarPopover {
public:
    virtual ~MenuBarPopover() = default;
    // Under `anchor`, or at the pointer when there is none.
    virtual void show(std::optional<platform::Rect> anchor) = 0;
    virtual void close() = 0;
    virtual bool isShown() const = 0;
    // Runs however the popover closed (outside click, Escape, close()).
    virtual void setClosedHandler(std::function<void()> handler) = 0;
};

// Puts the application into the status area: the button with the brand mark of the current
// status (when the "showTrayIcon" setting is on), the popover it opens, and the callbacks by which
// the popover reaches the rest of the application. Every popover action but Quit closes the
// popover before its callback runs. Main thread only.
class MenuBarController {
public:
    struct Dependencies {
        AppState* state = nullptr;
        // Makes a new status button; null when the desktop cannot show one.
        std::function<std::unique_ptr<MenuBarStatusButton>()> makeStatusButton;
        // Makes the popover around the model's view.
        std::function<std::unique_ptr<MenuBarPopover>(MenuBarPopoverModel& model)> makePopover;
        std::function<ProviderReadiness()> readiness;
        // Reads what the desktop grants, on the popover's watch (see MenuBarPopoverModel).
        DesktopPermissionsWatch::Read desktopPermissions;
        // The routing's pick for the next dictation ("" when nothing polishes): what the pill names.
        std::function<std::string()> polishingProvider;
        std::function<void()> cancelDictation;
        std::function<void()> quit;
    };

    // Seconds after the popover closed during which a click on the status item does not reopen it.
    static constexpr double kReopenGuard = 0.3;

    explicit MenuBarController(Dependencies dependencies);
    ~MenuBarController();
    MenuBarController(const MenuBarController&) = delete;
    MenuBarController& operator=(const MenuBarController&) = delete;

    std::function<void()> onOpenMainWindow;
    std::function<void()> onOpenSettings;
    std::function<void()> onOpenHistory;
    std::function<void()> onOpenUpdates;
    std::function<void()> onOpenShortcutSettings;
    std::function<void(const std::string&)> onSelectProvider;

    void togglePopover();
    void showPopover();
    void closePopover();
    void updateStatusItemVisibility();
    void updateStatusIcon();

    bool hasStatusItem() const { return statusButton_ != nullptr; }
    bool isPopoverShown() const { return popover_ && popover_->isShown(); }
    MenuBarPopoverModel& popoverModel() { return *model_; }

private:
    void setupStatusItem();
    void makeStatusButton();
    MenuBarPopoverModel::Callbacks popoverCallbacks();

    Dependencies deps_;
    AppState& state_;
    std::unique_ptr<MenuBarStatusButton> statusButton_;
    std::unique_ptr<MenuBarPopoverModel> model_;
    std::unique_ptr<MenuBarPopover> popover_;
    std::optional<platform::MonotonicTime> lastClosedAt_;
    platform::ObserverRegistration statusObserver_;
    platform::ObserverRegistration settingsObserver_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantrel::ui
