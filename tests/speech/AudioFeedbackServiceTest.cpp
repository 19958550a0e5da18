#include "speech/AudioFeedbackService.h"

#include "SpeechTestPlatform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sys/stat.h>

using namespace vantrel;
namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::int16_t sampleAt(const std::vector<std::uint8_t>& b, std::size_t index) {
    return static_cast<std::int16_t>(b[44 + 2 * index] | (b[45 + 2 * index] << 8));
}

class AudioFeedbackServiceTest : public ::testing::Test {
protected:
    speechtest::SpeechTestPlatform p;
    AudioFeedbackService::FeedbackSettings settings;
    std::unique_ptr<AudioFeedbackService> make() {
        return std::make_unique<AudioFeedbackService>([this] { return settings; });
    }
};

TEST_F(AudioFeedbackServiceTest, WritesEightPrivateByteStableWaveFiles) {
    auto service = make();
    EXPECT_TRUE(service->isPrepared());
    const std::vector<std::pair<std::string, std::uintmax_t>> expected = {
        {"classic_start", 24740}, {"classic_stop", 19448}, {"soft_start", 21212}, {"soft_stop", 17684},
        {"minimal_start", 7100},  {"minimal_stop", 7100},  {"bright_start", 19448}, {"bright_stop", 16802},
    };
    std::map<std::string, std::vector<std::uint8_t>> first;
    for (const auto& [name, size] : expected) {
        const auto path = p.paths->temporary() / ("vantrel_" + name + ".wav");
        ASSERT_TRUE(fs::exists(path)) << name;
        EXPECT_EQ(fs::file_size(path), size) << name;
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
        first[name] = readBytes(path);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(p.paths->temporary()), fs::directory_iterator()), 8);
    EXPECT_EQ(p.sounds->loadedFiles().size(), 8u);
    EXPECT_EQ(p.sounds->preparedCount(), 8);

    // A second launch rewrites the same bytes.
    auto again = make();
    for (const auto& [name, bytes] : first)
        EXPECT_EQ(readBytes(p.paths->temporary() / ("vantrel_" + name + ".wav")), bytes) << name;
}

TEST_F(AudioFeedbackServiceTest, WaveHeaderAndEnvelope) {
    make();
    const auto classic = readBytes(p.paths->temporary() / "vantrel_classic_start.wav");
    ASSERT_EQ(classic.size(), 24740u);
    EXPECT_EQ(std::string(classic.begin(), classic.begin() + 4), "RIFF");
    EXPECT_EQ(u32(classic, 4), 24732u);
    EXPECT_EQ(std::string(classic.begin() + 8, classic.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32(classic, 16), 16u);
    EXPECT_EQ(classic[20] | (classic[21] << 8), 1);  // PCM
    EXPECT_EQ(classic[22] | (classic[23] << 8), 1);  // mono
    EXPECT_EQ(u32(classic, 24), 44100u);
    EXPECT_EQ(u32(classic, 28), 88200u);
    EXPECT_EQ(classic[32] | (classic[33] << 8), 2);
    EXPECT_EQ(classic[34] | (classic[35] << 8), 16);
    EXPECT_EQ(std::string(classic.begin() + 36, classic.begin() + 40), "data");
    EXPECT_EQ(u32(classic, 40), 24696u);

    EXPECT_EQ(sampleAt(classic, 0), 0);
    // 2.5 ms in, the 5 ms attack is half way.
    const double t = 110.0 / 44100;
    const double half = std::sin(2 * std::numbers::pi * 523.25 * t) * (t / 0.005) * 0.5 * 32767;
    EXPECT_EQ(sampleAt(classic, 110), static_cast<std::int16_t>(half));
    EXPECT_NEAR(t / 0.005, 0.5, 0.01);
    // The release brings each tone's end close to silence: last sample of tone 1 and of the file.
    EXPECT_LT(std::abs(sampleAt(classic, 3527)), 60);
    EXPECT_LT(std::abs(sampleAt(classic, 12347)), 60);
    // Tones start at phase 0.
    EXPECT_EQ(sampleAt(classic, 3528), 0);
}

TEST_F(AudioFeedbackServiceTest, PlaysTheStylesChimeAtItsVolume) {
    auto service = make();
    struct Case {
        AudioFeedbackStyle style;
        bool start;
        const char* file;
        float volume;
    };
    const Case cases[] = {
        {AudioFeedbackStyle::classic, true, "vantrel_classic_start.wav", 0.4f},
        {AudioFeedbackStyle::classic, false, "vantrel_classic_stop.wav", 0.35f},
        {AudioFeedbackStyle::soft, true, "vantrel_soft_start.wav", 0.24f},
        {AudioFeedbackStyle::minimal, false, "vantrel_minimal_stop.wav", 0.24f},
        {AudioFeedbackStyle::bright, false, "vantrel_bright_stop.wav", 0.32f},
    };
    for (const auto& c : cases) {
        p.sounds->clear();
        c.start ? service->playStartSound(c.style) : service->playStopSound(c.style);
        const auto plays = p.sounds->plays();
        ASSERT_EQ(plays.size(), 1u);
        EXPECT_EQ(plays[0].file.filename(), c.file);
        EXPECT_FLOAT_EQ(plays[0].volume, c.volume);
        EXPECT_EQ(plays[0].startTime, 0.0);  // rewound
    }
    p.sounds->clear();
    service->playStartSound(AudioFeedbackStyle::off);
    service->playStopSound(AudioFeedbackStyle::off);
    EXPECT_TRUE(p.sounds->plays().empty());
}

TEST_F(AudioFeedbackServiceTest, SilentWhileSoundEffectsAreOff) {
    p.sounds->effectsEnabled = false;
    auto service = make();
    EXPECT_EQ(p.sounds->loadedFiles().size(), 8u);  // still prepared
    for (auto style : {AudioFeedbackStyle::classic, AudioFeedbackStyle::soft, AudioFeedbackStyle::minimal,
                       AudioFeedbackStyle::bright}) {
        service->playStartSound(style);
        service->playStopSound(style);
    }
    service->playQuietStopSound();
    EXPECT_TRUE(p.sounds->plays().empty());
}

TEST_F(AudioFeedbackServiceTest, QuietStopFollowsTheSettingsAtTwoTenths) {
    auto service = make();
    settings = {true, AudioFeedbackStyle::bright};
    service->playQuietStopSound();
    settings = {true, AudioFeedbackStyle::soft};
    service->playQuietStopSound();
    settings = {false, AudioFeedbackStyle::classic};
    service->playQuietStopSound();
    settings = {true, AudioFeedbackStyle::off};
    service->playQuietStopSound();
    const auto plays = p.sounds->plays();
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].file.filename(), "vantrel_bright_stop.wav");
    EXPECT_FLOAT_EQ(plays[0].volume, 0.2f);
    EXPECT_EQ(plays[1].file.filename(), "vantrel_soft_stop.wav");
    EXPECT_FLOAT_EQ(plays[1].volume, 0.2f);
}

TEST_F(AudioFeedbackServiceTest, AnUnwritableChimeIsLoggedAndStaysSilent) {
    fs::create_directory(p.paths->temporary() / "vantrel_classic_start.wav");  // a folder takes the name
    auto service = make();
    EXPECT_TRUE(p.log->contains("[WARNING] Failed to write generated chime sound: "));
    service->playStartSound(AudioFeedbackStyle::classic);
    EXPECT_TRUE(p.sounds->plays().empty());
    service->playStopSound(AudioFeedbackStyle::classic);
    EXPECT_EQ(p.sounds->plays().size(), 1u);
}

}  // namespace
