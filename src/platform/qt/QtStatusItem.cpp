/*
 * Keeps one clickable item within reach, either as a tray icon or as a small frameless button, and
 * swaps the two as a tray comes and goes. The constructor builds the button in any case and the
 * tray icon only when allowed; followTray() then picks the one to show, once at the end of
 * construction and again on each tick of a timer. Tool tip, icon and click handler go to both, so
 * a swap loses nothing.
 */
#include "platform/qt/QtStatusItem.h"

#include "platform/qt/TopBandDock.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>

namespace vantrel::platform {
namespace {

constexpr int kButtonSize = 32;
constexpr int kScreenMargin = 4;

Rect toRect(const QRect& r) { return {double(r.x()), double(r.y()), double(r.width()), double(r.height())}; }

}  // namespace

QIcon QtStatusItem::defaultIcon() { return QIcon(QStringLiteral(":/vantrel/vantrel.svg")); }

QtStatusItem::QtStatusItem(bool allowTray, std::function<bool()> trayAvailable)
    : trayAvailable_(std::move(trayAvailable)) {
    auto* button = new QToolButton(nullptr);
    button->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    button->setAttribute(Qt::WA_ShowWithoutActivating);
    button->setAutoRaise(true);
    button->setIcon(defaultIcon());
    button->setIconSize(QSize(kButtonSize - 8, kButtonSize - 8));
    button->setFixedSize(kButtonSize, kButtonSize);
    button->setWindowTitle(QStringLiteral("Vantrel"));
    button->setAccessibleName(QStringLiteral("Vantrel"));
    // The lambda holds the shared slot, not the handler in it: setClickHandler() can fill or
    // replace it after this connection is made, and a click before that does nothing.
    QObject::connect(button, &QToolButton::clicked, button, [click = onClick_] {
        if (*click) (*click)();
    });
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // QRect::right() is the last column inside, hence the + 1: in an area 1920 wide from 0, x
        // is 1919 - 32 - 4 + 1 = 1884, which leaves 4 free columns at the edge.
        button->move(area.right() - kButtonSize - kScreenMargin + 1, area.top() + kScreenMargin);
        // In the corner where maximised windows have their close button: the band it stands in,
        // with the same margin below as above, is kept free of them.
        reserveTopBand(button, button->frameGeometry().adjusted(0, 0, 0, kScreenMargin), screen->geometry(),
                       screen->virtualGeometry());
    }
    button_ = button;
    if (allowTray) {
        if (!trayAvailable_) trayAvailable_ = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
        tray_ = new QSystemTrayIcon(defaultIcon());
        QObject::connect(tray_, &QSystemTrayIcon::activated, tray_,
                         [click = onClick_](QSystemTrayIcon::ActivationReason r) {
                             if ((r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::Context) && *click) (*click)();
                         });
        // Child of the button, so deleting the button in the destructor also ends the calls on
        // `this`.
        auto* watch = new QTimer(button);
        watch->setInterval(2000);
        QObject::connect(watch, &QTimer::timeout, button, [this] { followTray(); });
        watch->start();
    }
    followTray();
}

void QtStatusItem::followTray() {
    const bool tray = tray_ && trayAvailable_ && trayAvailable_();
    // Without shown_, a first call that finds no tray would match the initial inTray_ and return
    // before the button was ever shown.
    if (shown_ && tray == inTray_) return;
    shown_ = true;
    inTray_ = tray;
    if (tray) {
        // Shown again, the icon embeds itself in the tray that is there now.
        tray_->hide();
        tray_->show();
        if (button_) button_->hide();
    } else {
        if (tray_) tray_->hide();
        if (button_) button_->show();
    }
}

QtStatusItem::~QtStatusItem() {
    // Neither object has a Qt parent to delete it.
    delete tray_;
    delete button_.data();
}

// inTray_ is only set when tray_ exists, so tray_ needs no test here.
bool QtStatusItem::isVisible() const { return inTray_ ? tray_->isVisible() : (button_ && button_->isVisible()); }

std::optional<Rect> QtStatusItem::buttonFrame() const {
    if (inTray_) {
        const QRect g = tray_->geometry();
        if (g.isEmpty()) return std::nullopt;
        return toRect(g);
    }
    if (!button_) return std::nullopt;
    return toRect(button_->frameGeometry());
}

void QtStatusItem::setToolTip(const std::string& text) {
    if (tray_) tray_->setToolTip(QString::fromStdString(text));
    if (button_) button_->setToolTip(QString::fromStdString(text));
}

void QtStatusItem::setClickHandler(std::function<void()> handler) { *onClick_ = std::move(handler); }

void QtStatusItem::setIcon(const QIcon& icon) {
    if (tray_) tray_->setIcon(icon);
    if (auto* b = qobject_cast<QToolButton*>(button_.data())) b->setIcon(icon);
}

}  // namespace vantrel::platform
