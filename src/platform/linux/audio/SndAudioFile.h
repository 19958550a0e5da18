#pragma once

#include "platform/AudioEngine.h"

#include <sndfile.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace vantrel::platform::linux_audio {

// Audio files through libsndfile: Core Audio Format and WAVE, read and written as float.
class SndAudioFile final : public AudioFile {
public:
    // A new file, readable by this user only; fails when the name exists. Throws AudioPlatformError.
    static std::unique_ptr<AudioFile> create(const std::filesystem::path& url, const AudioFileSettings& settings);
    // Throws AudioPlatformError.
    static std::unique_ptr<AudioFile> openForReading(const std::filesystem::path& url);
    ~SndAudioFile() override;

    const std::filesystem::path& url() const override { return url_; }
    AudioFileSettings fileSettings() const override { return settings_; }
    AudioFormat processingFormat() const override { return {settings_.sampleRate, settings_.numberOfChannels}; }
    std::int64_t length() const override { return length_; }
    std::int64_t framePosition() const override { return position_; }
    void setFramePosition(std::int64_t frame) override;
    void read(AudioPCMBuffer& buffer, std::uint32_t frames) override;
    void write(const AudioPCMBuffer& buffer) override;

private:
    SndAudioFile(std::filesystem::path url, SNDFILE* file, AudioFileSettings settings, std::int64_t length, bool writable);

    std::filesystem::path url_;
    SNDFILE* file_;
    AudioFileSettings settings_;
    std::int64_t length_;
    std::int64_t position_ = 0;
    bool writable_;
    std::vector<float> interleaved_;
};

}  // namespace vantrel::platform::linux_audio
