#include "platform/linux/desktop/XClient.h"

// The connection's resource mask is kept where Xlib's extensions read it, not in Xlib.h.
#include <X11/Xlibint.h>

namespace vantrel::platform::desktop {

bool sameClient(Display* display, XID a, XID b) {
    if (a == None || b == None) return false;
    const XID clientBits = ~display->resource_mask;
    return (a & clientBits) == (b & clientBits);
}

}  // namespace vantrel::platform::desktop
