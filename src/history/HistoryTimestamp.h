#pragma once

#include "platform/Clock.h"

#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// How the archive writes dates: "yyyy-MM-dd'T'HH:mm:ss.SSS" in UTC with no zone suffix. The text
// has a fixed width and one zone, so comparing two stored dates as text orders them in time; the
// reads and the retention compare them that way.
struct HistoryTimestamp {
    // Anything below a millisecond is dropped (floored).
    static std::string storedText(platform::WallTime time);
    // The inverse; nothing when the text is not exactly in the stored pattern or names no real date.
    static std::optional<platform::WallTime> fromStoredText(std::string_view text);
};

}  // namespace vantrel
