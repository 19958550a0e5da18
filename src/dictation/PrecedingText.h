#pragma once

#include "platform/Workspace.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// What stands before the text cursor a paste goes to. Read from the field where the desktop tells
// it; where it does not (Tk and plain X clients publish nothing, an application may answer late),
// what Vantrel itself pasted last into the same window, as long as nothing since may have moved
// the cursor: no key or button pressed, no other window made active. Otherwise unknown.
class PrecedingText {
public:
    // A paste landed in `window` while the desktop's count of the user's input stood at
    // `inputSerial` (nothing: the desktop does not count it).
    void pasted(platform::WindowId window, std::string_view text, std::optional<std::uint64_t> inputSerial);
    // What the last paste left is not known (it may not have landed, or it went into a password
    // field, whose text is never kept).
    void forget() { last_.reset(); }

    // `read`: what the field told, when it did.
    std::optional<std::string> before(std::optional<std::string> read, std::optional<platform::WindowId> window,
                                      std::optional<std::uint64_t> inputSerial) const;

private:
    struct Paste {
        platform::WindowId window = 0;
        std::string tail;
        std::uint64_t inputSerial = 0;
    };
    std::optional<Paste> last_;
};

}  // namespace vantrel
