#pragma once

#include "platform/Accessibility.h"

#include <optional>

namespace vantrel::platform::desktop {

// The element the latest focus event of an application named, as found again when a question
// comes: the accessibility service keeps no answer of its own about the focus while the dictation
// shortcut's grab holds the keyboard, so that event is all there is to go on then.
struct RememberedFocus {
    int processId = 0;
    // It still answers and is on screen: the window it was in has not been closed or hidden since.
    bool live = false;
    bool focused = false;  // it has the focus now
    FocusedElement element;
};

// What the accessibility bus tells about one application, read only as far as the answer needs it.
class FocusEvidence {
public:
    struct Walk {
        std::optional<FocusedElement> focused;  // the focused element found in its windows
        bool applicationOnBus = false;
    };
    virtual ~FocusEvidence() = default;
    virtual std::optional<RememberedFocus> remembered(int processId) = 0;
    virtual Walk walk(int processId) = 0;
};

// The answer about the focused field of the window in front, whose application has process id
// `processId` (0: the window names none). An application that cannot be named, or that is not on
// the bus, publishes nothing: its field is an ordinary one. A focus event from another process, or
// from a window that is gone, says nothing about it.
FocusQuery resolveFocus(int processId, FocusEvidence& evidence);

}  // namespace vantrel::platform::desktop
