#include "platform/linux/audio/PauseDetector.h"

#include <algorithm>

namespace vantrel::platform::linux_audio {
namespace {
constexpr double kSpeechMargin = 10.0;     // 10 dB above the floor is speech
constexpr double kMinimumEnergy = 100.0;   // mean square of 16-bit samples: about -50 dBFS
constexpr double kHighestFloor = 340000;   // about -35 dBFS: louder than any room a dictation happens in
}  // namespace

void PauseDetector::feed(const std::int16_t* samples, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        sum_ += static_cast<double>(samples[i]) * samples[i];
        if (++filled_ == frameSamples) {
            frame(sum_ / frameSamples);
            sum_ = 0;
            filled_ = 0;
        }
    }
}

void PauseDetector::frame(double energy) {
    // The floor is the quietest frame of the last 1.5 s: the room between syllables and words.
    recent_.push_back(energy);
    if (recent_.size() > floorWindowFrames) recent_.pop_front();
    const double floor = std::min(*std::min_element(recent_.begin(), recent_.end()), kHighestFloor);
    const bool speech = energy > std::max(floor * kSpeechMargin, kMinimumEnergy);
    quietFrames_ = speech ? 0 : quietFrames_ + 1;
}

}  // namespace vantrel::platform::linux_audio
