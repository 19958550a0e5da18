#pragma once

// Reading and pressing the running application's widgets through the accessibility bus, as a
// screen-reader user does. Call atspi_init() once (SetUpTestSuite) and start the application with
// QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 in the environment.

#include "DesktopSession.h"

#include <atspi/atspi.h>

#include <cctype>
#include <cstdlib>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vantrel::desktop::accessible {

// A box on the screen, in pixels.
struct Extents {
    int x = 0, y = 0, width = 0, height = 0;
    bool inside(const Extents& o) const {
        return x >= o.x && y >= o.y && x + width <= o.x + o.width && y + height <= o.y + o.height;
    }
};

// One accessible object, released with its last reference.
struct Node {
    AtspiAccessible* object = nullptr;
    explicit Node(AtspiAccessible* o = nullptr) : object(o) {}
    Node(const Node& other) : object(other.object) {
        if (object) g_object_ref(object);
    }
    Node& operator=(Node other) {
        std::swap(object, other.object);
        return *this;
    }
    ~Node() {
        if (object) g_object_unref(object);
    }
    explicit operator bool() const { return object != nullptr; }

    int childCount() const { return object ? atspi_accessible_get_child_count(object, nullptr) : 0; }
    Node child(int i) const { return Node(atspi_accessible_get_child_at_index(object, i, nullptr)); }
    AtspiRole role() const { return atspi_accessible_get_role(object, nullptr); }
    std::string name() const {
        gchar* n = atspi_accessible_get_name(object, nullptr);
        std::string out = n ? n : "";
        g_free(n);
        return out;
    }
    bool has(AtspiStateType state) const {
        AtspiStateSet* set = atspi_accessible_get_state_set(object);
        const bool yes = set && atspi_state_set_contains(set, state);
        if (set) g_object_unref(set);
        return yes;
    }
    Extents extents() const {
        Extents e;
        if (AtspiComponent* c = atspi_accessible_get_component_iface(object)) {
            if (AtspiRect* r = atspi_component_get_extents(c, ATSPI_COORD_TYPE_SCREEN, nullptr)) {
                e = {r->x, r->y, r->width, r->height};
                g_free(r);
            }
            g_object_unref(c);
        }
        return e;
    }
    // Runs the first action (a button's press).
    bool press() const {
        AtspiAction* action = atspi_accessible_get_action_iface(object);
        if (!action) return false;
        const bool done = atspi_action_do_action(action, 0, nullptr);
        g_object_unref(action);
        return done;
    }
};

// The application of that name (in lower case) on the private session's bus, once it has a window.
inline Node applicationNamed(const std::string& wanted) {
    Node desktop(atspi_get_desktop(0));
    for (int i = 0; i < desktop.childCount(); ++i) {
        Node app = desktop.child(i);
        if (!app) continue;
        std::string name = app.name();
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == wanted && app.childCount() > 0) return app;
    }
    return Node();
}

// The one Vantrel on the private session's bus (the desktop tests never run two at a time).
inline Node vantrelApplication() { return applicationNamed("vantrel"); }

inline void collect(const Node& node, const std::function<bool(const Node&)>& wanted, std::vector<Node>& out,
                    int depth = 0) {
    if (!node || depth > 40) return;
    if (wanted(node)) out.push_back(node);
    for (int i = 0; i < node.childCount(); ++i) collect(node.child(i), wanted, out, depth + 1);
}

inline bool waitFor(const std::function<bool()>& done, Seconds timeout = Seconds{30}) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

// The first shown object with this role and name (any role when `role` is invalid).
inline Node find(const Node& app, const std::string& name, AtspiRole role = ATSPI_ROLE_INVALID) {
    std::vector<Node> found;
    collect(app, [&](const Node& n) {
        return (role == ATSPI_ROLE_INVALID || n.role() == role) && n.name() == name && n.has(ATSPI_STATE_SHOWING);
    }, found);
    return found.empty() ? Node() : found.front();
}

// Whether any shown object (a label, a row) carries this text as its name.
inline bool showsText(const Node& app, const std::string& text) { return bool(find(app, text)); }

// Waits for a shown object with this name (and role) that has an action, and runs its first
// action (a button's press, a list item's selection).
inline bool activate(const Node& app, const std::string& name, AtspiRole role = ATSPI_ROLE_INVALID) {
    bool done = false;
    waitFor([&] {
        std::vector<Node> found;
        collect(app, [&](const Node& n) {
            return (role == ATSPI_ROLE_INVALID || n.role() == role) && n.name() == name && n.has(ATSPI_STATE_SHOWING);
        }, found);
        for (const auto& target : found) {
            AtspiAction* action = atspi_accessible_get_action_iface(target.object);
            if (!action) continue;
            const bool any = atspi_action_get_n_actions(action, nullptr) > 0;
            done = any && atspi_action_do_action(action, 0, nullptr);
            g_object_unref(action);
            if (done) return true;
        }
        return false;
    }, Seconds{15});
    return done;
}

// Selects the item named `name` in a shown list that holds one (a sidebar's section), through the
// list's selection interface, as a screen reader does.
inline bool select(const Node& app, const std::string& name) {
    bool done = false;
    waitFor([&] {
        std::vector<Node> lists;
        collect(app, [](const Node& n) { return n.role() == ATSPI_ROLE_LIST && n.has(ATSPI_STATE_SHOWING); }, lists);
        for (const auto& list : lists) {
            for (int i = 0; i < list.childCount(); ++i) {
                if (list.child(i).name() != name) continue;
                AtspiSelection* selection = atspi_accessible_get_selection_iface(list.object);
                if (!selection) continue;
                done = atspi_selection_select_child(selection, i, nullptr);
                g_object_unref(selection);
                if (done) return true;
            }
        }
        return false;
    }, Seconds{15});
    return done;
}

// Clicks the middle of the shown object named `name` with the pointer (xdotool), as a user does:
// for widgets whose accessible action does nothing useful (a sidebar's list item).
inline bool click(const Node& app, const std::string& name) {
    Node target;
    if (!waitFor([&] { return bool(target = find(app, name)); }, Seconds{15})) return false;
    AtspiComponent* component = atspi_accessible_get_component_iface(target.object);
    if (!component) return false;
    AtspiRect* box = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr);
    g_object_unref(component);
    if (!box) return false;
    const int x = box->x + box->width / 2, y = box->y + box->height / 2;
    g_free(box);
    const std::string command = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1";
    return std::system(command.c_str()) == 0;
}

// The whole text of the first shown object whose name holds `part` (an alert's message), as it
// reads: without the word joiners an alert puts into paths to keep them from breaking. Empty
// when none is shown.
inline std::string shownTextWith(const Node& app, const std::string& part) {
    static const std::string joiner = "\u2060";
    auto plain = [](std::string text) {
        for (auto at = text.find(joiner); at != std::string::npos; at = text.find(joiner, at))
            text.erase(at, joiner.size());
        return text;
    };
    std::vector<Node> found;
    collect(
        app,
        [&](const Node& n) { return n.has(ATSPI_STATE_SHOWING) && plain(n.name()).find(part) != std::string::npos; },
        found);
    return found.empty() ? std::string() : plain(found.front().name());
}

// Every shown name under `node`, one per line, for a failure message.
inline std::string dump(const Node& node) {
    std::vector<Node> all;
    collect(node, [](const Node& n) { return n.has(ATSPI_STATE_SHOWING) && !n.name().empty(); }, all);
    std::string out;
    for (const auto& n : all) {
        gchar* role = atspi_role_get_name(n.role());
        out += std::string(role ? role : "?") + ": " + n.name() + "\n";
        g_free(role);
    }
    return out;
}

}  // namespace vantrel::desktop::accessible
