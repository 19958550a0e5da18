#pragma once

#include "app/AlertDescriptor.h"
#include "dictation/ShortcutValidation.h"

#include <functional>

namespace vantrel {

// The alert for a stored shortcut Vantrel would not register (an import or a hand-written settings
// file named a bare letter, Escape for dictation, a shortcut twice): the log alone reaches nobody,
// and the user would otherwise believe the stored keys work. Its button opens the Shortcuts page.
struct RefusedShortcutNotice {
    static AlertDescriptor alert(const StoredShortcutRefusal& refused, std::function<void()> openShortcuts);
};

}  // namespace vantrel
