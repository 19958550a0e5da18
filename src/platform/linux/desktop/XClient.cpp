#include "platform/linux/desktop/XClient.h"

// The connection's resource mask is kept where Xlib's extensions read it, not in Xlib.h.
#include <X11/Xlibint.h>

namespace vantrel::platform::desktop {

XID clientBits(Display* display) { return ~display->resource_mask; }

bool sameClient(Display* display, XID a, XID b) {
    if (a == None || b == None) return false;
    return (a & clientBits(display)) == (b & clientBits(display));
}

}  // namespace vantrel::platform::desktop
