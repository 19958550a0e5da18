#include "dictation/PrecedingText.h"

#include "dictation/LeadingSpace.h"

namespace vantrel {

void PrecedingText::pasted(platform::WindowId window, std::string_view text, std::optional<std::uint64_t> inputSerial) {
    // Without a count of the user's input nothing can tell that the cursor stayed where the paste
    // left it.
    if (!inputSerial) return forget();
    last_ = Paste{window, LeadingSpace::tail(text), *inputSerial};
}

std::optional<std::string> PrecedingText::before(std::optional<std::string> read,
                                                 std::optional<platform::WindowId> window,
                                                 std::optional<std::uint64_t> inputSerial) const {
    if (read) return read;
    if (!last_ || !window || *window != last_->window || inputSerial != last_->inputSerial) return std::nullopt;
    return last_->tail;
}

}  // namespace vantrel
