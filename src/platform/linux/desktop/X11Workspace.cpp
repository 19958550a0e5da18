/*
 * Answers questions about other applications' windows over X11: which application is in front,
 * where a window lies, whether two windows belong to one client, and requests to bring one
 * forward. Direct queries share one display connection, guarded by mutex_, so a method that holds
 * the lock must not call another that takes it. Activation changes are followed on a second
 * connection, opened by the first observer; its thread turns the active window into a
 * RunningApplication through describe and passes it to the main queue. Questions about a window's
 * answer, its program's activity and the user's input go to helper objects that may be absent, and
 * then yield "none", "unknown" or nothing.
 */
#include "platform/linux/desktop/X11Workspace.h"

#include "platform/Ascii.h"
#include "platform/linux/desktop/LinuxApplicationIds.h"
#include "platform/linux/desktop/TerminalSession.h"
#include "platform/linux/desktop/X11InputWatch.h"
#include "platform/linux/desktop/X11WindowAnswers.h"
#include "platform/linux/desktop/XClient.h"
#include "platform/linux/desktop/XConnection.h"
#include "platform/linux/desktop/XErrorTrap.h"
#include "platform/linux/desktop/XWindowInfo.h"

#include <X11/Xatom.h>

#include <unistd.h>

#include <algorithm>
#include <vector>

namespace vantrel::platform::desktop {
namespace {

// The size check must come first: std::equal is given no end for b and would read past a shorter
// one.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

}  // namespace

// Watches _NET_ACTIVE_WINDOW on a connection of its own and tells the observers on the main queue.
struct X11Workspace::Watch {
    std::unique_ptr<XConnection> connection;
    std::shared_ptr<MainQueue> mainQueue;
    Atom activeWindow = None;
    std::mutex mutex;
    // This list holds the owning references to the handlers; tokens and queued calls only refer to
    // them, so erasing an entry ends its notifications.
    std::vector<std::shared_ptr<std::function<void(const RunningApplication&)>>> observers;
    std::optional<RunningApplication> last;  // connection thread only

    void handle(Display* d, XEvent& event) {
        if (event.type != PropertyNotify || event.xproperty.atom != activeWindow) return;
        const auto info = XWindowInfo::active(d);
        if (!info) return;
        const RunningApplication app = describe(*info);
        // Observers hear of applications, not windows: moving between two windows whose
        // descriptions compare equal tells them nothing.
        if (last == app) return;
        last = app;
        std::vector<std::weak_ptr<std::function<void(const RunningApplication&)>>> targets;
        {
            std::lock_guard lock(mutex);
            // Copied as weak references under the lock, so that the mutex is free again before
            // anything is queued and a queued call does not keep a removed handler alive.
            targets.assign(observers.begin(), observers.end());
        }
        for (auto& weak : targets)
            mainQueue->async([weak, app] {
                // The observer may have gone between the queuing and this call; its handler has
                // then expired and is skipped.
                if (auto handler = weak.lock()) (*handler)(app);
            });
    }
};

namespace {

// Ends an observer's registration when destroyed. The handler pointer serves only as an identity
// to compare and is never called through, and the weak reference lets a token outlive the
// workspace.
class ActivationToken final : public WorkspaceActivationObserver {
public:
    ActivationToken(std::weak_ptr<X11Workspace::Watch> watch, const void* handler)
        : watch_(std::move(watch)), handler_(handler) {}
    ~ActivationToken() override {
        auto watch = watch_.lock();
        if (!watch) return;
        std::lock_guard lock(watch->mutex);
        std::erase_if(watch->observers, [&](const auto& h) { return h.get() == handler_; });
    }

private:
    std::weak_ptr<X11Workspace::Watch> watch_;
    const void* handler_;
};

}  // namespace

std::shared_ptr<X11Workspace> X11Workspace::create(std::shared_ptr<MainQueue> mainQueue) {
    Display* display = XErrorTrap::open();
    if (!display) return nullptr;
    return std::shared_ptr<X11Workspace>(new X11Workspace(display, std::move(mainQueue)));
}

// The input watch is started with inputTally_, which is ready by then because the header declares
// it earlier; members are initialised in declaration order.
X11Workspace::X11Workspace(Display* display, std::shared_ptr<MainQueue> mainQueue)
    : display_(display),
      mainQueue_(std::move(mainQueue)),
      inputWatch_(X11InputWatch::start(inputTally_)),
      answers_(X11WindowAnswers::open()) {}

X11Workspace::~X11Workspace() {
    inputWatch_.reset();
    watch_.reset();
    // Must precede XCloseDisplay, after which the pointer no longer names an open display.
    XErrorTrap::forget(display_);
    XCloseDisplay(display_);
}

// Uses no member state, so the watch's thread can call it without mutex_.
RunningApplication X11Workspace::describe(const XWindowInfo& window) {
    RunningApplication app;
    app.processIdentifier = window.pid;
    if ((window.pid != 0 && window.pid == ::getpid()) || equalsIgnoringCase(window.instanceName, "vantrel")) {
        app.bundleIdentifier = std::string(kVantrelBundleIdentifier);
        app.localizedName = "Vantrel";
        return app;
    }
    // The first id found in the table decides everything, including the paste keys, and the
    // terminal check further down is not reached.
    for (const std::string* id : {&window.applicationId, &window.instanceName, &window.className}) {
        if (id->empty()) continue;
        if (const auto known = LinuxApplicationIds::lookup(*id)) {
            app.bundleIdentifier = std::string(known->bundleIdentifier);
            app.localizedName = std::string(known->name);
            app.isTerminal = known->terminal;
            app.pasteKeys = LinuxApplicationIds::pasteKeys(*known);
            return app;
        }
    }
    // For a window the table does not know, the class name goes before the instance name, unlike
    // in the lookup above. With no application id, instance "foo" and class "Foo", both identifier
    // and name become "Foo".
    for (const std::string* id : {&window.applicationId, &window.className, &window.instanceName})
        if (!id->empty()) {
            app.bundleIdentifier = *id;
            break;
        }
    if (!window.className.empty())
        app.localizedName = window.className;
    else if (!window.instanceName.empty())
        app.localizedName = window.instanceName;
    // A window no table names that runs a terminal session may be a terminal (a renamed xterm), an
    // editor with a terminal pane, or any program with a shell on a pseudo-terminal. Shift+Insert
    // pastes in the xterm family, in VTE's terminals (Geany's pane) and in the text fields of
    // every toolkit, where Ctrl+Shift+V would type ^V (xterm) or open a dialog (Geany). Konsole's
    // part is the exception: its host binds Shift+Insert too (Kate asks which of the two is meant).
    if (runsTerminalSession(window.pid)) {
        app.isTerminal = true;
        app.pasteKeys = showsKonsolePart(window.pid) ? PasteKeys::controlShiftVInPanel : PasteKeys::shiftInsert;
    }
    return app;
}

std::optional<RunningApplication> X11Workspace::frontmostApplication() {
    std::lock_guard lock(mutex_);
    const auto info = XWindowInfo::active(display_);
    if (!info) return std::nullopt;
    return describe(*info);
}

std::unique_ptr<WorkspaceActivationObserver> X11Workspace::observeActivations(
    std::function<void(const RunningApplication&)> handler) {
    std::lock_guard lock(mutex_);
    if (!watch_) {
        auto connection = XConnection::open();
        // An inert token: it has no watch to unregister from. watch_ stays empty, so the next
        // observer tries to connect again.
        if (!connection) return std::make_unique<ActivationToken>(std::weak_ptr<Watch>{}, nullptr);
        auto watch = std::make_shared<Watch>();
        watch->connection = std::move(connection);
        watch->mainQueue = mainQueue_;
        watch->connection->run([&](Display* d) {
            watch->activeWindow = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
            XSelectInput(d, DefaultRootWindow(d), PropertyChangeMask);
            // Records the application already in front, so that observers are first told when a
            // different one takes its place.
            if (const auto info = XWindowInfo::active(d)) watch->last = describe(*info);
        });
        // The watch owns the connection that keeps this handler; a strong reference here would
        // form a cycle and neither would be freed.
        std::weak_ptr<Watch> weak = watch;
        watch->connection->setEventHandler([weak](Display* d, XEvent& event) {
            if (auto w = weak.lock()) w->handle(d, event);
        });
        watch_ = std::move(watch);
    }
    auto shared = std::make_shared<std::function<void(const RunningApplication&)>>(std::move(handler));
    {
        std::lock_guard watchLock(watch_->mutex);
        watch_->observers.push_back(shared);
    }
    // The caller has to keep the token, since destroying it removes the handler.
    return std::make_unique<ActivationToken>(watch_, shared.get());
}

bool X11Workspace::activate(const RunningApplication& application) {
    std::lock_guard lock(mutex_);
    Display* d = display_;
    const Window root = DefaultRootWindow(d);
    Atom actual;
    int format;
    unsigned long items = 0, after;
    unsigned char* data = nullptr;
    XErrorTrap::begin(d);
    // The length counts 32-bit units, so at most 4096 windows are read. Xlib hands format 32 items
    // over as C longs whatever their width, hence the cast to unsigned long below.
    XGetWindowProperty(d, root, XInternAtom(d, "_NET_CLIENT_LIST", False), 0, 4096, False, XA_WINDOW, &actual, &format,
                       &items, &after, &data);
    XErrorTrap::end(d);
    std::vector<Window> clients;
    if (data && format == 32) {
        const auto* windows = reinterpret_cast<const unsigned long*>(data);
        clients.assign(windows, windows + items);
    }
    if (data) XFree(data);
    for (Window w : clients) {
        const RunningApplication candidate = describe(XWindowInfo::read(d, w));
        if (candidate.bundleIdentifier != application.bundleIdentifier) continue;
        // Process ids decide only when both are known: asked for process 500, a window of 700 is
        // passed over, while one that reports 0 is accepted on its identifier alone.
        if (application.processIdentifier != 0 && candidate.processIdentifier != 0 &&
            candidate.processIdentifier != application.processIdentifier)
            continue;
        requestActivation(w);
        return true;
    }
    return false;
}

// The request goes to the root window, where the window manager picks it up and may decline it, so
// callers that return true report a request sent, not a window activated.
void X11Workspace::requestActivation(Window window) {
    Display* d = display_;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // asked for by a pager-like tool, on the user's behalf
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(d);
}

std::optional<WindowId> X11Workspace::activeWindow() {
    std::lock_guard lock(mutex_);
    const auto info = XWindowInfo::active(display_);
    if (!info) return std::nullopt;
    return static_cast<WindowId>(info->window);
}

std::optional<std::uint64_t> X11Workspace::userInputSerial() {
    if (!inputWatch_) return std::nullopt;
    return inputTally_->serial();
}

bool X11Workspace::activateWindow(WindowId window) {
    // Checks that the window still exists. It has to come before the lock below, because
    // windowFrame takes the same non-recursive mutex.
    if (!windowFrame(window)) return false;
    std::lock_guard lock(mutex_);
    requestActivation(static_cast<Window>(window));
    return true;
}

bool X11Workspace::sameClient(WindowId a, WindowId b) {
    std::lock_guard lock(mutex_);
    return desktop::sameClient(display_, static_cast<XID>(a), static_cast<XID>(b));
}

std::optional<WindowFrame> X11Workspace::windowFrame(WindowId window) {
    std::lock_guard lock(mutex_);
    Display* d = display_;
    const auto w = static_cast<Window>(window);
    // The window may be gone: its geometry then reads as absent.
    XErrorTrap::begin(d);
    XWindowAttributes attributes{};
    const bool exists = XGetWindowAttributes(d, w, &attributes) != 0;
    int x = 0, y = 0;
    Window child = None;
    // The position in the attributes is relative to the parent, often a window manager's frame, so
    // the window's own origin is translated to the root instead. A borderless window at 4,28
    // inside a frame whose origin is 100,50 gives 104,78.
    const bool placed = exists && XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child) != 0;
    XErrorTrap::end(d);
    if (!placed) return std::nullopt;
    return WindowFrame{static_cast<double>(x), static_cast<double>(y), static_cast<double>(attributes.width),
                       static_cast<double>(attributes.height)};
}

// Goes without mutex_, as do the two methods below: answers_ is set once in the constructor and
// has a connection and lock of its own.
void X11Workspace::askWindowToAnswer(WindowId window) {
    if (answers_) answers_->ask(static_cast<Window>(window));
}

Workspace::WindowAnswer X11Workspace::windowAnswer(WindowId window) {
    return answers_ ? answers_->answer(static_cast<Window>(window)) : WindowAnswer::none;
}

Workspace::ProgramActivity X11Workspace::programActivity(WindowId window) {
    return answers_ ? answers_->activity(static_cast<Window>(window)) : ProgramActivity::unknown;
}

}  // namespace vantrel::platform::desktop
