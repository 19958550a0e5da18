// Which focus the answer about the window in front may rest on: never a focus event of another
// process, nor one of a window closed since, and nothing at all for an application that cannot be
// found on the accessibility bus.
#include "platform/linux/desktop/FocusResolution.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace vantrel::platform;
using namespace vantrel::platform::desktop;

namespace {

constexpr int kZenity = 4100;  // a GTK password dialog
constexpr int kEditor = 4200;  // a GTK editor, on the bus
constexpr int kXterm = 4300;   // not on the bus

FocusedElement element(AccessibilityRole role, const char* name) {
    FocusedElement e;
    e.role = role;
    e.roleName = name;
    e.editable = true;
    return e;
}
const FocusedElement kPassword = element(AccessibilityRole::passwordField, "password text");
const FocusedElement kEntry = element(AccessibilityRole::textField, "entry");

struct FakeBus : FocusEvidence {
    std::map<int, RememberedFocus> events;  // the latest focus event per process
    std::map<int, Walk> trees;              // what walking each application's windows finds
    std::vector<int> asked;                 // every process asked about, in order
    std::optional<RememberedFocus> remembered(int pid) override {
        asked.push_back(pid);
        const auto it = events.find(pid);
        if (it == events.end()) return std::nullopt;
        return it->second;
    }
    Walk walk(int pid) override {
        asked.push_back(pid);
        const auto it = trees.find(pid);
        return it == trees.end() ? Walk{} : it->second;
    }
};

std::string describe(const FocusQuery& q) {
    if (q.status == FocusQuery::Status::unfocused) return "unfocused";
    if (q.status != FocusQuery::Status::answered) return "no answer";
    return q.element ? q.element->roleName : "nothing";
}

}  // namespace

TEST(FocusResolution, OnlyTheFrontApplicationsLiveFocusDecides) {
    // The password dialog's field, as AT-SPI still hands it back once the dialog has closed.
    const RememberedFocus closedPassword{kZenity, false, false, kPassword};
    const RememberedFocus heldPassword{kZenity, true, false, kPassword};  // the shortcut's grab took the focus
    const RememberedFocus focusedPassword{kZenity, true, true, kPassword};
    struct Case {
        const char* name;
        int front;
        std::map<int, RememberedFocus> events;
        std::map<int, FocusEvidence::Walk> trees;
        std::string answer;
    } cases[] = {
        {"a Tk entry names no process: the closed dialog's password says nothing about it",
         0,
         {{kZenity, heldPassword}},
         {{kZenity, {kPassword, true}}},
         "nothing"},
        {"an xterm after the password dialog", kXterm, {{kZenity, closedPassword}}, {}, "nothing"},
        {"an event of another process filed under the front one (a process id used again)",
         kXterm,
         {{kXterm, heldPassword}},
         {},
         "nothing"},
        {"the same application's password dialog closed, its editor focused",
         kZenity,
         {{kZenity, closedPassword}},
         {{kZenity, {kEntry, true}}},
         "entry"},
        {"the same application's password dialog closed, nothing focused under the grab",
         kZenity,
         {{kZenity, closedPassword}},
         {{kZenity, {std::nullopt, true}}},
         "unfocused"},
        {"a password field whose focus the shortcut's grab holds",
         kZenity,
         {{kZenity, heldPassword}},
         {{kZenity, {std::nullopt, true}}},
         "password text"},
        {"a focused password field", kZenity, {{kZenity, focusedPassword}}, {}, "password text"},
        {"an application on the bus that names no focused element",
         kEditor,
         {},
         {{kEditor, {std::nullopt, true}}},
         "unfocused"},
        {"an application that is not on the bus", kXterm, {}, {}, "nothing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBus bus;
        bus.events = c.events;
        bus.trees = c.trees;
        EXPECT_EQ(describe(resolveFocus(c.front, bus)), c.answer);
        for (int pid : bus.asked) EXPECT_EQ(pid, c.front) << "only the application in front is asked about";
    }
}
