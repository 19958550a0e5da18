#pragma once

#include "platform/Clock.h"

#include <string>

namespace vantrel::platform {

// A moment as a compact UTC stamp ("20260314T091500Z"): the suffix of copies kept aside, so names
// sort by time and read the same in every time zone.
std::string utcStamp(WallTime moment);

}  // namespace vantrel::platform
