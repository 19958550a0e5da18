#pragma once

#include "platform/SoundPlayer.h"
#include "platform/linux/audio/PulseConnection.h"

#include <memory>
#include <mutex>

namespace vantrel::platform::linux_audio {

// Plays short sounds through the default PulseAudio sink. The connection is made on first use
// and shared by every player.
class PulseSoundPlayer final : public SoundPlayer, public std::enable_shared_from_this<PulseSoundPlayer> {
public:
    std::shared_ptr<AudioPlayer> makePlayer(const std::filesystem::path& file) override;
    // Linux desktops have no system-wide switch for interface sounds that applications honour.
    bool userInterfaceSoundEffectsEnabled() const override { return true; }

    // The shared connection, made when first needed; nothing when no server answers.
    std::shared_ptr<PulseConnection> connection();

private:
    std::mutex mutex_;
    std::shared_ptr<PulseConnection> connection_;
};

}  // namespace vantrel::platform::linux_audio
