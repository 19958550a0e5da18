#include "platform/linux/desktop/AtspiAccessibility.h"

#include "platform/linux/desktop/AccessibilitySwitch.h"
#include "platform/linux/desktop/AtspiThread.h"
#include "platform/linux/desktop/FocusResolution.h"
#include "platform/linux/desktop/SessionBus.h"

#include "platform/linux/desktop/XErrorTrap.h"
#include "platform/linux/desktop/XWindowInfo.h"

#include <X11/extensions/XTest.h>
#include <atspi/atspi.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <variant>

#include <unistd.h>

// Xlib's `Status` macro would rename the focus query's status type; it is back at the end of the
// file for whatever is compiled with it.
#pragma push_macro("Status")
#undef Status

namespace vantrel::platform::desktop {
namespace {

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

// Visits the windows of the application with that process id, the active one first (a toolkit
// that marks none gets all its windows visited), until `visit` says it found what it looked for.
// False when the application is not on the bus at all.
bool visitWindowsOf(int pid, const std::function<bool(AtspiAccessible* window)>& visit) {
    AccessibleRef desktop(atspi_get_desktop(0));
    if (!desktop) return false;
    bool onBus = false;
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
        for (bool activeOnly : {true, false}) {
            for (int w = 0; w < windows; ++w) {
                AccessibleRef window = child(app.get(), w);
                if (!window || hasState(window.get(), ATSPI_STATE_ACTIVE) != activeOnly) continue;
                if (visit(window.get())) return true;
            }
        }
    }
    return onBus;
}

// Walks the windows of the application with that process id for the focused element; `onBus`
// tells whether the application was found there at all.
AccessibleRef focusedElementOf(int pid, bool& onBus) {
    Walk walk{0, std::chrono::steady_clock::now() + kWalkBudget};
    AccessibleRef focused;
    onBus = visitWindowsOf(pid, [&](AtspiAccessible* window) {
        // A widget shown as a window of its own (a lone line edit) is its own focus.
        if (hasState(window, ATSPI_STATE_FOCUSED))
            focused.reset(static_cast<AtspiAccessible*>(g_object_ref(window)));
        else
            focused = findFocused(window, walk);
        return focused != nullptr;
    });
    return focused;
}

// What a focused element tells of a window with a terminal beside fields that take text: the
// terminal has the keyboard (true), such a field has it (false), or neither.
std::optional<bool> terminalOrField(AtspiAccessible* object, AtspiStateSet* states) {
    GError* error = nullptr;
    const AtspiRole role = atspi_accessible_get_role(object, &error);
    const bool answered = error == nullptr;
    dropError(error);
    if (!answered) return std::nullopt;
    if (role == ATSPI_ROLE_TERMINAL) return true;
    if ((role == ATSPI_ROLE_TEXT || role == ATSPI_ROLE_ENTRY) && atspi_state_set_contains(states, ATSPI_STATE_EDITABLE))
        return false;
    return std::nullopt;
}

// Every focused element on screen, whatever its parent: Qt 5 calls the containers whose focus
// proxy has the focus focused too, and the current tab or list cell, so the first one found is not
// the one with the keyboard. Only a terminal or a field that takes text has it, and only one.
std::optional<bool> terminalFocusedUnder(AtspiAccessible* node, Walk& walk, int depth = 0) {
    std::optional<bool> found;
    if (++walk.visited > kMaxVisitedNodes || std::chrono::steady_clock::now() > walk.deadline || depth > 64)
        return found;
    const int n = childCount(node);
    for (int i = 0; i < n && found != true; ++i) {
        AccessibleRef c = child(node, i);
        if (!c) continue;
        StateSetRef set(atspi_accessible_get_state_set(c.get()));
        if (!set || !atspi_state_set_contains(set.get(), ATSPI_STATE_SHOWING)) continue;
        if (atspi_state_set_contains(set.get(), ATSPI_STATE_FOCUSED))
            if (const auto part = terminalOrField(c.get(), set.get())) found = part;
        if (found != true)
            if (const auto below = terminalFocusedUnder(c.get(), walk, depth + 1)) found = below;
    }
    return found;
}

// Which part of the application's active window has the keyboard, as its tree says.
std::optional<bool> terminalFocusedIn(int pid) {
    Walk walk{0, std::chrono::steady_clock::now() + kWalkBudget};
    std::optional<bool> terminal;
    visitWindowsOf(pid, [&](AtspiAccessible* window) {
        terminal = terminalFocusedUnder(window, walk);
        return terminal.has_value();
    });
    return terminal;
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

// Per process, the element the latest focus event named, whether it gained the focus or lost it:
// while the dictation shortcut is held its key grab takes the focus from the field (GTK reports
// the field unfocused until the release), and the field that lost it last is the one that gets it
// back, and the paste. Only AT-SPI's thread touches it. Kept per process so that a focus event of
// another application (Vantrel's own window losing the focus to the target, a password dialog
// closed since) never speaks for the one in front.
struct AtspiAccessibility::FocusWatch : FocusEvidence {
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
    void listen() {
        focusListener = atspi_event_listener_new(
            [](AtspiEvent* event, void* data) {
                auto* watch = static_cast<FocusWatch*>(data);
                if (event->source) watch->remember(event->source);
                g_boxed_free(ATSPI_TYPE_EVENT, event);
            },
            this, nullptr);
        GError* error = nullptr;
        atspi_event_listener_register(focusListener, "object:state-changed:focused", &error);
        dropError(error);
    }

    void stop() {
        if (focusListener) {
            atspi_event_listener_deregister(focusListener, "object:state-changed:focused", nullptr);
            g_object_unref(focusListener);
            focusListener = nullptr;
        }
        lastFocusedIn.clear();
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

    // Asked once the paste is due, when the shortcut's grab has given the window its focus back:
    // the element the latest focus event named has it again, unless it was one Qt 5 names as the
    // window loses and regains the keyboard (a list's current cell), and the tree then tells.
    std::optional<bool> terminalHasFocus(int pid) {
        if (const auto it = lastFocusedIn.find(pid); it != lastFocusedIn.end() && stillShown(it->second.get())) {
            StateSetRef states(atspi_accessible_get_state_set(it->second.get()));
            if (states && atspi_state_set_contains(states.get(), ATSPI_STATE_FOCUSED))
                if (const auto part = terminalOrField(it->second.get(), states.get())) return part;
        }
        return terminalFocusedIn(pid);
    }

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
};

AtspiAccessibility::AtspiAccessibility() = default;

std::shared_ptr<AtspiAccessibility> AtspiAccessibility::create(std::function<void(const std::string&)> reportWarning) {
    std::shared_ptr<AtspiAccessibility> accessibility(new AtspiAccessibility);
    // Without a session bus AT-SPI aborts the process inside libdbus: no thread, so focused
    // elements are unknown, while the trust check (XTest) still answers.
    if (!sessionBusAvailable()) return accessibility;
    accessibility->busAvailable_ = true;
    auto watch = std::make_shared<FocusWatch>();
    accessibility->focus_ = watch;
    accessibility->thread_ = std::make_unique<AtspiThread>([watch] { watch->listen(); }, [watch] { watch->stop(); },
                                                           std::move(reportWarning));
    return accessibility;
}

AtspiAccessibility::~AtspiAccessibility() = default;

bool AtspiAccessibility::hasFocusedElementQueries() const { return thread_ && !thread_->busGone(); }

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
    const auto answer = thread_->call<FocusQuery>([watch = focus_, pid] { return resolveFocus(pid, *watch); });
    if (const auto* query = std::get_if<FocusQuery>(&answer)) return *query;
    switch (std::get<AtspiThread::Unanswered>(answer)) {
        case AtspiThread::Unanswered::noBus: return {};
        case AtspiThread::Unanswered::notReady: return {FocusQuery::Status::notReady, std::nullopt};
        case AtspiThread::Unanswered::busy: return {FocusQuery::Status::busy, std::nullopt};
        case AtspiThread::Unanswered::timedOut: break;
    }
    return {FocusQuery::Status::timedOut, std::nullopt};
}

std::optional<std::string> AtspiAccessibility::textBeforeCaret(int processId) {
    if (!hasFocusedElementQueries()) return std::nullopt;
    const int pid = processId != 0 ? processId : activePid();
    // As for the focused element: an application that names no process publishes nothing, and
    // Vantrel's own windows are not asked from inside it.
    if (pid <= 0 || pid == static_cast<int>(::getpid())) return std::nullopt;
    auto answer = thread_->call<std::optional<std::string>>(
        [watch = focus_, pid] { return watch->textBeforeCaret(pid); }, kCaretTimeout);
    if (auto* text = std::get_if<std::optional<std::string>>(&answer)) return std::move(*text);
    return std::nullopt;
}

TerminalFocus AtspiAccessibility::terminalHasFocus(int processId) {
    if (!hasFocusedElementQueries() || processId <= 0 || processId == static_cast<int>(::getpid())) return {};
    auto answer = thread_->call<std::optional<bool>>(
        [watch = focus_, processId] { return watch->terminalHasFocus(processId); }, kCaretTimeout);
    if (const auto* focused = std::get_if<std::optional<bool>>(&answer)) return {*focused};
    const auto why = std::get<AtspiThread::Unanswered>(answer);
    return {std::nullopt, why == AtspiThread::Unanswered::timedOut || why == AtspiThread::Unanswered::busy};
}

bool AtspiAccessibility::hasAccessibilityService() {
    if (!busAvailable_) return false;
    // A question the bus left unanswered keeps the last answer: the row must not come and go with
    // a loaded machine's late replies.
    if (const auto present = accessibilityBusPresent()) serviceSeen_ = *present;
    return serviceSeen_;
}

std::optional<bool> AtspiAccessibility::assistiveTechnologiesEnabled() {
    if (!busAvailable_) return std::nullopt;
    // As with the service: a late answer keeps the last one, so the row does not say "Off" and
    // back with a loaded machine.
    if (const auto on = accessibilitySwitch()) switchSeen_ = *on ? 1 : 0;
    const int seen = switchSeen_;
    return seen < 0 ? std::nullopt : std::optional<bool>(seen == 1);
}

bool AtspiAccessibility::enableAssistiveTechnologies() { return busAvailable_ && turnOnAccessibilitySwitch(); }

}  // namespace vantrel::platform::desktop

#pragma pop_macro("Status")
