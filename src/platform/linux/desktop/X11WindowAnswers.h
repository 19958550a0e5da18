#pragma once

#include <X11/Xlib.h>

#include <map>
#include <memory>
#include <mutex>

namespace vantrel::platform::desktop {

class XConnection;

// Asks a window the window manager's question whether its application still runs (_NET_WM_PING)
// and hears the answers, on a connection of its own. An application answers from its event loop
// once it has read what reached the window before the question, so an answer sent after keys
// were posted says that the keys have reached the application too.
class X11WindowAnswers {
public:
    // Nothing when the display cannot be opened.
    static std::unique_ptr<X11WindowAnswers> open();
    ~X11WindowAnswers();

    // False when the window does not take the question (its WM_PROTOCOLS do not name it) or is gone.
    bool ask(Window window);
    // Whether the window has answered the latest question asked of it.
    bool answered(Window window);

private:
    struct State;
    explicit X11WindowAnswers(std::unique_ptr<XConnection> connection, std::shared_ptr<State> state);

    std::unique_ptr<XConnection> connection_;
    std::shared_ptr<State> state_;
};

}  // namespace vantrel::platform::desktop
