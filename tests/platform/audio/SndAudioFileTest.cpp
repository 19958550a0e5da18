/*
 * Checks sound-file writing and reading against real files in a temporary folder. A recording is
 * written, its permission bits and raw header bytes are inspected without the class under test,
 * and it is then read back through that class. The other tests cover refused calls, which must
 * leave the disk as it was, and a synthesized WAVE file.
 */
#include "platform/linux/audio/SndAudioFile.h"

#include "SpeechFixtures.h"
#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sys/stat.h>

using namespace vantrel::platform;
using linux_audio::SndAudioFile;
namespace fs = std::filesystem;

namespace {

AudioFileSettings recordingSettings(double rate) {
    AudioFileSettings s;
    s.sampleRate = rate;
    return s;
}

std::vector<std::uint8_t> bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Header fields are stored most significant byte first, even when the samples are little-endian:
// bytes 0, 0, 0, 16 give 16. The caller must make sure that at + 3 lies inside the vector.
std::uint32_t bigEndian32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (static_cast<std::uint32_t>(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
}

TEST(SndAudioFile, RecordingIsPrivateLittleEndian16BitMonoCoreAudio) {
    memory::MemoryPlatform p;
    const auto url = p.paths->temporary() / "recording_X.caf";
    {
        // The block ends the writer's life before the file is examined, so nothing below looks at
        // a file still being written.
        auto file = SndAudioFile::create(url, recordingSettings(44100));
        auto buffer = AudioPCMBuffer::make({44100, 1}, 4);
        buffer.channels[0] = {0.5f, -0.5f, 1.5f, -2.0f};  // beyond full scale saturates
        buffer.frameLength = 4;
        file->write(buffer);
        // The second write must append: two writes of 4 frames make a length of 8.
        file->write(buffer);
        EXPECT_EQ(file->length(), 8);
    }
    struct stat st {};
    ASSERT_EQ(::stat(url.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The Core Audio Format description chunk: 'lpcm', little-endian integer flags, 16 bits, mono.
    const auto bytes = bytesOf(url);
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "caff");
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "desc");
    // The file header takes 8 bytes and the chunk's type and size 12 more, so the description
    // starts at byte 20. Its 8-byte sample rate puts the format name at 28 and the flags at 32.
    EXPECT_EQ(std::string(bytes.begin() + 28, bytes.begin() + 32), "lpcm");
    const std::uint32_t flags = bigEndian32(bytes, 32);
    EXPECT_EQ(flags & 1u, 0u);  // not float
    EXPECT_EQ(flags & 2u, 2u);  // little-endian
    EXPECT_EQ(bigEndian32(bytes, 44), 1u);   // channels per frame
    EXPECT_EQ(bigEndian32(bytes, 48), 16u);  // bits per channel

    auto reader = SndAudioFile::openForReading(url);
    EXPECT_EQ(reader->fileSettings(), recordingSettings(44100));
    EXPECT_EQ(reader->processingFormat(), (AudioFormat{44100, 1}));
    ASSERT_EQ(reader->length(), 8);
    // Starting at frame 2 skips 0.5 and -0.5, so 6 of the 8 frames remain. The first two are the
    // saturated pair, and the third is the start of the second write.
    reader->setFramePosition(2);
    auto back = AudioPCMBuffer::make({44100, 1}, 8);
    reader->read(back, 8);
    ASSERT_EQ(back.frameLength, 6u);
    EXPECT_NEAR(back.channels[0][0], 1.0f, 1e-3);
    EXPECT_NEAR(back.channels[0][1], -1.0f, 1e-3);
    EXPECT_NEAR(back.channels[0][2], 0.5f, 1e-3);
    // A read at the end gives an empty buffer, not an exception.
    reader->read(back, 8);
    EXPECT_EQ(back.frameLength, 0u);
}

TEST(SndAudioFile, NeverReplacesAFileAndReportsUnreadableOnes) {
    memory::MemoryPlatform p;
    const auto url = p.paths->temporary() / "taken.caf";
    std::ofstream(url) << "someone else's";
    EXPECT_THROW(SndAudioFile::create(url, recordingSettings(16000)), AudioPlatformError);
    // The 14 bytes written above are still there after the refused create.
    EXPECT_EQ(bytesOf(url).size(), 14u);
    EXPECT_THROW(SndAudioFile::openForReading(url), AudioPlatformError);
    EXPECT_THROW(SndAudioFile::openForReading(p.paths->temporary() / "missing.wav"), AudioPlatformError);
    AudioFileSettings unsupported = recordingSettings(16000);
    unsupported.isNonInterleaved = true;
    EXPECT_THROW(SndAudioFile::create(p.paths->temporary() / "new.caf", unsupported), AudioPlatformError);
    EXPECT_FALSE(fs::exists(p.paths->temporary() / "new.caf"));
}

TEST(SndAudioFile, ReadsFliteWave) {
    memory::MemoryPlatform p;
    const auto wav = p.paths->temporary() / "hello.wav";
    ASSERT_TRUE(vantrel::speechtest::synthesize("hello there", wav));
    auto file = SndAudioFile::openForReading(wav);
    EXPECT_EQ(file->processingFormat(), (AudioFormat{16000, 1}));
    EXPECT_EQ(file->fileSettings().container, AudioContainer::wave);
    EXPECT_GT(file->length(), 8000);
}

}  // namespace
