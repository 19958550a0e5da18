#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::platform {

struct Point {
    double x = 0;
    double y = 0;
};

struct Size {
    double width = 0;
    double height = 0;
};

// Screen coordinates, origin at the top left of the screen (X11's convention).
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool contains(Point p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
};

// The decorations and controls a window asks the window manager for; mask() gives the numbers
// window code is written with (titled 1, closable 2, miniaturizable 4, resizable 8).
struct WindowStyle {
    bool titled = true;
    bool closable = false;
    bool miniaturizable = false;
    bool resizable = false;
    constexpr unsigned mask() const {
        return (titled ? 1u : 0u) | (closable ? 2u : 0u) | (miniaturizable ? 4u : 0u) | (resizable ? 8u : 0u);
    }
};

enum class WindowLevel : int { normal = 0, floating = 3, statusBar = 25, popUpMenu = 101 };

// Floating panels that the window code tells apart; any other panel is `other`, a window that is
// not a panel is `none`.
enum class PanelKind { none, recordingOverlay, previewPopup, rewritePalette, other };

// How a standard window is made.
struct WindowDescriptor {
    std::string title;
    Size contentSize;  // also its minimum and maximum unless the style is resizable
    WindowStyle style;
    WindowLevel level = WindowLevel::normal;
    bool titleHidden = false;
    // A resizable window's smallest size; none (zero) leaves it to the content.
    Size minimumSize{};
};

// One top-level window or panel of the application. Called on the main thread only.
class Window {
public:
    virtual ~Window() = default;

    virtual std::string className() const = 0;  // the type's name, for logs: "RecordingOverlayWindow"
    virtual std::string title() const = 0;
    virtual Rect frame() const = 0;
    virtual bool isVisible() const = 0;
    virtual WindowLevel level() const = 0;
    virtual PanelKind panelKind() const = 0;
    bool isPanel() const { return panelKind() != PanelKind::none; }

    // Transparency, 0 (invisible) to 1. Setting it directly stops a fade under way.
    virtual double alphaValue() const = 0;
    virtual void setAlphaValue(double alpha) = 0;
    // True while the window animates its alpha upwards to appear.
    virtual bool isFadingIn() const = 0;

    virtual bool canBecomeKey() const = 0;
    virtual bool isKey() const = 0;
    virtual bool ignoresMouseEvents() const = 0;
    virtual bool becomesKeyOnlyIfNeeded() const = 0;
    virtual bool hidesOnDeactivate() const = 0;
    virtual std::optional<std::string> parentClassName() const = 0;

    virtual void makeKeyAndOrderFront() = 0;
    virtual void orderOut() = 0;
    virtual void center() = 0;
    // Closes the window as its close button does; the will-close handler runs first.
    virtual void close() = 0;
    // Called when the window is about to close (by the user or by close()). The handler may drop
    // the last reference to the window.
    virtual void setWillCloseHandler(std::function<void()> handler) = 0;
};
using WindowRef = std::shared_ptr<Window>;

// A mouse-down the application is about to handle, as a local event monitor sees it.
struct MouseDownEvent {
    WindowRef window;     // the window under the click, if any
    Point screenLocation;
};

// What the monitor decides: let the event through unchanged, or deliver it to the main window
// at the same screen point instead.
struct MouseDownDecision {
    bool redirectToMainWindow = false;
    static MouseDownDecision passThrough() { return {}; }
    static MouseDownDecision redirect() { return {true}; }
};

// The button of the application in the desktop's status area (a tray icon, or a small window
// when the desktop has no tray).
class StatusItem {
public:
    virtual ~StatusItem() = default;
    virtual bool isVisible() const = 0;
    // Where the button is on screen, to place a popover under it; empty when unknown.
    virtual std::optional<Rect> buttonFrame() const = 0;
    virtual void setToolTip(const std::string& text) = 0;
    virtual void setClickHandler(std::function<void()> handler) = 0;
};

// The application object's window services.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    // Every window of the application, in the order they were made.
    virtual std::vector<WindowRef> windows() const = 0;
    // The window the user works in (never a panel), and the one with keyboard focus.
    virtual WindowRef mainWindow() const = 0;
    virtual WindowRef keyWindow() const = 0;
    virtual void activateApplication(bool ignoringOtherApps) = 0;
    // Whether closing the last window ends the process.
    virtual void setQuitOnLastWindowClosed(bool quit) = 0;
    virtual std::shared_ptr<StatusItem> makeStatusItem() = 0;
    // Installs a monitor that sees every left and right mouse-down of the application before it
    // is handled; it stays installed for the life of the process.
    virtual void addLocalMouseDownMonitor(std::function<MouseDownDecision(const MouseDownEvent&)> monitor) = 0;
};

}  // namespace vantrel::platform
