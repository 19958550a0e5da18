#pragma once

#include "platform/Workspace.h"

#include <optional>

namespace vantrel {

// What becomes of a paste whose window has handled its keys while its program has not read the
// text by the deadline. A window answers from any event loop, one run inside the key handler
// too (a progress display that keeps the window alive while the handler works): its program may
// read the text only once that handler returns, seconds later. Calling the paste failed then
// would send the user to paste it a second time, and calling it done would put the user's older
// copy back on the clipboard before the program reads it. So while the program is at work the
// paste waits for the read as for a stopped window, and is said to wait once a stopped window's
// would be; a program at rest (or one nothing can be told of) has done what the keys did, and
// the paste is decided as it stands.
class UnreadPaste {
public:
    enum class Step {
        wait,         // still to be read: look again
        tellWaiting,  // still to be read, for as long as a stopped window's keys may take: say it waits
        decide,       // nothing more will come of the keys: decide from what the window did
    };
    struct Facts {
        // Whether the focused element takes text, as accessibility told; nothing where it cannot.
        std::optional<bool> editableTarget;
        // Only a fetch can tell of these keys (sent with a key still down, or a terminal panel's).
        bool onlyAFetchTells = false;
        platform::Workspace::ProgramActivity activity = platform::Workspace::ProgramActivity::unknown;
        // Since the keys went out, in seconds, and whether the paste is said to wait already.
        double sinceKeys = 0;
        bool toldWaiting = false;
    };
    static Step next(const Facts& facts);
};

}  // namespace vantrel
