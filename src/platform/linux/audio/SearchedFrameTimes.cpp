#include "platform/linux/audio/SearchedFrameTimes.h"

#include <algorithm>

namespace vantrel::platform::linux_audio {

void SearchedFrameTimes::record(std::int64_t inputFrames, std::int64_t searchedFrames) {
    if (!marks_.empty() && searchedFrames <= marks_.back().searched) return;
    marks_.push_back({searchedFrames, inputFrames});
    // A mark between two stretches that run on without a gap says nothing the outer two do not; a
    // long utterance keeps only its pauses.
    while (marks_.size() >= 3) {
        const Mark& a = marks_[marks_.size() - 3];
        const Mark& b = marks_[marks_.size() - 2];
        const Mark& c = marks_.back();
        if (b.searched - a.searched != b.input - a.input || c.searched - b.searched != c.input - b.input) break;
        marks_.erase(marks_.end() - 2);
    }
}

std::int64_t SearchedFrameTimes::inputFrame(std::int64_t searchedFrame, std::int64_t lag) const {
    const auto after = std::upper_bound(marks_.begin(), marks_.end(), searchedFrame,
                                        [](std::int64_t frame, const Mark& mark) { return frame < mark.searched; });
    std::int64_t input = searchedFrame;
    if (after != marks_.end())
        input = after->input - (after->searched - searchedFrame);
    else if (!marks_.empty())
        input = marks_.back().input + (searchedFrame - marks_.back().searched);
    return std::max<std::int64_t>(0, input - lag);
}

}  // namespace vantrel::platform::linux_audio
