#pragma once

#include "platform/Clock.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace vantrel {

// The time marks of one dictation, from the shortcut press to the history write. Copied by
// value; only the marks are stored. The declaration order is not the order in time
// (audioStopReturned is set before endAudioCalled).
struct DictationLatencyTrace {
    enum class Mark : std::size_t {
        hotkeyPressed,
        overlayShown,
        audioEngineStarted,
        streamingRecognizerStarted,
        firstPartialReceived,
        hotkeyReleased,
        endAudioCalled,
        audioStopReturned,
        finalResultWaitCompleted,
        canonicalTranscriptSelected,
        cueMatchingCompleted,
        polishStarted,
        polishCompleted,
        pasteStarted,
        pasteCompleted,
        historySaved,
    };
    static constexpr std::size_t kMarkCount = 16;

    std::array<std::optional<platform::WallTime>, kMarkCount> marks{};

    // A press starts a new trace holding only the press.
    static DictationLatencyTrace startedAt(platform::WallTime pressed);

    void set(Mark mark, platform::WallTime at) { marks[static_cast<std::size_t>(mark)] = at; }
    std::optional<platform::WallTime> get(Mark mark) const { return marks[static_cast<std::size_t>(mark)]; }

    // Seconds from one mark to another; 0 when the clock went backwards, nothing when either mark
    // is missing.
    std::optional<double> duration(Mark from, Mark to) const;
    // "0.25s", or "n/a" for a missing duration.
    static std::string format(std::optional<double> seconds);
};

}  // namespace vantrel
