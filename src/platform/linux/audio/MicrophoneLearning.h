#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantrel::platform::linux_audio {

// A stream that begins from the model's default normalisation mishears its opening words until
// its running mean has heard a few seconds. This keeps what the stream has heard until there is
// enough to tell the microphone by, when the utterance is heard again from a mean of it; a stream
// that ends sooner does so at its end. A stream that began from a learned normalisation keeps
// nothing and is never heard again.
class MicrophoneLearning {
public:
    // Heard again, what was kept is decoded a second time: on a machine too busy to decode faster
    // than real time, the final result comes that much later. A second heard (half a second of
    // speech, as the decoder requires) tells the microphone as well as two or three did, measured
    // on flite speech in four voices fed at its own pace.
    static constexpr double secondsToLearn = 1.0;
    // Heard too little speech to tell, it tries again after this much more.
    static constexpr double secondsBetweenTries = 0.5;
    // By then the running mean has moved on from the default by itself, and a key held in silence
    // would otherwise keep ever more audio and reread all of it at every try.
    static constexpr double secondsToGiveUp = 10.0;

    MicrophoneLearning(bool learned, double sampleRate);

    bool keeping() const { return keeping_; }
    void keep(const std::int16_t* samples, std::size_t count);
    // Whether the utterance should be heard again now from what was kept.
    bool due(bool ended) const;
    const std::vector<std::int16_t>& heard() const { return heard_; }
    // Heard again, or given up: nothing more is kept.
    void done();
    // Too little speech to tell: kept on, tried again later (at the end, at the latest), or
    // given up once there is enough audio that it no longer matters.
    void tooLittle();

private:
    double seconds() const { return static_cast<double>(heard_.size()) / sampleRate_; }

    double sampleRate_;
    bool keeping_;
    double nextTry_ = secondsToLearn;
    std::vector<std::int16_t> heard_;
};

}  // namespace vantrel::platform::linux_audio
