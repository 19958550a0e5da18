#pragma once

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
    explicit PocketSphinxDecoderPool(PocketSphinxModel model, std::size_t maxIdle = 2);

    // Throws std::runtime_error when the model cannot be loaded.
    std::unique_ptr<PocketSphinxDecoder> acquire(const std::vector<std::string>& hints);
    void release(std::unique_ptr<PocketSphinxDecoder> decoder);

    const PocketSphinxModel& model() const { return model_; }

private:
    PocketSphinxModel model_;
    std::shared_ptr<FlitePronouncer> pronouncer_;
    std::size_t maxIdle_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<PocketSphinxDecoder>> idle_;
};

}  // namespace vantrel::platform::linux_audio
