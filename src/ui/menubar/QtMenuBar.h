#pragma once

// The menu bar on Qt: the status button over the tray (or the fallback button when the desktop
// has no tray) and the popover window around the popover view.

#include "ui/menubar/MenuBarController.h"

#include <QColor>

#include <memory>
#include <optional>
#include <utility>

class QObject;
class QScreen;

namespace vantrel::platform {
class PopoverWindow;
class QtStatusItem;
}  // namespace vantrel::platform

namespace vantrel::ui {

class MenuBarPopoverView;

class QtMenuBarStatusButton final : public MenuBarStatusButton {
public:
    explicit QtMenuBarStatusButton(bool allowTray = true);
    ~QtMenuBarStatusButton() override;
    void setMark(BrandMarkStatus status) override;
    void setClickHandler(std::function<void()> handler) override;
    std::optional<platform::Rect> frame() const override;

    BrandMarkStatus mark() const { return mark_; }
    platform::QtStatusItem& item() const { return *item_; }

private:
    void redraw();

    std::unique_ptr<platform::QtStatusItem> item_;
    // Redraws the mark when the desktop's palette changes (a switch to a dark theme, say).
    std::unique_ptr<QObject> paletteWatch_;
    BrandMarkStatus mark_ = BrandMarkStatus::idle;
    std::optional<std::pair<BrandMarkStatus, QColor>> drawn_;
};

class QtMenuBarPopover final : public MenuBarPopover {
public:
    explicit QtMenuBarPopover(MenuBarPopoverModel& model);
    ~QtMenuBarPopover() override;
    void show(std::optional<platform::Rect> anchor) override;
    void close() override;
    bool isShown() const override;
    void setClosedHandler(std::function<void()> handler) override { closed_ = std::move(handler); }

    platform::PopoverWindow& window() const { return *window_; }
    MenuBarPopoverView& view() const { return *view_; }

private:
    MenuBarPopoverModel& model_;
    std::unique_ptr<platform::PopoverWindow> window_;
    MenuBarPopoverView* view_;
    std::function<void()> closed_;
    bool closing_ = false;
};

// The controller's toolkit parts for the running application; `allowTray` false forces the
// fallback button.
MenuBarController::Dependencies qtMenuBarDependencies(AppState& state, bool allowTray = true);

// What the application gives the menu bar to act on.
struct MenuBarActions {
    std::function<void()> openMainWindow;
    std::function<void()> openSettings;
    std::function<void()> openHistory;
    std::function<void()> openUpdates;
    std::function<void()> cancelDictation;
    // The routing's pick for the next dictation, which the provider pill names.
    std::function<std::string()> polishingProvider;
    // Opens Settings on its Shortcuts page (the held-shortcut chip).
    std::function<void()> openShortcutSettings;
};

// The application's menu bar: the controller over the tray, with its callbacks set; a picked
// provider is stored in the settings as the polish provider.
std::shared_ptr<MenuBarController> makeQtMenuBar(AppState& state, MenuBarActions actions);

// Whether the system language model and the selected local model tier can run now.
ProviderReadiness providerReadiness(AppState& state);

}  // namespace vantrel::ui
