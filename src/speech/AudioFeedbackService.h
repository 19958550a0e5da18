#pragma once

#include "app/SettingsEnumerations.h"
#include "platform/SoundPlayer.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel {

// Plays a short chime when a dictation starts and stops, in the style chosen in the settings.
// The chimes are synthesized into WAVE files in the private temporary folder the first time the
// service is used, one prepared player per file. Nothing plays while the desktop's
// user-interface sound effects are switched off.
class AudioFeedbackService {
public:
    struct FeedbackSettings {
        bool audioFeedbackEnabled = true;
        AudioFeedbackStyle audioFeedbackStyle = AudioFeedbackStyle::classic;
    };
    using SettingsSource = std::function<FeedbackSettings()>;

    static constexpr std::uint32_t sampleRate = 44100;
    static constexpr float quietStopVolume = 0.2f;

    // The process's instance: the one the application installed; elsewhere (tests, tools) one over
    // the application state's settings, made on first use.
    static AudioFeedbackService& shared();
    static void installShared(std::shared_ptr<AudioFeedbackService> service);

    // Synthesizes every chime at once. `settings` feeds playQuietStopSound.
    explicit AudioFeedbackService(SettingsSource settings);

    void prepareSounds();
    void playStartSound(AudioFeedbackStyle style);
    void playStopSound(AudioFeedbackStyle style);
    void playQuietStopSound();
    // Writes "vantrel_<name>.wav"; nothing when the file cannot be written (logged).
    std::optional<std::filesystem::path> writeToneFile(std::span<const double> frequencies,
                                                       std::span<const double> durations, const std::string& name);
    bool systemSoundEffectsEnabled() const;
    bool isPrepared() const;

    // The samples of one tone sequence: 44.1 kHz, 5 ms attack, 20 ms release, half scale.
    static std::vector<std::int16_t> synthesize(std::span<const double> frequencies, std::span<const double> durations);
    // A 16-bit mono 44.1 kHz WAVE file holding the samples.
    static std::vector<std::uint8_t> waveFile(const std::vector<std::int16_t>& samples);

private:
    void play(AudioFeedbackStyle style, bool start, std::optional<float> volumeCap);

    SettingsSource settings_;
    mutable std::mutex mutex_;
    bool isPrepared_ = false;
    std::map<AudioFeedbackStyle, std::shared_ptr<platform::AudioPlayer>> startPlayers_;
    std::map<AudioFeedbackStyle, std::shared_ptr<platform::AudioPlayer>> stopPlayers_;
};

}  // namespace vantrel
