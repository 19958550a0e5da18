/*
 * Chooses where captured sound comes from and passes the opening and creating of audio files on to
 * SndAudioFile.
 */
#include "platform/linux/audio/LinuxAudioEngine.h"

#include "platform/linux/audio/FileCaptureEngine.h"
#include "platform/linux/audio/PulseCaptureEngine.h"
#include "platform/linux/audio/SndAudioFile.h"

#include <cstdlib>

namespace vantrel::platform::linux_audio {

std::shared_ptr<CaptureEngine> LinuxAudioEngine::makeCaptureEngine() {
    // Read at each call, so a change reaches only engines made afterwards. A variable set to
    // nothing counts as unset and gives PulseAudio.
    if (const char* file = std::getenv(inputFileVariable); file && *file) return std::make_shared<FileCaptureEngine>(file);
    return std::make_shared<PulseCaptureEngine>();
}

std::unique_ptr<AudioFile> LinuxAudioEngine::createFile(const std::filesystem::path& url,
                                                        const AudioFileSettings& settings) {
    return SndAudioFile::create(url, settings);
}

std::unique_ptr<AudioFile> LinuxAudioEngine::openFile(const std::filesystem::path& url) {
    return SndAudioFile::openForReading(url);
}

}  // namespace vantrel::platform::linux_audio
