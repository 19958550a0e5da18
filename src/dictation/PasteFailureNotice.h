#pragma once

#include "dictation/PasteError.h"

#include <string>

namespace vantrel {

// What the user is told when a dictation's paste did not arrive: why, and where the text is now.
struct PasteFailureNotice {
    std::string title;
    std::string message;
};

// `secret`: the text was bound for a protected field, so the clipboard was given back and
// nothing was kept.
PasteFailureNotice pasteFailureNotice(PasteError error, bool secret);

}  // namespace vantrel
