/*
 * Reads sound files and writes WAV or CAF through libsndfile, converting between its interleaved
 * samples and the separate channels of AudioPCMBuffer. The factories create() and openForReading()
 * check the format and build an object only around an open handle, which the destructor closes. A
 * file is either written or read for its whole life: write() refuses one open for reading, and
 * setFramePosition() does nothing on a written one. read() and write() share interleaved_ as
 * scratch space, so calls on one object must not overlap.
 */
#include "platform/linux/audio/SndAudioFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vantrel::platform::linux_audio {
namespace {

int majorFormat(AudioContainer container) { return container == AudioContainer::wave ? SF_FORMAT_WAV : SF_FORMAT_CAF; }

// A float depth other than 64 becomes 32-bit float, and an integer depth other than 8, 24 or 32
// becomes 16-bit.
int subtype(const AudioFileSettings& s) {
    if (s.isFloat) return s.bitDepth == 64 ? SF_FORMAT_DOUBLE : SF_FORMAT_FLOAT;
    switch (s.bitDepth) {
        case 8: return SF_FORMAT_PCM_S8;
        case 24: return SF_FORMAT_PCM_24;
        case 32: return SF_FORMAT_PCM_32;
        default: return SF_FORMAT_PCM_16;
    }
}

AudioFileSettings settingsOf(const SF_INFO& info) {
    AudioFileSettings s;
    s.container = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV ? AudioContainer::wave : AudioContainer::caf;
    s.sampleRate = info.samplerate;
    s.numberOfChannels = static_cast<std::uint32_t>(info.channels);
    switch (info.format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8: s.bitDepth = 8; break;
        case SF_FORMAT_PCM_24: s.bitDepth = 24; break;
        case SF_FORMAT_PCM_32: s.bitDepth = 32; break;
        case SF_FORMAT_FLOAT: s.bitDepth = 32; s.isFloat = true; break;
        case SF_FORMAT_DOUBLE: s.bitDepth = 64; s.isFloat = true; break;
        default: s.bitDepth = 16; break;
    }
    s.isBigEndian = (info.format & SF_FORMAT_ENDMASK) == SF_ENDIAN_BIG;
    return s;
}

}  // namespace

SndAudioFile::SndAudioFile(std::filesystem::path url, SNDFILE* file, AudioFileSettings settings, std::int64_t length,
                           bool writable)
    : url_(std::move(url)), file_(file), settings_(settings), length_(length), writable_(writable) {}

// For a written file sf_close() also brings the header up to date, so the file is complete only
// after this.
SndAudioFile::~SndAudioFile() { sf_close(file_); }

std::unique_ptr<AudioFile> SndAudioFile::create(const std::filesystem::path& url, const AudioFileSettings& settings) {
    // The rate test is a negation so that NaN is refused too, not only zero or a negative rate.
    if (settings.formatID != AudioFileSettings::kLinearPCM || !(settings.sampleRate > 0) ||
        settings.numberOfChannels == 0 || settings.isNonInterleaved)
        throw AudioPlatformError("Unsupported audio file settings for " + url.filename().string());
    SF_INFO info{};
    info.samplerate = static_cast<int>(settings.sampleRate);
    info.channels = static_cast<int>(settings.numberOfChannels);
    info.format = majorFormat(settings.container) | subtype(settings) |
                  (settings.isBigEndian ? SF_ENDIAN_BIG : SF_ENDIAN_LITTLE);
    if (!sf_format_check(&info)) throw AudioPlatformError("Unsupported audio file format for " + url.filename().string());

    // O_EXCL makes this fail when the path already exists, so no earlier file is overwritten, and
    // 0600 keeps the new one to its owner.
    const int fd = ::open(url.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw AudioPlatformError("Cannot create " + url.string() + ": " + std::strerror(errno));
    // SF_TRUE hands the descriptor to libsndfile, so sf_close() closes it along with the file.
    SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (!file) {
        const std::string error = sf_strerror(nullptr);
        ::close(fd);
        std::error_code ignored;
        // The open above created this file, so removing it leaves no empty one behind and deletes
        // nothing older.
        std::filesystem::remove(url, ignored);
        throw AudioPlatformError("Cannot write " + url.filename().string() + ": " + error);
    }
    // Float samples beyond full scale saturate instead of wrapping around.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return std::unique_ptr<AudioFile>(new SndAudioFile(url, file, settings, 0, true));
}

std::unique_ptr<AudioFile> SndAudioFile::openForReading(const std::filesystem::path& url) {
    SF_INFO info{};
    SNDFILE* file = sf_open(url.c_str(), SFM_READ, &info);
    if (!file) throw AudioPlatformError("Cannot read " + url.filename().string() + ": " + sf_strerror(nullptr));
    if (info.channels <= 0 || info.samplerate <= 0) {
        // No object owns the handle yet, so each refusal closes it by hand before throwing.
        sf_close(file);
        throw AudioPlatformError("Cannot read " + url.filename().string() + ": no audio");
    }
    if (const auto why = implausibleRecordingFormat(
            {static_cast<double>(info.samplerate), static_cast<std::uint32_t>(info.channels)});
        !why.empty()) {
        sf_close(file);
        throw AudioPlatformError("Cannot read " + url.filename().string() + ": " + why);
    }
    return std::unique_ptr<AudioFile>(new SndAudioFile(url, file, settingsOf(info), info.frames, false));
}

void SndAudioFile::setFramePosition(std::int64_t frame) {
    if (writable_) return;
    // Clamped, so -5 goes to frame 0 and a position past the end goes to the end, where read()
    // gives no frames.
    const sf_count_t at = sf_seek(file_, std::clamp<std::int64_t>(frame, 0, length_), SEEK_SET);
    if (at < 0) throw AudioPlatformError("Cannot seek in " + url_.filename().string());
    position_ = at;
}

// Reads at most what the buffer holds and reports the count in frameLength. A file of 1000 frames,
// read 512 at a time, gives 512, 488 and then 0, which is how the end shows.
void SndAudioFile::read(AudioPCMBuffer& buffer, std::uint32_t frames) {
    const std::uint32_t channels = settings_.numberOfChannels;
    if (buffer.channels.size() < channels) throw AudioPlatformError("Buffer has too few channels");
    frames = std::min(frames, buffer.frameCapacity);
    interleaved_.resize(static_cast<std::size_t>(frames) * channels);
    const sf_count_t got = sf_readf_float(file_, interleaved_.data(), frames);
    if (got < 0) throw AudioPlatformError("Cannot read " + url_.filename().string() + ": " + sf_strerror(file_));
    for (sf_count_t f = 0; f < got; ++f)
        for (std::uint32_t c = 0; c < channels; ++c)
            buffer.channels[c][static_cast<std::size_t>(f)] = interleaved_[static_cast<std::size_t>(f) * channels + c];
    buffer.frameLength = static_cast<std::uint32_t>(got);
    position_ += got;
}

void SndAudioFile::write(const AudioPCMBuffer& buffer) {
    if (!writable_) throw AudioPlatformError(url_.filename().string() + " is open for reading");
    const std::uint32_t channels = settings_.numberOfChannels;
    if (!buffer.hasFloatChannelData()) throw AudioPlatformError("Buffer has no float samples");
    interleaved_.resize(static_cast<std::size_t>(buffer.frameLength) * channels);
    // A buffer with fewer channels than the file repeats its last one: mono written to stereo
    // takes channel 0 for both. Extra buffer channels are left out.
    for (std::uint32_t f = 0; f < buffer.frameLength; ++f)
        for (std::uint32_t c = 0; c < channels; ++c)
            interleaved_[static_cast<std::size_t>(f) * channels + c] =
                buffer.channels[std::min<std::size_t>(c, buffer.channels.size() - 1)][f];
    const sf_count_t written = sf_writef_float(file_, interleaved_.data(), buffer.frameLength);
    if (written != static_cast<sf_count_t>(buffer.frameLength))
        throw AudioPlatformError("Cannot write " + url_.filename().string() + ": " + sf_strerror(file_));
    // Reached only when all frames were written; a short write throws and leaves length_ as it
    // was.
    length_ += written;
}

}  // namespace vantrel::platform::linux_audio
