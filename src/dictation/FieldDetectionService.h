#pragma once

#include "dictation/FocusedFieldKind.h"
#include "platform/Accessibility.h"

#include <optional>

namespace vantrel {

// Tells what kind of field has the keyboard focus in the frontmost application, so that text bound
// for a password or card field is handled as a secret. Synchronous; any thread.
class FieldDetectionService {
public:
    // Through the installed platform's accessibility service; `other` when there is none.
    static FocusedFieldKind detectFocusedField();
    // The field with the focus inside the application with process id `processId` (0: the one
    // active now). A question left unanswered gives `unknown`, which keeps the text protected.
    // Blocks up to the accessibility service's timeout: never on the main thread.
    static FieldDetection detect(int processId);
    // The classification of one focused element (nothing read: `other`).
    static FocusedFieldKind classify(const std::optional<platform::FocusedElement>& element);
};

}  // namespace vantrel
