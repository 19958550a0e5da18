#include "platform/linux/desktop/FocusResolution.h"

// Xlib's `Status` macro, defined by the X11 files built in one batch with this one, would rename
// the focus query's status type; it is back at the end of the file.
#pragma push_macro("Status")
#undef Status

namespace vantrel::platform::desktop {

FocusQuery resolveFocus(int processId, FocusEvidence& evidence) {
    // Tk and plain X clients set no process id on their windows, and they publish nothing either;
    // any application of the bus found instead would be another program's.
    if (processId <= 0) return {};
    auto last = evidence.remembered(processId);
    if (last && (last->processId != processId || !last->live)) last.reset();
    if (last && last->focused) return {FocusQuery::Status::answered, last->element};
    const auto walk = evidence.walk(processId);
    if (walk.focused) return {FocusQuery::Status::answered, walk.focused};
    // Nothing focused: the shortcut's grab holds the focus for now, and the field that lost it
    // last gets it back, and the paste.
    if (last) return {FocusQuery::Status::answered, last->element};
    // An application that speaks AT-SPI but names no focused element says nothing about the
    // field; one that is not on the bus at all (Tk, Qt without its bridge) never will.
    if (walk.applicationOnBus) return {FocusQuery::Status::unfocused, std::nullopt};
    return {};
}

}  // namespace vantrel::platform::desktop

#pragma pop_macro("Status")
