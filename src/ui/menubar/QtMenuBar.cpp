#include "ui/menubar/QtMenuBar.h"

#include "platform/Platform.h"
#include "platform/SystemLog.h"
#include "platform/qt/PopoverWindow.h"
#include "platform/qt/QtStatusItem.h"
#include "ui/menubar/BrandMarkRenderer.h"
#include "ui/menubar/MenuBarPopoverView.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QEvent>

namespace vantrel::ui {
namespace {

void logToSystem(std::string_view line) {
    // Diagnostics of the popover's closing go to the system log only, not to the log file.
    platform::Platform::systemLog().write("com.vantrel", "default", platform::LogType::Info, line);
}

// Calls `changed` when the application's palette or the desktop's theme changes.
class PaletteWatch final : public QObject {
public:
    explicit PaletteWatch(std::function<void()> changed) : changed_(std::move(changed)) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool application = watched == qApp && event->type() == QEvent::ApplicationPaletteChange;
        if (application || event->type() == QEvent::ThemeChange) changed_();
        return false;
    }

private:
    std::function<void()> changed_;
};

}  // namespace

QtMenuBarStatusButton::QtMenuBarStatusButton(bool allowTray)
    : item_(std::make_unique<platform::QtStatusItem>(allowTray)),
      paletteWatch_(std::make_unique<PaletteWatch>([this] { redraw(); })) {
    item_->setToolTip("Vantrel");
}

QtMenuBarStatusButton::~QtMenuBarStatusButton() = default;

void QtMenuBarStatusButton::setMark(BrandMarkStatus status) {
    mark_ = status;
    redraw();
}

void QtMenuBarStatusButton::redraw() {
    // An X11 tray does not say what colour its panel is; the desktop's window colour tells a dark
    // desktop from a light one, and the mark takes whichever of white or black stands out on it.
    const QColor tint = BrandMarkRenderer::tintForPanel(QApplication::palette().color(QPalette::Window));
    if (drawn_ && drawn_->first == mark_ && drawn_->second == tint) return;  // a theme change reaches every window
    drawn_ = {mark_, tint};
    item_->setIcon(BrandMarkRenderer::trayIcon(mark_, tint));
}

void QtMenuBarStatusButton::setClickHandler(std::function<void()> handler) { item_->setClickHandler(std::move(handler)); }

std::optional<platform::Rect> QtMenuBarStatusButton::frame() const { return item_->buttonFrame(); }

QtMenuBarPopover::QtMenuBarPopover(MenuBarPopoverModel& model)
    : model_(model),
      window_(std::make_unique<platform::PopoverWindow>(
          platform::Size{double(MenuBarPopoverView::kWidth), double(MenuBarPopoverView::kHeight)})) {
    window_->setWindowTitle(QStringLiteral("Vantrel"));
    window_->setAccessibleName(QStringLiteral("Vantrel menu"));
    view_ = new MenuBarPopoverView(model);
    window_->setContentWidget(view_);
    model.setChangedHandler([this] {
        if (window_->isVisible()) view_->refresh();
    });
    window_->setClosedHandler([this] {
        if (!closing_) logToSystem("MenuBar popover: click outside popover window (event.window=nil) \u2014 closing");
        if (closed_) closed_();
    });
}

QtMenuBarPopover::~QtMenuBarPopover() {
    model_.setChangedHandler(nullptr);
    window_->setClosedHandler(nullptr);
}

void QtMenuBarPopover::show(std::optional<platform::Rect> anchor) {
    const QPoint cursor = QCursor::pos();
    // A tray seldom tells where its icon is: the pointer that clicked it is the anchor then.
    const platform::Rect at = anchor.value_or(platform::Rect{double(cursor.x()), double(cursor.y()), 1, 1});
    QScreen* screen = QGuiApplication::screenAt(QPoint(int(at.x), int(at.y)));
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    view_->refresh();
    window_->showRelativeTo(at, {double(area.x()), double(area.y()), double(area.width()), double(area.height())});
    window_->raise();
    window_->activateWindow();
}

void QtMenuBarPopover::close() {
    closing_ = true;
    window_->hide();
    closing_ = false;
}

bool QtMenuBarPopover::isShown() const { return window_->isVisible(); }

ProviderReadiness providerReadiness(AppState& state) {
    const auto& deps = state.dependencies();
    ProviderReadiness r;
    r.systemModelAvailable = deps.systemLanguageModel && deps.systemLanguageModel->isAvailable();
    r.localModelReady = deps.localModel &&
                        deps.localModel->isModelAvailable(localModelTierFromSetting(state.settingsSnapshot()->localModelTier));
    return r;
}

MenuBarController::Dependencies qtMenuBarDependencies(AppState& state, bool allowTray) {
    MenuBarController::Dependencies d;
    d.state = &state;
    d.makeStatusButton = [allowTray]() -> std::unique_ptr<MenuBarStatusButton> {
        return std::make_unique<QtMenuBarStatusButton>(allowTray);
    };
    d.makePopover = [](MenuBarPopoverModel& model) -> std::unique_ptr<MenuBarPopover> {
        return std::make_unique<QtMenuBarPopover>(model);
    };
    d.readiness = [&state] { return providerReadiness(state); };
    d.desktopPermissions = DesktopPermissions::readInstalled;
    d.quit = [] { QApplication::quit(); };
    return d;
}

std::shared_ptr<MenuBarController> makeQtMenuBar(AppState& state, MenuBarActions actions) {
    auto deps = qtMenuBarDependencies(state);
    deps.cancelDictation = std::move(actions.cancelDictation);
    deps.polishingProvider = std::move(actions.polishingProvider);
    auto controller = std::make_shared<MenuBarController>(std::move(deps));
    controller->onOpenMainWindow = std::move(actions.openMainWindow);
    controller->onOpenSettings = std::move(actions.openSettings);
    controller->onOpenHistory = std::move(actions.openHistory);
    controller->onOpenUpdates = std::move(actions.openUpdates);
    controller->onOpenShortcutSettings = std::move(actions.openShortcutSettings);
    controller->onSelectProvider = [&state](const std::string& id) {
        state.updateSetting(&AppSettings::postProcessProviderId, id);
    };
    return controller;
}

}  // namespace vantrel::ui
