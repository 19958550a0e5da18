#pragma once

#include "dictation/PasteError.h"

#include <string>
#include <string_view>

namespace vantrel {

// What the user is told when a dictation's paste did not arrive: why, and where the text is now.
struct PasteFailureNotice {
    std::string title;
    std::string message;
};

// `secret`: the text was bound for a protected field, so the clipboard was given back and
// nothing was kept. `pasteKeys`: the keys that paste in the application in front (a terminal's
// differ).
PasteFailureNotice pasteFailureNotice(PasteError error, bool secret, std::string_view pasteKeys = "Ctrl+V");

// What the user is told when the window dictated into has not taken its paste keys for a while:
// the text goes in once the program responds, and it is kept meanwhile.
PasteFailureNotice pasteWaitingNotice(bool secret);
// What the user is told when such a paste then failed (the window answered and took nothing, or
// closed); the clipboard may hold other texts by then.
PasteFailureNotice latePasteFailureNotice(PasteError error, bool secret);

// What the user is told just before a paste takes a clipboard whose content was to come back
// afterwards and cannot (its owner did not answer in time); `partly`: part of it comes back.
PasteFailureNotice clipboardNotKeptNotice(bool partly);

}  // namespace vantrel
