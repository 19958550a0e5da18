#pragma once

#include "platform/KeyEvents.h"

#include <X11/Xlib.h>

#include <memory>
#include <mutex>

namespace vantrel::platform::desktop {

// Synthetic chords through the XTest extension, as if typed on the keyboard; the focused window
// receives them. "command" is sent as Control, the shortcut modifier of X11 applications.
class XTestKeyEvents final : public KeyEvents {
public:
    // Nothing when the display cannot be opened or has no XTest.
    static std::shared_ptr<XTestKeyEvents> create();
    ~XTestKeyEvents() override;

    bool postKeyPress(std::uint16_t keyCode, std::uint64_t modifiers) override;
    std::uint64_t heldModifiers() override;
    bool anyKeyDown() override;

private:
    explicit XTestKeyEvents(Display* display) : display_(display) {}
    std::mutex mutex_;
    Display* display_;
};

}  // namespace vantrel::platform::desktop
