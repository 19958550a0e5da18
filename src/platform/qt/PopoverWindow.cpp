#include "platform/qt/PopoverWindow.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace vantrel::platform {

// A frameless tool window rather than a Qt popup: toolkits leave popups out of the application's
// accessibility tree, and screen readers must reach the popover's controls. It closes when it
// loses activation, which a click into any other window causes, and on a press into another of the
// application's windows: the window manager activates it a moment after it is shown, and a click
// elsewhere within that moment leaves no deactivation to close it.
PopoverWindow::PopoverWindow(Size contentSize)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setFixedSize(static_cast<int>(contentSize.width), static_cast<int>(contentSize.height));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void PopoverWindow::setContentWidget(QWidget* content) {
    if (content_) {
        layout()->removeWidget(content_);
        content_->deleteLater();
    }
    content_ = content;
    if (content_) layout()->addWidget(content_);
}

Point PopoverWindow::placement(const Rect& anchor, Size size, const Rect& screen) {
    double x = anchor.x + anchor.width / 2 - size.width / 2;
    double y = anchor.y + anchor.height + kGap;
    if (y + size.height > screen.y + screen.height) y = anchor.y - kGap - size.height;
    x = std::clamp(x, screen.x, std::max(screen.x, screen.x + screen.width - size.width));
    y = std::clamp(y, screen.y, std::max(screen.y, screen.y + screen.height - size.height));
    return {x, y};
}

void PopoverWindow::showRelativeTo(const Rect& anchor, const Rect& screen) {
    const Point p = placement(anchor, {static_cast<double>(width()), static_cast<double>(height())}, screen);
    move(static_cast<int>(p.x), static_cast<int>(p.y));
    show();
}

bool PopoverWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate && isVisible()) hide();
    return QWidget::event(event);
}

void PopoverWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool PopoverWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && isVisible()) {
        // Each press reaches the native window first, then its widgets: the window alone decides.
        // A popup (a menu opened from the popover) is part of it.
        const auto* window = qobject_cast<QWindow*>(watched);
        if (window && window != windowHandle() && window->type() != Qt::Popup) hide();
    }
    return QWidget::eventFilter(watched, event);
}

void PopoverWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    qApp->installEventFilter(this);
}

void PopoverWindow::hideEvent(QHideEvent* event) {
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
    if (auto handler = closed_) handler();
}

}  // namespace vantrel::platform
