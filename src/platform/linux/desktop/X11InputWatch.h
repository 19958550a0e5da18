#pragma once

#include "platform/linux/desktop/UserInputTally.h"

#include <memory>

namespace vantrel::platform::desktop {

class XConnection;

// Feeds a UserInputTally with what the X server reports, on a connection of its own: XInput 2's
// raw events, which tell every key and button press whatever window gets it (and whatever grab
// takes it), and the window manager's active window.
class X11InputWatch {
public:
    // Nothing when the display cannot be opened or has no XInput 2: then nobody knows what the
    // user pressed.
    static std::unique_ptr<X11InputWatch> start(std::shared_ptr<UserInputTally> tally);
    ~X11InputWatch();

private:
    explicit X11InputWatch(std::unique_ptr<XConnection> connection);
    std::unique_ptr<XConnection> connection_;
};

}  // namespace vantrel::platform::desktop
