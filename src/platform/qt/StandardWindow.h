#pragma once

#include "platform/WindowSystem.h"

#include <QWidget>

#include <functional>
#include <string>

class QScreen;

namespace vantrel::platform {

// A top-level application window made from a WindowDescriptor: its title, the controls its style
// asks for (no maximise button unless resizable), a content size that is also its minimum and
// maximum unless resizable (then a minimum and a first size that fits the screen), and "floating" as stay-on-top. Closing only hides it; whoever owns it
// decides when it goes. The window manager draws the title bar on X11, so a hidden title still
// names the window there (task bars and window lists need it).
class StandardWindow : public QWidget {
public:
    explicit StandardWindow(const WindowDescriptor& descriptor, std::string className = "StandardWindow");

    // Takes ownership; the content fills the window and draws no background of its own.
    void setContentWidget(QWidget* content);
    QWidget* contentWidget() const { return content_; }

    const WindowDescriptor& descriptor() const { return descriptor_; }
    const std::string& windowClassName() const { return className_; }
    void setWillCloseHandler(std::function<void()> handler) { willClose_ = std::move(handler); }

    static Qt::WindowFlags flagsFor(const WindowDescriptor& descriptor);
    // The screen under the pointer, and its work area less the window manager's frame.
    static QScreen* workScreen();
    static QSize roomOn(const QScreen* screen);
    // A resizable window's smallest size: `minimum` where the screen has the room; on a smaller
    // screen (a 1024x600 netbook) the room, so the whole window stays on it.
    static QSize fittedMinimum(QSize minimum, QSize room);
    // A resizable window's first size: the preferred size within `room` (a 1366x768 laptop has less
    // than the design's size), never below the fitted minimum.
    static QSize fittedSize(QSize preferred, QSize minimum, QSize room);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    WindowDescriptor descriptor_;
    std::string className_;
    QWidget* content_ = nullptr;
    std::function<void()> willClose_;
};

}  // namespace vantrel::platform
