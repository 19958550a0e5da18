/*
 * Turns pairs of recorded wall-clock marks into durations and short text; a mark that was never
 * set stays "n/a" all the way through instead of reading as zero.
 */
#include "dictation/DictationLatencyTrace.h"

#include "text/Format.h"

#include <algorithm>

namespace vantrel {

DictationLatencyTrace DictationLatencyTrace::startedAt(platform::WallTime pressed) {
    DictationLatencyTrace trace;
    trace.set(Mark::hotkeyPressed, pressed);
    return trace;
}

std::optional<double> DictationLatencyTrace::duration(Mark from, Mark to) const {
    const auto a = get(from);
    const auto b = get(to);
    if (!a || !b) return std::nullopt;
    // Marks passed in the reverse of their order in time also give 0, not a negative number.
    return std::max(0.0, std::chrono::duration<double>(*b - *a).count());
}

std::string DictationLatencyTrace::format(std::optional<double> seconds) {
    if (!seconds) return "n/a";
    return text::fixed(*seconds, 2) + "s";
}

}  // namespace vantrel
