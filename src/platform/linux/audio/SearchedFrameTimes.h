#pragma once

#include <cstdint>
#include <vector>

namespace vantrel::platform::linux_audio {

// Where the frames a decoder searched lie in the audio it was given. Its voice detection drops the
// silence it finds before the search, and the frames its words are timed in count only the frames
// it kept: a pause of seconds shrinks to a few frames, and every later word would seem to have been
// said that much earlier. Joining two decodes of one recording at a pause needs the true times.
class SearchedFrameTimes {
public:
    void reset() { marks_.clear(); }
    // After the decoder has been given `inputFrames` frames in all and has searched `searchedFrames`.
    void record(std::int64_t inputFrames, std::int64_t searchedFrames);
    // The input frame a searched frame was taken from; `lag`: the frames the search runs behind the
    // input it has been given (its feature window).
    std::int64_t inputFrame(std::int64_t searchedFrame, std::int64_t lag = 0) const;

private:
    // Each mark ends a stretch of searched frames that were given one after another.
    struct Mark {
        std::int64_t searched = 0;
        std::int64_t input = 0;
    };
    std::vector<Mark> marks_;
};

}  // namespace vantrel::platform::linux_audio
