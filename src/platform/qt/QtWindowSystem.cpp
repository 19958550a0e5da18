/*
 * Presents top-level Qt widgets as window handles, and lets monitors send a mouse press on to the
 * main window. A handle reaches its widget through a guarded pointer, so it may outlive the widget
 * and then answers with defaults. The window system keeps adopted handles weakly: the callers'
 * references decide how long such a window lives, and any other window gets a borrowed handle made
 * on request. makeKeyAndOrderFront() stamps a window with a rising number, which mainWindow()
 * compares when no suitable window is active.
 */
#include "platform/qt/QtWindowSystem.h"

#include "platform/qt/FloatingPanel.h"
#include "platform/qt/QtStatusItem.h"
#include "platform/qt/StandardWindow.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace vantrel::platform {
namespace {

// Which standard window was brought forward last: the main window while no standard window has
// the focus (the user may be in another application, or in one of our panels).
constexpr const char* kFrontSequenceProperty = "vantrelFrontSequence";
// Raised before use, so the first stamp is 1; 0, which an unset property reads as, means never
// brought forward.
std::atomic<std::uint64_t> frontSequence{0};

FloatingPanel* asPanel(QWidget* w) { return dynamic_cast<FloatingPanel*>(w); }
const FloatingPanel* asPanel(const QWidget* w) { return dynamic_cast<const FloatingPanel*>(w); }

// Qt's window types share bits (Qt::Tool contains those of Qt::Popup), so they are compared whole:
// a bit test for popups would drop tool windows too.
bool isListedWindow(const QWidget* w) {
    if (!w || !w->isWindow()) return false;
    const Qt::WindowType type = w->windowType();
    return type != Qt::ToolTip && type != Qt::Desktop && type != Qt::Popup;
}

}  // namespace

// ---- QtWindowHandle

QtWindowHandle::QtWindowHandle(QWidget* widget, bool owned) : widget_(widget), owned_(owned) {}

// A borrowed handle leaves its widget alone. An owned one is hidden at once, because its deletion
// waits for the event loop; without an application object nothing is touched.
QtWindowHandle::~QtWindowHandle() {
    if (!owned_ || !widget_ || !QCoreApplication::instance()) return;
    widget_->hide();
    // Later, not now: the handle may go while the widget is inside one of its own event handlers.
    widget_->deleteLater();
}

std::string QtWindowHandle::classNameOf(const QWidget* w) {
    if (!w) return "nil";
    if (auto* p = asPanel(w)) return p->panelClassName();
    if (auto* s = dynamic_cast<const StandardWindow*>(w)) return s->windowClassName();
    // Other widgets go by their Qt class name without namespaces: "a::b::Dialog" gives "Dialog",
    // and "QMessageBox" stays whole.
    std::string name = w->metaObject()->className();
    const auto colons = name.rfind("::");
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

std::string QtWindowHandle::className() const { return classNameOf(widget_); }
std::string QtWindowHandle::title() const { return widget_ ? widget_->windowTitle().toStdString() : std::string(); }

Rect QtWindowHandle::frame() const {
    if (!widget_) return {};
    const QRect g = widget_->frameGeometry();
    return {double(g.x()), double(g.y()), double(g.width()), double(g.height())};
}

bool QtWindowHandle::isVisible() const { return widget_ && widget_->isVisible(); }

WindowLevel QtWindowHandle::level() const {
    if (!widget_) return WindowLevel::normal;
    return widget_->windowFlags().testFlag(Qt::WindowStaysOnTopHint) ? WindowLevel::floating : WindowLevel::normal;
}

PanelKind QtWindowHandle::panelKind() const {
    // The cast of a null pointer gives null, so a widget that is gone also ends up at the default.
    if (auto* p = asPanel(widget_.data())) return p->panelKind();
    return PanelKind::none;
}

double QtWindowHandle::alphaValue() const {
    if (auto* p = asPanel(widget_.data())) return p->alphaValue();
    return widget_ ? widget_->windowOpacity() : 0.0;
}

void QtWindowHandle::setAlphaValue(double alpha) {
    if (auto* p = asPanel(widget_.data()))
        p->setAlphaValue(alpha);
    else if (widget_)
        widget_->setWindowOpacity(alpha);
}

bool QtWindowHandle::isFadingIn() const {
    auto* p = asPanel(widget_.data());
    return p && p->isFadingIn();
}

bool QtWindowHandle::canBecomeKey() const {
    return widget_ && !widget_->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus);
}

bool QtWindowHandle::isKey() const { return widget_ && widget_->isActiveWindow(); }

bool QtWindowHandle::ignoresMouseEvents() const {
    return widget_ && widget_->windowFlags().testFlag(Qt::WindowTransparentForInput);
}

bool QtWindowHandle::becomesKeyOnlyIfNeeded() const {
    auto* p = asPanel(widget_.data());
    return p && p->becomesKeyOnlyIfNeeded();
}

bool QtWindowHandle::hidesOnDeactivate() const {
    auto* p = asPanel(widget_.data());
    return p && p->hidesOnDeactivate();
}

std::optional<std::string> QtWindowHandle::parentClassName() const {
    if (!widget_ || !widget_->parentWidget()) return std::nullopt;
    // The parent may be a widget nested inside a window, so the name is taken from the top-level
    // window around it.
    return classNameOf(widget_->parentWidget()->window());
}

void QtWindowHandle::makeKeyAndOrderFront() {
    if (!widget_) return;
    // A panel gets no stamp and is not activated here, so bringing one forward does not change
    // which window mainWindow() falls back on.
    if (auto* p = asPanel(widget_.data())) {
        p->orderFront();
        return;
    }
    widget_->setProperty(kFrontSequenceProperty, QVariant::fromValue<qulonglong>(++frontSequence));
    // Brought to the front means on screen: a minimized window is restored first.
    if (widget_->isMinimized()) widget_->setWindowState(widget_->windowState() & ~Qt::WindowMinimized);
    // Shown first: a hidden window cannot become the active one.
    widget_->show();
    widget_->raise();
    widget_->activateWindow();
}

void QtWindowHandle::orderOut() {
    if (auto* p = asPanel(widget_.data()))
        p->orderOut();
    else if (widget_)
        widget_->hide();
}

void QtWindowHandle::center() {
    if (!widget_) return;
    if (auto* standard = dynamic_cast<StandardWindow*>(widget_.data())) {
        standard->centerInWorkArea();
        return;
    }
    QScreen* screen = widget_->screen() ? widget_->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // The frame, title bar included, is what gets centred, and move() takes the frame's corner for
    // a top-level widget. In a work area of 1920 x 1040 at the origin, a frame of 800 x 600 goes
    // to (560, 220).
    QRect frame = widget_->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    widget_->move(frame.topLeft());
}

void QtWindowHandle::close() {
    // A request: the widget's closeEvent() may refuse it.
    if (widget_) widget_->close();
}

// Only these two classes take the handler; for any other widget it is dropped.
void QtWindowHandle::setWillCloseHandler(std::function<void()> handler) {
    if (auto* s = dynamic_cast<StandardWindow*>(widget_.data()))
        s->setWillCloseHandler(std::move(handler));
    else if (auto* p = asPanel(widget_.data()))
        p->setWillCloseHandler(std::move(handler));
}

// ---- mouse-down monitor

// Sees a press as it reaches a top-level window, before any widget does; a press that a monitor
// redirects is delivered to the main window at the same screen point, and so is its release.
class QtWindowSystem::MouseFilter final : public QObject {
public:
    explicit MouseFilter(QtWindowSystem& system) : system_(system) {}

    // Installed on the application, so it sees the events of every object on the GUI thread. Qt
    // gives a press to the QWindow first and then to a widget, and the isWindowType() test picks
    // the former. Returning true keeps the event from the window it was meant for.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if ((type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease) || !watched->isWindowType() ||
            delivering_)
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* window = static_cast<QWindow*>(watched);
        if (type == QEvent::MouseButtonRelease) {
            // Only the release that belongs to a redirected press is taken. If the target has been
            // destroyed since, its guarded pointer is null and the release goes its normal way.
            if (!redirectTarget_ || window != redirectSource_) return false;
            deliver(redirectTarget_, *mouse);
            redirectTarget_ = nullptr;
            redirectSource_ = nullptr;
            return true;
        }
        if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton) return false;

        // Stays null for a QWindow that belongs to no widget; the monitors then get the screen
        // point without a window.
        QWidget* widget = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == window) widget = w;
        const QPointF global = mouse->globalPosition();
        const MouseDownEvent down{widget ? system_.handleFor(widget) : nullptr, {global.x(), global.y()}};
        bool redirect = false;
        // No early exit: each monitor sees the press even when an earlier one has already asked
        // for the redirect.
        for (auto& monitor : system_.monitors_)
            if (monitor(down).redirectToMainWindow) redirect = true;
        if (!redirect) return false;

        const WindowRef main = system_.mainWindow();
        auto* mainHandle = dynamic_cast<QtWindowHandle*>(main.get());
        QWindow* target = mainHandle && mainHandle->widget() ? mainHandle->widget()->windowHandle() : nullptr;
        // A press already on the main window needs no copy and goes on as usual.
        if (!target || target == window) return false;
        // Remembered so that the release can follow; otherwise the target would get a press that
        // never ends.
        redirectTarget_ = target;
        redirectSource_ = window;
        deliver(target, *mouse);
        return true;
    }

private:
    void deliver(QWindow* target, const QMouseEvent& original) {
        const QPointF global = original.globalPosition();
        // The copy needs the position in the target's own coordinates: a press at (500, 300) on
        // screen is (100, 50) in a window whose content starts at (400, 250).
        const QPointF local = target->mapFromGlobal(global);
        QMouseEvent copy(original.type(), local, local, global, original.button(), original.buttons(),
                         original.modifiers(), original.pointingDevice());
        copy.setTimestamp(original.timestamp());
        // sendEvent() passes the copy through this same filter before it returns; the flag lets it
        // through instead of asking the monitors again.
        delivering_ = true;
        QCoreApplication::sendEvent(target, &copy);
        delivering_ = false;
    }

    QtWindowSystem& system_;
    bool delivering_ = false;
    QPointer<QWindow> redirectTarget_;
    QPointer<QWindow> redirectSource_;
};

// ---- QtWindowSystem

QtWindowSystem::QtWindowSystem() = default;

QtWindowSystem::~QtWindowSystem() {
    // The filter refers to this object and must not outlive it. It is taken off the application
    // only if that still exists.
    if (filter_ && QCoreApplication::instance()) qApp->removeEventFilter(filter_);
    delete filter_;
}

// The returned reference is the owner, since the list holds only a weak one: a caller that drops
// it loses the window. Expired entries are cleared on each call, so the list does not grow with
// every window ever made.
WindowRef QtWindowSystem::adopt(QWidget* widget) {
    auto handle = std::make_shared<QtWindowHandle>(widget, /*owned=*/true);
    std::erase_if(adopted_, [](const auto& w) { return w.expired(); });
    adopted_.push_back(handle);
    return handle;
}

WindowRef QtWindowSystem::liveHandle(const QWidget* widget) const {
    for (const auto& weak : adopted_)
        if (auto h = weak.lock(); h && h->widget() == widget) return h;
    return nullptr;
}

WindowRef QtWindowSystem::handleFor(QWidget* window) const {
    // Tested before the search, because a null pointer would match an adopted handle whose widget
    // has been destroyed.
    if (!window) return nullptr;
    if (auto h = liveHandle(window)) return h;
    // Made anew on each call, so two handles for one borrowed window differ; compare their
    // widget() instead.
    return std::make_shared<QtWindowHandle>(window, /*owned=*/false);
}

std::vector<WindowRef> QtWindowSystem::windows() const {
    std::vector<WindowRef> out;
    std::vector<const QWidget*> seen;
    // Adopted windows are listed whatever their type, hidden ones included; `seen` keeps the
    // second pass from listing them twice.
    for (const auto& weak : adopted_) {
        auto h = weak.lock();
        if (!h || !h->widget()) continue;
        out.push_back(h);
        seen.push_back(h->widget());
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!isListedWindow(w) || std::find(seen.begin(), seen.end(), w) != seen.end()) continue;
        out.push_back(std::make_shared<QtWindowHandle>(w, false));
    }
    return out;
}

// An active window that is no panel wins, even a borrowed dialog. Otherwise it is the visible
// adopted window with the highest stamp: with A at 3 and B at 5, B, or A while B is hidden. A
// window never stamped cannot win, so the result may be null.
WindowRef QtWindowSystem::mainWindow() const {
    QWidget* active = QApplication::activeWindow();
    if (active && !asPanel(active) && isListedWindow(active)) return handleFor(active);
    WindowRef best;
    qulonglong bestSequence = 0;
    for (const auto& weak : adopted_) {
        auto h = weak.lock();
        if (!h || !h->widget() || !h->isVisible() || h->isPanel()) continue;
        const qulonglong seq = h->widget()->property(kFrontSequenceProperty).toULongLong();
        if (seq > bestSequence) {
            bestSequence = seq;
            best = h;
        }
    }
    return best;
}

// Unlike mainWindow(), this may be a panel, and it is null when none of the application's windows
// is active.
WindowRef QtWindowSystem::keyWindow() const { return handleFor(QApplication::activeWindow()); }

void QtWindowSystem::activateApplication(bool) {
    // X11 has no application activation: the window brought forward last is activated, which
    // is what activating an application amounts to for the window manager.
    if (auto main = mainWindow())
        if (auto* h = dynamic_cast<QtWindowHandle*>(main.get()); h && h->widget()) h->widget()->activateWindow();
}

void QtWindowSystem::setQuitOnLastWindowClosed(bool quit) { QApplication::setQuitOnLastWindowClosed(quit); }

std::shared_ptr<StatusItem> QtWindowSystem::makeStatusItem() { return std::make_shared<QtStatusItem>(); }

void QtWindowSystem::addLocalMouseDownMonitor(std::function<MouseDownDecision(const MouseDownEvent&)> monitor) {
    monitors_.push_back(std::move(monitor));
    // One filter serves all monitors and is installed with the first, so the application object
    // must exist by then.
    if (!filter_) {
        filter_ = new MouseFilter(*this);
        qApp->installEventFilter(filter_);
    }
}

}  // namespace vantrel::platform
