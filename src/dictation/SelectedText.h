#pragma once

#include "platform/Workspace.h"

#include <optional>
#include <string>

namespace vantrel {

// What reading the front application's selection found.
struct SelectedText {
    std::optional<std::string> text;  // nothing: nothing was selected, or it could not be read
    // The application holding the selection or the clipboard did not answer (a stopped or hung
    // process): whether anything was selected is unknown.
    bool unreadable = false;
    // The copy keys could not be sent to the application: whether anything was selected there is
    // unknown too.
    bool notCopied = false;
    // The window in front when it was read: the one a rewrite of it goes back to.
    std::optional<platform::WindowId> window;
    friend bool operator==(const SelectedText&, const SelectedText&) = default;
};

}  // namespace vantrel
