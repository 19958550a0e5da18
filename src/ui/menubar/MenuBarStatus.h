#pragma once

// How the application's status text shows in the status area and in the popover.

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::ui {

// The states the status-area mark draws.
enum class BrandMarkStatus { idle, recording, processing, success };

// "recording" records, "transcribing" and "processing" process, "pasting" succeeded; every other
// text ("idle", "ready", "Idle", "previewing", "") is at rest. Exact, case-sensitive.
BrandMarkStatus brandMarkStatusFor(std::string_view currentStatus);

// The popover's three layouts.
enum class PopoverLayout { rest, recording, polishing };
PopoverLayout popoverLayoutFor(std::string_view currentStatus);

// Whether the status is one whose elapsed time the popover's clock shows.
bool isTimedStatus(std::string_view currentStatus);

// "59s", "1m 0s", "60m 5s".
std::string formatElapsed(std::int64_t seconds);

}  // namespace vantrel::ui
