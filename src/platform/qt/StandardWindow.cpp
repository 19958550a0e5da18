#include "platform/qt/StandardWindow.h"

#include "platform/qt/WorkArea.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace vantrel::platform {

Qt::WindowFlags StandardWindow::flagsFor(const WindowDescriptor& d) {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
    if (d.style.titled) flags |= Qt::WindowTitleHint;
    if (d.style.closable) flags |= Qt::WindowCloseButtonHint;
    if (d.style.miniaturizable) flags |= Qt::WindowMinimizeButtonHint;
    if (d.style.resizable) flags |= Qt::WindowMaximizeButtonHint;
    if (d.level != WindowLevel::normal) flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

QScreen* StandardWindow::workScreen() {
    // The screen the user works on: the one under the pointer.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    return screen ? screen : QGuiApplication::primaryScreen();
}

QSize StandardWindow::roomIn(const QRect& workArea, const QMargins& frame) {
    return workArea.size().shrunkBy(frame).expandedTo(QSize(1, 1));
}

QSize StandardWindow::fittedMinimum(QSize minimum, QSize room) { return minimum.boundedTo(room); }

QSize StandardWindow::fittedSize(QSize preferred, QSize minimum, QSize room) {
    return preferred.boundedTo(room).expandedTo(fittedMinimum(minimum, room));
}

StandardWindow::StandardWindow(const WindowDescriptor& descriptor, std::string className)
    : QWidget(nullptr, flagsFor(descriptor)),
      descriptor_(descriptor),
      className_(std::move(className)),
      size_(static_cast<int>(descriptor.contentSize.width), static_cast<int>(descriptor.contentSize.height)),
      minimum_(static_cast<int>(descriptor.minimumSize.width), static_cast<int>(descriptor.minimumSize.height)) {
    setWindowTitle(QString::fromStdString(descriptor.title));
    QScreen* screen = workScreen();
    const QSize room = screen ? roomIn(screen->availableGeometry()) : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (descriptor.style.resizable) {
        if (!minimum_.isEmpty()) setMinimumSize(fittedMinimum(minimum_, room));
        resize(fittedSize(size_, minimum_, room));
    } else {
        setFixedSize(size_.boundedTo(room));
    }
    // The work area shrinks when a panel or Vantrel's own status button reserves a band of the
    // screen; the window manager says so a moment after the band's window is mapped, which may be
    // after this window was placed.
    for (QScreen* each : QGuiApplication::screens())
        connect(each, &QScreen::availableGeometryChanged, this, [this, each] {
            if (this->screen() == each) fitToWorkArea();
        });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

QMargins StandardWindow::frameOrAllowance() const {
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    if (frame == client) return kFrameAllowance;
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

void StandardWindow::applyRoom(QSize room) {
    if (!descriptor_.style.resizable) {
        setFixedSize(size_.boundedTo(room));
        return;
    }
    if (!minimum_.isEmpty()) setMinimumSize(fittedMinimum(minimum_, room));
    resize(size().boundedTo(room));
}

// Moved by its frame's corner, which the window manager places whatever Qt knows of the frame
// yet: until the window manager has framed the window, Qt takes the window's own corner for the
// frame's, and a move by that corner leaves the title bar above the place meant for it (under a
// band just reserved, or off the top of the screen).
void StandardWindow::placeFrameAt(QPoint topLeft) {
    if (QWindow* window = windowHandle())
        window->setFramePosition(topLeft);
    else
        move(topLeft);
}

void StandardWindow::centerInWorkArea() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    QRect frame(QPoint(), size().grownBy(frameOrAllowance()));
    frame.moveCenter(area.center());
    placeFrameAt(fitInside(frame, area).topLeft());
}

void StandardWindow::fitToWorkArea() {
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    const QScreen* screen = this->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = frameOrAllowance();
    applyRoom(roomIn(area, frame));
    const QRect now(frameGeometry().topLeft(), size().grownBy(frame));
    const QRect fitted = fitInside(now, area);
    if (fitted.topLeft() != now.topLeft()) placeFrameAt(fitted.topLeft());
}

// Once the window manager has framed the window, its own frame replaces the allowance: a taller
// title bar than allowed for would otherwise push the window's lower edge off the screen.
void StandardWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (framed_ || !isVisible() || frameGeometry() == geometry()) return;
    framed_ = true;
    fitToWorkArea();
}

void StandardWindow::setContentWidget(QWidget* content) {
    if (content_) {
        layout()->removeWidget(content_);
        content_->deleteLater();
    }
    content_ = content;
    if (!content_) return;
    content_->setAutoFillBackground(false);
    layout()->addWidget(content_);
}

void StandardWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    // The handler may release the last reference to this window's owner: call a copy.
    if (auto handler = willClose_) handler();
}

}  // namespace vantrel::platform
