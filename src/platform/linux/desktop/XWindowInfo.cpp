/*
 * Gathers what an X11 window tells about its application from the properties set on it. active()
 * takes the window's id from a property of the root window and passes it to read(), which fills
 * the record from the class hint and two further properties. A property that is absent or has
 * another format leaves its field at the default. active() ends its own error trap before read()
 * begins one, so the two do not nest.
 */
#include "platform/linux/desktop/XWindowInfo.h"

#include "platform/linux/desktop/XErrorTrap.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace vantrel::platform::desktop {
namespace {

std::optional<unsigned long> cardinalProperty(Display* d, Window w, const char* name, Atom type) {
    Atom actual;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(d, name, False);
    std::optional<unsigned long> out;
    // Success alone proves little: the call also succeeds for an absent property or one of another
    // type, then with no items. Xlib hands out format 32 items as unsigned long, 8 bytes each on
    // 64-bit Linux, hence the cast.
    if (XGetWindowProperty(d, w, property, 0, 1, False, type, &actual, &format, &items, &after, &data) == Success &&
        data && items == 1 && format == 32)
        out = *reinterpret_cast<unsigned long*>(data);
    if (data) XFree(data);
    return out;
}

std::string stringProperty(Display* d, Window w, const char* name) {
    Atom actual;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    std::string out;
    // The length counts 32-bit units, so at most 4096 bytes are read and a longer value is cut
    // there.
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1024, False, AnyPropertyType, &actual, &format,
                           &items, &after, &data) == Success &&
        data && format == 8)
        out.assign(reinterpret_cast<char*>(data), items);
    if (data) XFree(data);
    return out;
}

}  // namespace

XWindowInfo XWindowInfo::read(Display* d, Window w) {
    XWindowInfo info;
    info.window = w;
    // The window may go away while it is read: its properties then read as absent.
    XErrorTrap::begin(d);
    XClassHint hint{};
    if (XGetClassHint(d, w, &hint)) {
        if (hint.res_name) info.instanceName = hint.res_name;
        if (hint.res_class) info.className = hint.res_class;
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
    }
    info.applicationId = stringProperty(d, w, "_GTK_APPLICATION_ID");
    if (auto pid = cardinalProperty(d, w, "_NET_WM_PID", XA_CARDINAL)) info.pid = static_cast<int>(*pid);
    XErrorTrap::end(d);
    return info;
}

std::optional<XWindowInfo> XWindowInfo::active(Display* d) {
    XErrorTrap::begin(d);
    const auto window = cardinalProperty(d, DefaultRootWindow(d), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    XErrorTrap::end(d);
    // A root property holding None means that no window is active, which is treated like a missing
    // property.
    if (!window || *window == None) return std::nullopt;
    return read(d, static_cast<Window>(*window));
}

}  // namespace vantrel::platform::desktop
