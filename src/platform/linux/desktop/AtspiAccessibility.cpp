#include "platform/linux/desktop/AtspiAccessibility.h"

#include "platform/linux/desktop/AccessibilityBusProbe.h"
#include "platform/linux/desktop/AccessibilitySwitch.h"
#include "platform/linux/desktop/FocusResolution.h"
#include "platform/linux/desktop/SessionBus.h"

#include "platform/linux/desktop/XErrorTrap.h"
#include "platform/linux/desktop/XWindowInfo.h"

#include <X11/extensions/XTest.h>
#include <atspi/atspi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <thread>
#include <variant>

#include <unistd.h>

// Xlib's `Status` macro would rename the focus query's status type; it is back at the end of the
// file for whatever is compiled with it.
#pragma push_macro("Status")
#undef Status

namespace vantrel::platform::desktop {
namespace {

constexpr auto kQueryTimeout = std::chrono::milliseconds(1500);
// What stands before a caret is asked just before a paste, which waits for it: a field that does
// not answer within this is one whose text is unknown.
constexpr auto kCaretTimeout = std::chrono::milliseconds(300);
constexpr int kCharactersBeforeCaret = 8;
// A focused element is found by walking the active window's tree; big trees (browsers) are cut
// short rather than stalling the paste.
constexpr int kMaxVisitedNodes = 3000;
constexpr auto kWalkBudget = std::chrono::milliseconds(400);
constexpr std::size_t kRememberedProcesses = 16;
// Object attributes that say what a form field is for.
constexpr const char* kPurposeAttributes[] = {"autocomplete", "text-input-type", "input-type", "html-input-name", "id"};

template <typename T>
struct Unref {
    void operator()(T* p) const {
        if (p) g_object_unref(p);
    }
};
using AccessibleRef = std::unique_ptr<AtspiAccessible, Unref<AtspiAccessible>>;
using StateSetRef = std::unique_ptr<AtspiStateSet, Unref<AtspiStateSet>>;

void dropError(GError*& error) {
    if (error) g_error_free(error);
    error = nullptr;
}

bool hasState(AtspiAccessible* object, AtspiStateType state) {
    StateSetRef set(atspi_accessible_get_state_set(object));
    return set && atspi_state_set_contains(set.get(), state);
}

AccessibleRef child(AtspiAccessible* parent, int index) {
    GError* error = nullptr;
    AccessibleRef c(atspi_accessible_get_child_at_index(parent, index, &error));
    dropError(error);
    return c;
}

int childCount(AtspiAccessible* parent) {
    GError* error = nullptr;
    const int n = atspi_accessible_get_child_count(parent, &error);
    dropError(error);
    return n < 0 ? 0 : n;
}

struct Walk {
    int visited = 0;
    std::chrono::steady_clock::time_point deadline;
};

// Depth first through showing elements only: the focused element is always on screen.
AccessibleRef findFocused(AtspiAccessible* node, Walk& walk, int depth = 0) {
    if (++walk.visited > kMaxVisitedNodes || std::chrono::steady_clock::now() > walk.deadline || depth > 64)
        return nullptr;
    const int n = childCount(node);
    for (int i = 0; i < n; ++i) {
        AccessibleRef c = child(node, i);
        if (!c) continue;
        StateSetRef set(atspi_accessible_get_state_set(c.get()));
        if (!set) continue;
        if (atspi_state_set_contains(set.get(), ATSPI_STATE_FOCUSED)) return c;
        if (!atspi_state_set_contains(set.get(), ATSPI_STATE_SHOWING)) continue;
        if (auto found = findFocused(c.get(), walk, depth + 1)) return found;
    }
    return nullptr;
}

FocusedElement describe(AtspiAccessible* object) {
    FocusedElement element;
    GError* error = nullptr;
    const AtspiRole role = atspi_accessible_get_role(object, &error);
    dropError(error);
    if (gchar* name = atspi_accessible_get_role_name(object, &error)) {
        element.roleName = name;
        g_free(name);
    }
    dropError(error);
    StateSetRef states(atspi_accessible_get_state_set(object));
    const bool multiLine = states && atspi_state_set_contains(states.get(), ATSPI_STATE_MULTI_LINE);
    element.editable = states && atspi_state_set_contains(states.get(), ATSPI_STATE_EDITABLE);
    switch (role) {
        case ATSPI_ROLE_PASSWORD_TEXT:
            element.role = AccessibilityRole::passwordField;
            element.editable = true;
            break;
        case ATSPI_ROLE_TEXT:
        case ATSPI_ROLE_ENTRY:
            element.role = multiLine ? AccessibilityRole::textArea : AccessibilityRole::textField;
            break;
        default: element.role = AccessibilityRole::other; break;
    }
    if (GHashTable* attributes = atspi_accessible_get_attributes(object, &error)) {
        for (const char* key : kPurposeAttributes) {
            const auto* value = static_cast<const char*>(g_hash_table_lookup(attributes, key));
            if (!value || !*value) continue;
            if (!element.subrole.empty()) element.subrole += ' ';
            element.subrole += value;
        }
        g_hash_table_unref(attributes);
    }
    dropError(error);
    return element;
}

// The pid of the application whose window is active, 0 when unknown.
int activePid() {
    Display* d = XErrorTrap::open();
    if (!d) return 0;
    const auto info = XWindowInfo::active(d);
    XErrorTrap::forget(d);
    XCloseDisplay(d);
    return info ? info->pid : 0;
}

int processOf(AtspiAccessible* object) {
    GError* error = nullptr;
    const int pid = static_cast<int>(atspi_accessible_get_process_id(object, &error));
    dropError(error);
    return pid;
}

// Still there to be typed into: it answers, and it is on screen. A closed window's elements stop
// answering (AT-SPI then hands back what it knew of them, a password role included), a hidden
// one's are no longer showing.
bool stillShown(AtspiAccessible* object) {
    atspi_accessible_clear_cache(object);
    GError* error = nullptr;
    atspi_accessible_get_role(object, &error);
    const bool answered = error == nullptr;
    dropError(error);
    if (!answered) return false;
    StateSetRef set(atspi_accessible_get_state_set(object));
    return set && !atspi_state_set_contains(set.get(), ATSPI_STATE_DEFUNCT) &&
           atspi_state_set_contains(set.get(), ATSPI_STATE_SHOWING);
}

// Walks the windows of the application with that process id for the focused element; `onBus`
// tells whether the application was found there at all.
AccessibleRef focusedElementOf(int pid, bool& onBus) {
    AccessibleRef desktop(atspi_get_desktop(0));
    if (!desktop) return nullptr;
    Walk walk{0, std::chrono::steady_clock::now() + kWalkBudget};
    const int apps = childCount(desktop.get());
    for (int a = 0; a < apps; ++a) {
        AccessibleRef app = child(desktop.get(), a);
        if (!app) continue;
        const int appPid = processOf(app.get());
        if (appPid != pid || appPid == static_cast<int>(::getpid())) continue;
        onBus = true;
        // AT-SPI's cache may hold an application's tree as it was when the application first
        // registered, before its windows existed (a child count of 0: its windows were never
        // searched). The application is asked afresh.
        atspi_accessible_clear_cache(app.get());
        const int windows = childCount(app.get());
        // The active window first; toolkits that do not mark one get all their windows searched.
        for (bool activeOnly : {true, false}) {
            for (int w = 0; w < windows; ++w) {
                AccessibleRef window = child(app.get(), w);
                if (!window || hasState(window.get(), ATSPI_STATE_ACTIVE) != activeOnly) continue;
                // A widget shown as a window of its own (a lone line edit) is its own focus.
                if (hasState(window.get(), ATSPI_STATE_FOCUSED)) return window;
                if (auto focused = findFocused(window.get(), walk)) return focused;
            }
        }
    }
    return nullptr;
}

FocusEvidence::Walk walkForFocused(int pid) {
    FocusEvidence::Walk result;
    if (auto focused = focusedElementOf(pid, result.applicationOnBus)) result.focused = describe(focused.get());
    return result;
}

// The last characters before the caret (before the selection, when there is one); nothing when
// the element has no text to read.
std::optional<std::string> textBeforeCaretOf(AtspiAccessible* object) {
    GError* error = nullptr;
    const AtspiRole role = atspi_accessible_get_role(object, &error);
    const bool answered = error == nullptr;
    dropError(error);
    // A password's characters are never read, not even its last ones.
    if (!answered || role == ATSPI_ROLE_PASSWORD_TEXT) return std::nullopt;
    std::unique_ptr<AtspiText, Unref<AtspiText>> text(atspi_accessible_get_text_iface(object));
    if (!text) return std::nullopt;
    int caret = atspi_text_get_caret_offset(text.get(), &error);
    if (error || caret < 0) {
        dropError(error);
        return std::nullopt;
    }
    if (atspi_text_get_n_selections(text.get(), &error) > 0) {
        if (AtspiRange* selection = atspi_text_get_selection(text.get(), 0, &error)) {
            caret = std::min({caret, selection->start_offset, selection->end_offset});
            g_free(selection);
        }
    }
    dropError(error);
    if (caret < 0) return std::nullopt;
    gchar* before = atspi_text_get_text(text.get(), std::max(0, caret - kCharactersBeforeCaret), caret, &error);
    const bool read = error == nullptr && before != nullptr;
    dropError(error);
    std::optional<std::string> result;
    if (read) result = before;
    g_free(before);
    return result;
}

}  // namespace

struct AtspiAccessibility::Worker : FocusEvidence {
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    std::thread thread;
    std::atomic<bool> ready{false};
    bool busAvailable = false;  // the session bus, which also carries the desktop's switch
    // The accessibility bus could not be reached: nothing about any field can be learned.
    std::atomic<bool> accessibilityBusGone{false};
    // A query still running (an application that does not answer): later questions give up at
    // once instead of queueing behind it.
    std::atomic<bool> busy{false};
    // Per process, the element the latest focus event named, whether it gained the focus or lost
    // it: while the dictation shortcut is held its key grab takes the focus from the field (GTK
    // reports the field unfocused until the release), and the field that lost it last is the one
    // that gets it back, and the paste. Only the worker thread touches it. Kept per process so
    // that a focus event of another application (Vantrel's own window losing the focus to the
    // target, a password dialog closed since) never speaks for the one in front.
    std::map<int, AccessibleRef> lastFocusedIn;
    AtspiEventListener* focusListener = nullptr;

    void remember(AtspiAccessible* source) {
        const int pid = processOf(source);
        if (pid <= 0) return;
        // Processes come and go: the map keeps the latest few.
        if (lastFocusedIn.size() >= kRememberedProcesses && !lastFocusedIn.count(pid))
            lastFocusedIn.erase(lastFocusedIn.begin());
        lastFocusedIn[pid].reset(static_cast<AtspiAccessible*>(g_object_ref(source)));
    }

    // Registering for focus changes is also what makes applications send them at all.
    void listenForFocus() {
        focusListener = atspi_event_listener_new(
            [](AtspiEvent* event, void* data) {
                auto* w = static_cast<Worker*>(data);
                if (event->source) w->remember(event->source);
                g_boxed_free(ATSPI_TYPE_EVENT, event);
            },
            this, nullptr);
        GError* error = nullptr;
        atspi_event_listener_register(focusListener, "object:state-changed:focused", &error);
        dropError(error);
    }

    std::optional<RememberedFocus> remembered(int pid) override {
        const auto it = lastFocusedIn.find(pid);
        if (it == lastFocusedIn.end()) return std::nullopt;
        AtspiAccessible* last = it->second.get();
        RememberedFocus found;
        found.processId = processOf(last);
        found.live = stillShown(last);
        if (!found.live) {
            // Its window is gone: nothing of it can come back.
            lastFocusedIn.erase(it);
            return found;
        }
        found.focused = hasState(last, ATSPI_STATE_FOCUSED);
        found.element = describe(last);
        return found;
    }

    Walk walk(int pid) override { return walkForFocused(pid); }

    // The element a paste into the application goes to, found as resolveFocus finds it: the one
    // focused now, else the one that lost the focus last (the shortcut's grab may hold it still).
    std::optional<std::string> textBeforeCaret(int pid) {
        AccessibleRef last;
        if (const auto it = lastFocusedIn.find(pid); it != lastFocusedIn.end() && stillShown(it->second.get()))
            last.reset(static_cast<AtspiAccessible*>(g_object_ref(it->second.get())));
        if (last && hasState(last.get(), ATSPI_STATE_FOCUSED)) return textBeforeCaretOf(last.get());
        bool onBus = false;
        if (auto focused = focusedElementOf(pid, onBus)) return textBeforeCaretOf(focused.get());
        if (last) return textBeforeCaretOf(last.get());
        return std::nullopt;
    }

    ~Worker() {
        if (loop) {
            // AT-SPI objects are released on the thread that uses them.
            g_main_context_invoke(
                context,
                [](gpointer data) -> gboolean {
                    auto* w = static_cast<Worker*>(data);
                    if (w->focusListener) {
                        atspi_event_listener_deregister(w->focusListener, "object:state-changed:focused", nullptr);
                        g_object_unref(w->focusListener);
                        w->focusListener = nullptr;
                    }
                    w->lastFocusedIn.clear();
                    g_main_loop_quit(w->loop);
                    return G_SOURCE_REMOVE;
                },
                this);
        }
        if (thread.joinable()) thread.join();
        if (loop) g_main_loop_unref(loop);
        if (context) g_main_context_unref(context);
    }

    // Runs the work on the AT-SPI thread, within the timeout.
    template <typename R>
    std::variant<R, FocusQuery::Status> ask(std::function<R()> work,
                                            std::chrono::milliseconds timeout = kQueryTimeout) {
        if (busy.exchange(true)) return FocusQuery::Status::busy;
        auto promise = std::make_shared<std::promise<R>>();
        auto future = promise->get_future();
        struct Call {
            std::function<R()> work;
            std::shared_ptr<std::promise<R>> promise;
            std::atomic<bool>* busy;
        };
        auto* call = new Call{std::move(work), promise, &busy};
        g_main_context_invoke_full(
            context, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                auto* c = static_cast<Call*>(data);
                auto result = c->work();
                *c->busy = false;  // before the answer: the asker may ask again at once
                c->promise->set_value(std::move(result));
                return G_SOURCE_REMOVE;
            },
            call, [](gpointer data) { delete static_cast<Call*>(data); });
        if (future.wait_for(timeout) != std::future_status::ready) return FocusQuery::Status::timedOut;
        return future.get();
    }
};

std::shared_ptr<AtspiAccessibility> AtspiAccessibility::create(std::function<void(const std::string&)> reportWarning) {
    auto worker = std::make_shared<Worker>();
    // Without a session bus AT-SPI aborts the process inside libdbus: no worker, so focused
    // elements are unknown, while the trust check (XTest) still answers.
    if (!sessionBusAvailable()) return std::shared_ptr<AtspiAccessibility>(new AtspiAccessibility(std::move(worker)));
    worker->busAvailable = true;
    worker->context = g_main_context_new();
    worker->loop = g_main_loop_new(worker->context, FALSE);
    // Connecting to the accessibility bus can take a few hundred milliseconds (the bus may have
    // to be launched): the launch does not wait for it. Until it is ready, focused elements are
    // unknown, as they are without AT-SPI.
    worker->thread = std::thread([w = worker.get(), reportWarning = std::move(reportWarning)] {
        g_main_context_push_thread_default(w->context);
        // The address may name a bus that is gone (its daemon ended; the root window's AT_SPI_BUS
        // left there by another session on a shared display) or that never speaks. AT-SPI would
        // hand a missing connection on to libdbus, which aborts the process, and would wait on a
        // silent one forever: the bus is asked first, and AT-SPI then for its connection.
        if (askAccessibilityBus(kBusAnswerBound) == BusAnswer::none || !atspi_get_a11y_bus()) {
            w->accessibilityBusGone = true;
            g_main_context_pop_thread_default(w->context);
            if (reportWarning)
                reportWarning(
                    "The accessibility bus does not answer: focused fields cannot be read, and every field is "
                    "treated as an ordinary one");
            return;
        }
        atspi_set_main_context(w->context);
        const bool ready = atspi_init() >= 0;
        // atspi_init hooks the accessibility bus into the process's default main context whatever
        // it was told, and AT-SPI's event handlers make nested calls that deadlock inside libdbus
        // when they run on a thread that is already dispatching (Qt's loop). Its events belong to
        // this thread; the application also keeps Qt off the GLib default context (QT_NO_GLIB).
        if (DBusConnection* bus = atspi_get_a11y_bus()) atspi_dbus_connection_setup_with_g_main(bus, w->context);
        // A hung application must not hold the paste up: one call may take half a second at most
        // (the longer allowance is for applications that are still starting).
        atspi_set_timeout(500, 3000);
        if (ready) w->listenForFocus();
        w->ready = ready;
        g_main_loop_run(w->loop);
        g_main_context_pop_thread_default(w->context);
    });
    return std::shared_ptr<AtspiAccessibility>(new AtspiAccessibility(std::move(worker)));
}

AtspiAccessibility::~AtspiAccessibility() = default;

bool AtspiAccessibility::hasFocusedElementQueries() const {
    return worker_->busAvailable && !worker_->accessibilityBusGone;
}

bool AtspiAccessibility::isProcessTrusted() {
    if (displayUsable_) return true;
    Display* d = XErrorTrap::open();
    if (!d) return false;
    int eventBase, errorBase, major, minor;
    displayUsable_ = XTestQueryExtension(d, &eventBase, &errorBase, &major, &minor);
    XErrorTrap::forget(d);
    XCloseDisplay(d);
    return displayUsable_;
}

FocusQuery AtspiAccessibility::queryFocusedElement(int processId) {
    // Without a session bus or an accessibility bus nothing can ever be read: that is the answer,
    // as on a desktop without accessibility.
    if (!hasFocusedElementQueries()) return {};
    const int pid = processId != 0 ? processId : activePid();
    // A window that names no process (Tk, plain X) is an application that publishes nothing, even
    // while AT-SPI is still starting (resolveFocus). Vantrel's own windows are never searched
    // from inside it: Qt's accessibility bridge answers on the main thread, which may be the very
    // thread waiting for this answer.
    if (pid <= 0 || pid == static_cast<int>(::getpid())) return {};
    if (!worker_->ready) return {FocusQuery::Status::notReady, std::nullopt};
    auto answer = worker_->ask<FocusQuery>([w = worker_.get(), pid] { return resolveFocus(pid, *w); });
    if (auto* status = std::get_if<FocusQuery::Status>(&answer)) return {*status, std::nullopt};
    return std::get<FocusQuery>(answer);
}

std::optional<std::string> AtspiAccessibility::textBeforeCaret(int processId) {
    if (!hasFocusedElementQueries() || !worker_->ready) return std::nullopt;
    const int pid = processId != 0 ? processId : activePid();
    // As for the focused element: an application that names no process publishes nothing, and
    // Vantrel's own windows are not asked from inside it.
    if (pid <= 0 || pid == static_cast<int>(::getpid())) return std::nullopt;
    auto answer = worker_->ask<std::optional<std::string>>([w = worker_.get(), pid] { return w->textBeforeCaret(pid); },
                                                           kCaretTimeout);
    if (std::holds_alternative<FocusQuery::Status>(answer)) return std::nullopt;
    return std::get<std::optional<std::string>>(std::move(answer));
}

bool AtspiAccessibility::hasAccessibilityService() {
    if (!worker_->busAvailable) return false;
    // A question the bus left unanswered keeps the last answer: the row must not come and go with
    // a loaded machine's late replies.
    if (const auto present = accessibilityBusPresent()) serviceSeen_ = *present;
    return serviceSeen_;
}

std::optional<bool> AtspiAccessibility::assistiveTechnologiesEnabled() {
    if (!worker_->busAvailable) return std::nullopt;
    // As with the service: a late answer keeps the last one, so the row does not say "Off" and
    // back with a loaded machine.
    if (const auto on = accessibilitySwitch()) switchSeen_ = *on ? 1 : 0;
    const int seen = switchSeen_;
    return seen < 0 ? std::nullopt : std::optional<bool>(seen == 1);
}

bool AtspiAccessibility::enableAssistiveTechnologies() { return worker_->busAvailable && turnOnAccessibilitySwitch(); }

}  // namespace vantrel::platform::desktop

#pragma pop_macro("Status")
