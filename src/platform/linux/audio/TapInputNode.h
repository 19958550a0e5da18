#pragma once

#include "platform/AudioEngine.h"

#include <cstdint>
#include <mutex>

namespace vantrel::platform::linux_audio {

// The input side shared by the capture engines: it keeps the tap the caller installs, under a
// lock, for the engine's reader thread to pick up.
class TapInputNode : public AudioInputNode {
public:
    explicit TapInputNode(AudioFormat format) : format_(format) {}
    AudioFormat outputFormat() const override { return format_; }
    void installTap(std::uint32_t bufferSize, const AudioFormat& format, AudioTapBlock block) override {
        std::lock_guard lock(mutex);
        tapSize = bufferSize;
        tapFormat = format;
        tap = std::move(block);
    }

    std::mutex mutex;
    std::uint32_t tapSize = 1024;
    AudioFormat tapFormat;
    AudioTapBlock tap;

private:
    AudioFormat format_;
};

}  // namespace vantrel::platform::linux_audio
