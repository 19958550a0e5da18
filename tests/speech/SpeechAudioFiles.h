#pragma once

// Sound files as the capture hands them over: 1024-frame buffers, and the recording it writes.

#include "platform/linux/audio/SndAudioFile.h"

#include <filesystem>
#include <vector>

namespace vantrel::speechtest {

inline std::vector<platform::AudioBufferRef> buffersOf(const std::filesystem::path& file) {
    auto reader = platform::linux_audio::SndAudioFile::openForReading(file);
    std::vector<platform::AudioBufferRef> out;
    for (;;) {
        auto buffer = platform::AudioPCMBuffer::make(reader->processingFormat(), 1024);
        reader->read(buffer, 1024);
        if (buffer.frameLength == 0) break;
        out.push_back(std::make_shared<const platform::AudioPCMBuffer>(std::move(buffer)));
    }
    return out;
}

// A recording of the WAV file in `folder` as the capture writes it: Core Audio Format, 16-bit mono.
inline std::filesystem::path recordingOf(const std::filesystem::path& wav, const std::filesystem::path& folder) {
    auto source = platform::linux_audio::SndAudioFile::openForReading(wav);
    platform::AudioFileSettings settings;
    settings.sampleRate = source->processingFormat().sampleRate;
    const auto url = folder / ("recording_" + wav.stem().string() + ".caf");
    auto out = platform::linux_audio::SndAudioFile::create(url, settings);
    for (const auto& b : buffersOf(wav)) out->write(*b);
    return url;
}

}  // namespace vantrel::speechtest
