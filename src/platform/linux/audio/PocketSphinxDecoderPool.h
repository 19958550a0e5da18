#pragma once

#include "platform/linux/audio/NormalisationMemory.h"
#include "platform/linux/audio/PocketSphinxDecoder.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vantrel::platform::linux_audio {

// Loaded decoders kept between requests: loading one takes about a second, so a request
// borrows an idle decoder (preferably one already set up with the same hints) and gives it back.
// Requests that overlap (a file transcription beside streaming) each get their own.
class PocketSphinxDecoderPool {
public:
    // `normalisationFile` keeps what streaming learned of the microphone across starts; without
    // one it lasts as long as the pool. Every decoder hears `commandPhrases`.
    explicit PocketSphinxDecoderPool(PocketSphinxModel model, std::size_t maxIdle = 2,
                                     std::filesystem::path normalisationFile = {},
                                     std::vector<std::string> commandPhrases = {});

    // Throws std::runtime_error when the model cannot be loaded. Every decoder acquired is
    // released, also one that turned out unusable (as nothing).
    std::unique_ptr<PocketSphinxDecoder> acquire(const std::vector<std::string>& hints);
    void release(std::unique_ptr<PocketSphinxDecoder> decoder);

    // Loading a decoder and rebuilding its hints frees megabytes that malloc keeps in the
    // recognition thread's arena. When no decoder is lent out, they go back to the system (about
    // 10 ms: called once a result is out, never before).
    void returnFreedMemory();

    const PocketSphinxModel& model() const { return model_; }

    // A decoder about to stream from the microphone starts from the normalisation the last one
    // ended with, whichever decoder of the pool that was, in this run or an earlier one. False when
    // there is none and it starts from the model's default.
    bool startFromLastNormalisation(PocketSphinxDecoder& decoder);
    void keepNormalisation(const PocketSphinxDecoder& decoder);

private:
    PocketSphinxModel model_;
    std::shared_ptr<FlitePronouncer> pronouncer_;
    std::size_t maxIdle_;
    std::vector<std::string> commandPhrases_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<PocketSphinxDecoder>> idle_;
    std::size_t lent_ = 0;
    NormalisationMemory normalisation_;
};

}  // namespace vantrel::platform::linux_audio
