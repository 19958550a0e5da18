#pragma once

#include "platform/Workspace.h"

#include <X11/Xlib.h>

#include <memory>

namespace vantrel::platform::desktop {

class XConnection;

// Asks a window the window manager's question whether its application still runs (_NET_WM_PING)
// and hears the answers, on a connection of its own. An application answers from its event loop
// once it has read what reached the window before the question, so an answer to a question asked
// after keys were posted says that the keys have reached the application too. Asking never waits
// on the display: the question goes out from the connection's thread.
class X11WindowAnswers {
public:
    // Nothing when the display cannot be opened.
    static std::unique_ptr<X11WindowAnswers> open();
    ~X11WindowAnswers();

    void ask(Window window);
    // A window whose WM_PROTOCOLS do not name the question (Tk's, xterm's) is not asked; its
    // process, where the server names it, tells instead (see ProcessProgress): while events sent
    // to it wait unread in its connection, or it is stopped or at work, it has not read the keys
    // (awaited); with its connection read, events sent to its window since read at once, and its
    // main thread at rest, it has (answered); ended
    // meanwhile, it never read them (awaited: its window's absence tells the rest). A process whose
    // connection cannot be seen (another user's) tells nothing: none.
    Workspace::WindowAnswer answer(Window window);
    // What the process behind the window asked last is doing, from each call's look at its main
    // thread (see MainThreadActivity): called every poll while it matters, so that a look covers
    // the last second. Unknown where the server names no process for the window.
    Workspace::ProgramActivity activity(Window window);

private:
    struct State;
    X11WindowAnswers(std::unique_ptr<XConnection> connection, std::shared_ptr<State> state);

    std::unique_ptr<XConnection> connection_;
    std::shared_ptr<State> state_;
};

}  // namespace vantrel::platform::desktop
