#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace vantrel::platform::linux_audio {

// Tells whether 16 kHz speech has just paused: the last 200 ms were all quieter than the noise
// floor plus a margin. The decoder's own voice detection holds on for half a second after
// speech, too long to find the short gaps between sentences where a long request may be cut.
class PauseDetector {
public:
    static constexpr std::size_t frameSamples = 160;  // 10 ms
    static constexpr int pauseFrames = 20;            // 200 ms
    static constexpr std::size_t floorWindowFrames = 150;

    void feed(const std::int16_t* samples, std::size_t count);
    bool inPause() const { return quietFrames_ >= pauseFrames; }

private:
    void frame(double energy);

    std::deque<double> recent_;
    double sum_ = 0;
    std::size_t filled_ = 0;
    int quietFrames_ = 0;
};

}  // namespace vantrel::platform::linux_audio
