#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantrel::platform::linux_audio {

// A stream that begins from the model's default normalisation mishears its opening words until
// its running mean has heard a few seconds. This keeps what the stream hears back from the decoder
// until there is enough to tell the microphone by, when the utterance is heard from a mean of it; a
// stream that ends sooner does so at its end. A stream that began from a learned normalisation
// keeps nothing and is heard as it comes.
class MicrophoneLearning {
public:
    // Until then the stream shows no words, and on a machine too busy to decode faster than real
    // time its final result comes up to that much later. The decoder tells the microphone once it
    // holds a second of speech, tried from the first second heard: flite sentences in three voices
    // were heard as well as from a mean of the whole utterance.
    static constexpr double secondsToLearn = 1.0;
    // Heard too little speech to tell, it tries again after this much more.
    static constexpr double secondsBetweenTries = 0.5;
    // By then the running mean has moved on from the default by itself, and a key held in silence
    // would otherwise keep ever more audio and reread all of it at every try.
    static constexpr double secondsToGiveUp = 10.0;

    MicrophoneLearning(bool learned, double sampleRate);

    bool keeping() const { return keeping_; }
    void keep(const std::int16_t* samples, std::size_t count);
    // Whether the utterance should be heard now from what was kept.
    bool due(bool ended) const;
    const std::vector<std::int16_t>& heard() const { return heard_; }
    // Heard, from what it told or from the default: nothing more is kept.
    void done();
    // Too little speech to tell: kept on and tried again later, or given up (true) at the end or
    // once there is enough audio that it no longer matters, when what was kept is to be heard as
    // it is.
    bool tooLittle(bool ended);

private:
    double seconds() const { return static_cast<double>(heard_.size()) / sampleRate_; }

    double sampleRate_;
    bool keeping_;
    double nextTry_ = secondsToLearn;
    std::vector<std::int16_t> heard_;
};

}  // namespace vantrel::platform::linux_audio
