#pragma once

#include "platform/AudioEngine.h"

namespace vantrel::platform::linux_audio {

// Capture from PulseAudio's default source, or from the file VANTREL_AUDIO_INPUT_FILE names;
// audio files through libsndfile.
class LinuxAudioEngine final : public AudioEngine {
public:
    static constexpr const char* inputFileVariable = "VANTREL_AUDIO_INPUT_FILE";

    std::shared_ptr<CaptureEngine> makeCaptureEngine() override;
    std::unique_ptr<AudioFile> createFile(const std::filesystem::path& url, const AudioFileSettings& settings) override;
    std::unique_ptr<AudioFile> openFile(const std::filesystem::path& url) override;
};

}  // namespace vantrel::platform::linux_audio
