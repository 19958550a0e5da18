#pragma once

#include "platform/WindowSystem.h"

#include <QIcon>
#include <QPointer>

#include <functional>
#include <memory>

class QSystemTrayIcon;
class QWidget;

namespace vantrel::platform {

// The status item: a tray icon where the desktop has a tray; otherwise a small always-on-top
// button in the top right corner of the screen (a bare window manager has no tray, and the
// application must stay reachable after its last window closes). A tray that starts later is
// moved into, and the button comes back when the tray goes.
class QtStatusItem final : public StatusItem {
public:
    // Uses the tray when one is there, unless told not to. `trayAvailable` stands in for asking
    // the desktop (tests).
    explicit QtStatusItem(bool allowTray = true, std::function<bool()> trayAvailable = {});
    ~QtStatusItem() override;

    bool isVisible() const override;
    std::optional<Rect> buttonFrame() const override;
    void setToolTip(const std::string& text) override;
    void setClickHandler(std::function<void()> handler) override;

    bool usesTray() const { return inTray_; }
    // Asks whether a tray is there now and moves into it or out of it; done every two seconds.
    void followTray();
    QWidget* buttonWindow() const { return button_; }
    void setIcon(const QIcon& icon);

    static QIcon defaultIcon();

private:
    QSystemTrayIcon* tray_ = nullptr;
    std::function<bool()> trayAvailable_;
    bool inTray_ = false;
    bool shown_ = false;  // whether followTray() has shown the tray icon or the button yet
    QPointer<QWidget> button_;
    std::shared_ptr<std::function<void()>> onClick_ = std::make_shared<std::function<void()>>();
};

}  // namespace vantrel::platform
