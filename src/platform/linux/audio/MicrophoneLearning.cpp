/*
 * Holds back a stream's opening samples and tells the caller when to try hearing them, measuring
 * time by the audio held, not by a clock.
 */
#include "platform/linux/audio/MicrophoneLearning.h"

namespace vantrel::platform::linux_audio {

MicrophoneLearning::MicrophoneLearning(bool learned, double sampleRate) : sampleRate_(sampleRate), keeping_(!learned) {}

void MicrophoneLearning::keep(const std::int16_t* samples, std::size_t count) {
    if (keeping_) heard_.insert(heard_.end(), samples, samples + count);
}

bool MicrophoneLearning::due(bool ended) const {
    if (!keeping_ || heard_.empty()) return false;
    return ended || seconds() >= nextTry_;
}

void MicrophoneLearning::done() {
    keeping_ = false;
    heard_ = {};
}

bool MicrophoneLearning::tooLittle(bool ended) {
    if (ended || seconds() >= secondsToGiveUp) return true;
    // Counted from the audio held now: a try failing at 1.2 s sets the next at 1.7 s.
    nextTry_ = seconds() + secondsBetweenTries;
    return false;
}

}  // namespace vantrel::platform::linux_audio
