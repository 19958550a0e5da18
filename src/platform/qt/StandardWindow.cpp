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

QSize StandardWindow::fittedSize(QSize preferred, QSize minimum) {
    // The screen the user works on: the one under the pointer.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return preferred;
    // Room for the window manager's frame, which the work area does not leave out.
    constexpr int kFrameAllowance = 40;
    const QSize room = screen->availableGeometry().size() - QSize(0, kFrameAllowance);
    return preferred.boundedTo(room).expandedTo(minimum);
}

StandardWindow::StandardWindow(const WindowDescriptor& descriptor, std::string className)
    : QWidget(nullptr, flagsFor(descriptor)), descriptor_(descriptor), className_(std::move(className)) {
    setWindowTitle(QString::fromStdString(descriptor.title));
    const QSize size(static_cast<int>(descriptor.contentSize.width), static_cast<int>(descriptor.contentSize.height));
    if (descriptor.style.resizable) {
        const QSize minimum(static_cast<int>(descriptor.minimumSize.width), static_cast<int>(descriptor.minimumSize.height));
        if (!minimum.isEmpty()) setMinimumSize(minimum);
        resize(fittedSize(size, minimum));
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
