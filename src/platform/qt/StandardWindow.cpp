#include "platform/qt/StandardWindow.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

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

QSize StandardWindow::roomOn(const QScreen* screen) {
    if (!screen) return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    // Room for the window manager's frame, which the work area does not leave out.
    constexpr int kFrameAllowance = 40;
    return screen->availableGeometry().size() - QSize(0, kFrameAllowance);
}

QSize StandardWindow::fittedMinimum(QSize minimum, QSize room) { return minimum.boundedTo(room); }

QSize StandardWindow::fittedSize(QSize preferred, QSize minimum, QSize room) {
    return preferred.boundedTo(room).expandedTo(fittedMinimum(minimum, room));
}

StandardWindow::StandardWindow(const WindowDescriptor& descriptor, std::string className)
    : QWidget(nullptr, flagsFor(descriptor)), descriptor_(descriptor), className_(std::move(className)) {
    setWindowTitle(QString::fromStdString(descriptor.title));
    const QSize size(static_cast<int>(descriptor.contentSize.width), static_cast<int>(descriptor.contentSize.height));
    if (descriptor.style.resizable) {
        const QSize minimum(static_cast<int>(descriptor.minimumSize.width),
                            static_cast<int>(descriptor.minimumSize.height));
        QScreen* screen = workScreen();
        const QSize room = roomOn(screen);
        if (!minimum.isEmpty()) setMinimumSize(fittedMinimum(minimum, room));
        resize(fittedSize(size, minimum, room));
        // The work area shrinks after launch when a panel or Vantrel's own status button reserves
        // a band of the screen, after the window manager placed this window: it fits again, below
        // the band (where its title bar and buttons would lie under what reserved it).
        if (screen && !minimum.isEmpty())
            connect(screen, &QScreen::availableGeometryChanged, this, [this, screen, minimum](const QRect& area) {
                const QSize now = roomOn(screen);
                setMinimumSize(fittedMinimum(minimum, now));
                if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
                resize(this->size().boundedTo(now));
                if (pos().y() < area.top()) move(pos().x(), area.top());
            });
    } else {
        setFixedSize(size);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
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
