#pragma once

#include "platform/WindowSystem.h"

#include <QMargins>
#include <QWidget>

#include <functional>
#include <string>

class QScreen;

namespace vantrel::platform {

// A top-level application window made from a WindowDescriptor: its title, the controls its style
// asks for (no maximise button unless resizable), a content size that is also its minimum and
// maximum unless resizable (then a minimum and a first size), and "floating" as stay-on-top.
// Closing only hides it; whoever owns it decides when it goes. The window manager draws the title
// bar on X11, so a hidden title still names the window there (task bars and window lists need it).
//
// The window and its frame stay within the work area of their screen: on a screen smaller than
// the window's sizes (a 1024x600 netbook, an 800x600 screen) it takes the room there is, and
// whenever the work area changes (a panel, or Vantrel's own status button, reserving a band after
// the window was placed) it fits again, so its title bar and buttons are never off the screen or
// under what reserved the band.
class StandardWindow : public QWidget {
public:
    explicit StandardWindow(const WindowDescriptor& descriptor, std::string className = "StandardWindow");

    // Takes ownership; the content fills the window and draws no background of its own.
    void setContentWidget(QWidget* content);
    QWidget* contentWidget() const { return content_; }

    const WindowDescriptor& descriptor() const { return descriptor_; }
    const std::string& windowClassName() const { return className_; }
    void setWillCloseHandler(std::function<void()> handler) { willClose_ = std::move(handler); }

    // Places the window, its frame included, in the middle of its screen's work area.
    void centerInWorkArea();
    // Sizes the window to the room of its screen's work area and moves its frame inside that area
    // as little as it takes. A maximised or full-screen window is the window manager's.
    void fitToWorkArea();

    static Qt::WindowFlags flagsFor(const WindowDescriptor& descriptor);
    // The screen under the pointer.
    static QScreen* workScreen();
    // What a window manager's frame is taken to add until it has framed the window: a title bar
    // and thin borders.
    static constexpr QMargins kFrameAllowance{4, 32, 4, 8};
    // The room a work area leaves for the window inside a frame of `frame`.
    static QSize roomIn(const QRect& workArea, const QMargins& frame = kFrameAllowance);
    // A resizable window's smallest size: `minimum` where the screen has the room; on a smaller
    // screen the room, so the whole window stays on it.
    static QSize fittedMinimum(QSize minimum, QSize room);
    // A resizable window's first size: the preferred size within `room` (a 1366x768 laptop has less
    // than the design's size), never below the fitted minimum.
    static QSize fittedSize(QSize preferred, QSize minimum, QSize room);

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    // The frame the window manager drew around the window; the allowance until it has.
    QMargins frameOrAllowance() const;
    void applyRoom(QSize room);
    void placeFrameAt(QPoint topLeft);

    WindowDescriptor descriptor_;
    std::string className_;
    QWidget* content_ = nullptr;
    std::function<void()> willClose_;
    QSize size_;
    QSize minimum_;
    bool framed_ = false;  // fitted once with the frame the window manager drew
};

}  // namespace vantrel::platform
