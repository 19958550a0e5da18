/*
 * Lends loaded decoders to one borrower at a time and takes them back for reuse. acquire() moves
 * one out of the idle list or builds one, release() puts it back or drops it, and mutex_ guards
 * both the list and the count of loans. The normalisation calls use a store with its own lock.
 */
#include "platform/linux/audio/PocketSphinxDecoderPool.h"

#include <malloc.h>

namespace vantrel::platform::linux_audio {

PocketSphinxDecoderPool::PocketSphinxDecoderPool(PocketSphinxModel model, std::size_t maxIdle,
                                                 std::filesystem::path normalisationFile,
                                                 std::vector<std::string> commandPhrases)
    : model_(std::move(model)),
      pronouncer_(std::make_shared<FlitePronouncer>()),
      maxIdle_(maxIdle),
      commandPhrases_(std::move(commandPhrases)),
      normalisation_(std::move(normalisationFile)) {}

bool PocketSphinxDecoderPool::startFromLastNormalisation(PocketSphinxDecoder& decoder) {
    const auto mean = normalisation_.last();
    return mean && decoder.setLiveNormalisation(*mean);
}

void PocketSphinxDecoderPool::keepNormalisation(const PocketSphinxDecoder& decoder) {
    normalisation_.keep(decoder.liveNormalisation());
}

std::unique_ptr<PocketSphinxDecoder> PocketSphinxDecoderPool::acquire(const std::vector<std::string>& hints) {
    {
        std::lock_guard lock(mutex_);
        ++lent_;
        if (!idle_.empty()) {
            // The decoder returned last is the fallback; one already holding these hints spares a
            // rebuild of its hint model.
            auto match = idle_.end() - 1;
            for (auto it = idle_.begin(); it != idle_.end(); ++it)
                if ((*it)->hints() == hints) match = it;
            auto decoder = std::move(*match);
            idle_.erase(match);
            return decoder;
        }
    }
    // Loading is slow, so it runs unlocked. The loan is already counted, so returnFreedMemory()
    // does not trim meanwhile, and a throw takes it back.
    try {
        return std::make_unique<PocketSphinxDecoder>(model_, pronouncer_, commandPhrases_);
    } catch (...) {
        std::lock_guard lock(mutex_);
        --lent_;
        throw;
    }
}

void PocketSphinxDecoderPool::release(std::unique_ptr<PocketSphinxDecoder> decoder) {
    std::lock_guard lock(mutex_);
    if (lent_ > 0) --lent_;
    if (decoder && idle_.size() < maxIdle_) idle_.push_back(std::move(decoder));
    // A surplus decoder is freed with the parameter, after the lock is released.
}

void PocketSphinxDecoderPool::returnFreedMemory() {
    {
        std::lock_guard lock(mutex_);
        // One decoder on loan is enough to skip the trim; idle ones are not.
        if (lent_ > 0) return;
    }
    malloc_trim(0);
}

}  // namespace vantrel::platform::linux_audio
