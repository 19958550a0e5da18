#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::platform {

// Vantrel's own application identifier; the workspace reports Vantrel's windows under it.
inline constexpr std::string_view kVantrelBundleIdentifier = "com.vantrel.Vantrel";

// An application with a window on screen. Identifiers are the Mac bundle identifiers of the same
// applications where one is known (so per-application settings mean the same everywhere), else
// the platform's own id of the application.
// The keys an application takes for a paste. Terminal emulators leave Ctrl+V to the program
// running in them; the xterm family has no clipboard chord at all and pastes the PRIMARY
// selection with Shift+Insert. An application showing Konsole's terminal in a panel of its window
// (Kate's, Dolphin's) binds Shift+Insert to its own paste as the panel does, and the two together
// open a dialog asking which: Ctrl+Shift+V pastes in the panel and does nothing in the rest of
// the window, where Ctrl+V pastes.
enum class PasteKeys { controlV, controlShiftV, shiftInsert, controlShiftVInPanel };

struct RunningApplication {
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> localizedName;
    int processIdentifier = 0;
    // A terminal emulator, or a window that may hold one (it runs a terminal session: an editor's
    // terminal pane looks the same): Ctrl+V and Ctrl+C may belong to the program running there, so
    // it pastes with other keys and is never sent a copy chord.
    bool isTerminal = false;
    PasteKeys pasteKeys = PasteKeys::controlV;
    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

// The keys that paste into the application. A terminal of no known family takes Shift+Insert,
// which pastes in the text fields of every toolkit and in every terminal family alike (from
// PRIMARY in some: the paste puts the text there too).
inline PasteKeys pasteKeysFor(const RunningApplication& application) {
    if (application.isTerminal && application.pasteKeys == PasteKeys::controlV) return PasteKeys::shiftInsert;
    return application.pasteKeys;
}

// One top-level window of the desktop (an X11 window id); stable for the window's life.
using WindowId = std::uint64_t;

// A window's outer area in desktop coordinates (origin at the top left, y down).
struct WindowFrame {
    double x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const WindowFrame&, const WindowFrame&) = default;
};

class WorkspaceActivationObserver {
public:
    virtual ~WorkspaceActivationObserver() = default;  // stops the observation
};

class Workspace {
public:
    virtual ~Workspace() = default;
    // The application whose window is active, if any (it may be Vantrel itself).
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    // Calls the handler on the main queue each time another application becomes frontmost, for as
    // long as the returned object lives.
    virtual std::unique_ptr<WorkspaceActivationObserver> observeActivations(
        std::function<void(const RunningApplication&)> handler) = 0;
    // Brings the application's window to the front; false when it has no window any more.
    virtual bool activate(const RunningApplication& application) = 0;

    // An application may have several windows; these name the very one. The window that has the
    // keyboard now, if the desktop says (it may be one of Vantrel's).
    virtual std::optional<WindowId> activeWindow() = 0;
    // Asks for that window to get the keyboard. The request is only sent: the window is active
    // once activeWindow() names it. False when the window no longer exists.
    virtual bool activateWindow(WindowId window) = 0;
    // Where the window is on the desktop; nothing when it no longer exists.
    virtual std::optional<WindowFrame> windowFrame(WindowId window) = 0;
    // Asks the window's application to answer once it has handled what reached the window before
    // the question (keys posted through KeyEvents, which has handed them over when it returns):
    // the window manager's question whether an application still runs, answered from its event
    // loop. Returns at once; windowAnswer() tells. A new question replaces the window's earlier one.
    virtual void askWindowToAnswer(WindowId /*window*/) {}
    enum class WindowAnswer {
        none,      // not asked, or the window does not take the question or is gone: nothing will tell
        awaited,   // asked, and not answered yet
        answered,  // the latest question was answered
    };
    virtual WindowAnswer windowAnswer(WindowId /*window*/) { return WindowAnswer::none; }
    // What the program behind a window asked to answer is doing now, from what it has done over
    // the last second or so: a window can answer from an event loop run inside a key handler (a
    // progress display, a nested loop) that is still to do what the keys asked, so an answer
    // alone does not say the program is done with them. `atWork` while it keeps waking (or
    // computes) as such a loop does; `atRest` once it has waited for its input a while, as an
    // idle program does between events; `unknown` where its process cannot be watched, or not for
    // long enough yet.
    enum class ProgramActivity { unknown, atWork, atRest };
    virtual ProgramActivity programActivity(WindowId /*window*/) { return ProgramActivity::unknown; }
    // Whether two windows were made by one client of the display (one connection of one program):
    // it handles what reaches either in one order, and asks for the clipboard as one.
    virtual bool sameClient(WindowId a, WindowId b) { return a == b; }

    // A count of what may have moved a text cursor: the user pressing a key (a modifier alone
    // aside) or a mouse button, or a window other than Vantrel's becoming active. Keys Vantrel sends
    // itself, presses its shortcuts take and keys typed into its own windows are not counted. Two
    // equal readings mean nothing of the kind happened between them. Nothing when the desktop does
    // not tell: then any cursor may have moved.
    virtual std::optional<std::uint64_t> userInputSerial() { return std::nullopt; }
};

}  // namespace vantrel::platform
