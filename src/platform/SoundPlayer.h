#pragma once

#include <filesystem>
#include <memory>

namespace vantrel::platform {

// A loaded sound, ready to play through the default output.
class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;
    // Readies the output so that play() starts without delay. False when it cannot.
    virtual bool prepareToPlay() = 0;
    // Position in seconds; 0 rewinds. A playing sound restarts from there.
    virtual void setCurrentTime(double seconds) = 0;
    virtual double currentTime() const = 0;
    virtual void setVolume(float volume) = 0;  // 0 to 1
    virtual float volume() const = 0;
    // Starts (or restarts) playback asynchronously; false when the output refuses.
    virtual bool play() = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    virtual double duration() const = 0;
};

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // A player for the sound file, or nothing when the file cannot be read.
    virtual std::shared_ptr<AudioPlayer> makePlayer(const std::filesystem::path& file) = 0;
    // The desktop's "play user-interface sound effects" switch.
    virtual bool userInterfaceSoundEffectsEnabled() const = 0;
};

}  // namespace vantrel::platform
