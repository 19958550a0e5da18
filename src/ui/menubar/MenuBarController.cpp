#include "ui/menubar/MenuBarController.h"

#include "app/NotificationNames.h"
#include "platform/Platform.h"

namespace vantrel::ui {

MenuBarController::MenuBarController(Dependencies dependencies)
    : deps_(std::move(dependencies)), state_(*deps_.state) {
    setupStatusItem();
    model_ = std::make_unique<MenuBarPopoverModel>(
        state_, popoverCallbacks(),
        [readiness = deps_.readiness, polishing = deps_.polishingProvider] {
            ProviderReadiness r = readiness ? readiness() : ProviderReadiness{};
            if (polishing) r.polishing = polishing();
            return r;
        },
        deps_.desktopPermissions);
    if (deps_.makePopover) popover_ = deps_.makePopover(*model_);
    if (popover_) popover_->setClosedHandler([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.lock()) return;
        lastClosedAt_ = platform::Platform::clock().now();
        model_->disappeared();
    });
    auto& center = platform::Platform::notifications();
    std::weak_ptr<bool> alive = alive_;
    statusObserver_ = platform::ObserverRegistration(
        center, center.addObserver(std::string(NotificationName::appStatusChanged), [this, alive](const platform::Notification&) {
            if (alive.lock()) updateStatusIcon();
        }));
    settingsObserver_ = platform::ObserverRegistration(
        center, center.addObserver(std::string(NotificationName::appSettingsChanged), [this, alive](const platform::Notification&) {
            if (alive.lock()) updateStatusItemVisibility();
        }));
}

MenuBarController::~MenuBarController() {
    *alive_ = false;
    statusObserver_.reset();
    settingsObserver_.reset();
    if (popover_) popover_->setClosedHandler(nullptr);
}

MenuBarPopoverModel::Callbacks MenuBarController::popoverCallbacks() {
    // Each action closes the popover first, then reaches the application; the popover does not
    // keep the controller alive.
    auto forward = [alive = std::weak_ptr<bool>(alive_), this](auto member) {
        return [alive, this, member] {
            if (!alive.lock()) return;
            closePopover();
            if (const auto& callback = this->*member) callback();
        };
    };
    MenuBarPopoverModel::Callbacks c;
    c.onOpenMainWindow = forward(&MenuBarController::onOpenMainWindow);
    c.onOpenSettings = forward(&MenuBarController::onOpenSettings);
    c.onOpenHistory = forward(&MenuBarController::onOpenHistory);
    c.onOpenUpdates = forward(&MenuBarController::onOpenUpdates);
    c.onOpenShortcutSettings = forward(&MenuBarController::onOpenShortcutSettings);
    c.onSelectProvider = [alive = std::weak_ptr<bool>(alive_), this](const std::string& id) {
        if (!alive.lock()) return;
        closePopover();
        if (onSelectProvider) onSelectProvider(id);
    };
    c.onCancelDictation = deps_.cancelDictation;
    c.onQuit = deps_.quit;
    return c;
}

void MenuBarController::makeStatusButton() {
    statusButton_ = deps_.makeStatusButton ? deps_.makeStatusButton() : nullptr;
    if (!statusButton_) return;
    statusButton_->setMark(BrandMarkStatus::idle);
    statusButton_->setClickHandler([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock()) togglePopover();
    });
}

void MenuBarController::setupStatusItem() {
    if (!state_.settingsSnapshot()->showTrayIcon) return;
    makeStatusButton();
}

void MenuBarController::updateStatusItemVisibility() {
    const bool show = state_.settingsSnapshot()->showTrayIcon;
    if (show && !statusButton_) {
        makeStatusButton();
    } else if (!show && statusButton_) {
        statusButton_.reset();
    }
}

void MenuBarController::updateStatusIcon() {
    if (!statusButton_) return;
    statusButton_->setMark(brandMarkStatusFor(state_.currentStatus()));
}

void MenuBarController::togglePopover() {
    if (popover_ && popover_->isShown()) {
        closePopover();
        return;
    }
    // A click on the status item while the popover is open first takes the focus from it, which
    // closes it; that same click must not open it again.
    if (lastClosedAt_ && platform::Platform::clock().now() - *lastClosedAt_ < platform::Duration(kReopenGuard)) return;
    showPopover();
}

void MenuBarController::showPopover() {
    if (!statusButton_ || !popover_) return;
    if (deps_.state) deps_.state->retryHeldShortcuts();
    model_->appeared();
    popover_->show(statusButton_->frame());
}

void MenuBarController::closePopover() {
    if (popover_ && popover_->isShown()) popover_->close();
    model_->disappeared();
}

}  // namespace vantrel::ui
