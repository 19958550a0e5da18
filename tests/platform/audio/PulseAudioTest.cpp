// Capture and playback against a private PulseAudio server (scripts/test starts one: the sink
// "speakers" is the default output, the test desktop's microphone sink's monitor the default input;
// playing into that sink speaks into the microphone).
#include "platform/linux/audio/FileCaptureEngine.h"
#include "platform/linux/audio/LinuxAudioEngine.h"
#include "platform/linux/audio/PulseCaptureEngine.h"
#include "platform/linux/audio/PulseSoundPlayer.h"
#include "platform/linux/audio/SndAudioFile.h"
#include "platform/linux/core/LinuxPermissions.h"

#include "SpeechFixtures.h"
#include "support/TestMicrophone.h"
#include "speech/AudioFeedbackService.h"
#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <thread>

using namespace vantrel::platform;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Puts the same sine into each channel, so averaging the channels down to one keeps the amplitude,
// and the tests can predict the level they should hear.
void writeTone(const fs::path& wav, double seconds, double rate, std::uint32_t channels, float amplitude) {
    AudioFileSettings settings;
    settings.container = AudioContainer::wave;
    settings.sampleRate = rate;
    settings.numberOfChannels = channels;
    auto file = linux_audio::SndAudioFile::create(wav, settings);
    // The fraction of a frame is dropped: 0.5 s at 16000 Hz gives 8000 frames.
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    auto buffer = AudioPCMBuffer::make({rate, channels}, frames);
    for (std::uint32_t c = 0; c < channels; ++c)
        for (std::uint32_t i = 0; i < frames; ++i)
            buffer.channels[c][i] = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * i / rate));
    buffer.frameLength = frames;
    file->write(buffer);
}

// Counts tap buffers and keeps the loudest RMS seen.
struct TapProbe {
    // Atomic because the tap block writes these while the test thread polls them.
    std::atomic<int> buffers{0};
    std::atomic<float> loudest{0};
    // Starts true and is only ever cleared, so one bad buffer anywhere in the run still shows at
    // the end.
    std::atomic<bool> wellFormed{true};
    AudioFormat expected;

    // The block holds a pointer to this probe, so the probe must stay in place until the engine
    // has stopped. Set expected before buffers arrive, since each one is compared with it.
    AudioTapBlock block() {
        return [this](const AudioBufferRef& b) {
            if (b->frameLength != 1024 || b->channels.size() != 1 || b->format != expected) wellFormed = false;
            double sum = 0;
            for (std::uint32_t i = 0; i < b->frameLength; ++i) sum += b->channels[0][i] * b->channels[0][i];
            // The floor of 1 keeps an empty buffer from dividing by zero; its level is then 0.
            const auto level = static_cast<float>(std::sqrt(sum / std::max<std::uint32_t>(1, b->frameLength)));
            if (level > loudest) loudest = level;
            // Counted last, so a waiter that sees the new count also sees this buffer's level and
            // format check.
            ++buffers;
        };
    }
};

// Polls every 10 ms without running the main queue, so the condition has to be one that another
// thread makes true.
template <typename Pred>
bool eventually(Pred done, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(10ms);
    }
    // One last look, for a condition met during the final sleep.
    return done();
}

class PulseAudioTest : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running. The file engine test below is a plain
    // TEST, since it needs no server.
    void SetUp() override {
        if (!std::getenv("PULSE_SERVER")) GTEST_SKIP() << "PULSE_SERVER is not set: no private PulseAudio server to test against";
    }
    memory::MemoryPlatform p;
};

// The readiness views ask this from the main thread: it finds the server's input, and quickly.
TEST_F(PulseAudioTest, ThePermissionsProbeFindsTheServersInput) {
    // The real engine goes into the platform services first, because LinuxPermissions is handed no
    // engine of its own.
    Platform::update([](Services& s) { s.audioEngine = std::make_shared<linux_audio::LinuxAudioEngine>(); });
    const char* file = std::getenv(linux_audio::LinuxAudioEngine::inputFileVariable);
    // Unset and empty both pass here.
    ASSERT_FALSE(file && *file) << "the test speaks to the server, not to a file";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(LinuxPermissions().hasAudioInput());
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::printf("audio input probe: %lld ms\n", static_cast<long long>(took.count()));
    EXPECT_LT(took, 1000ms);
}

TEST_F(PulseAudioTest, CapturesTheMicrophoneDownmixedAndStopsSynchronously) {
    linux_audio::PulseCaptureEngine engine;
    auto node = engine.inputNode();
    ASSERT_TRUE(node);
    const AudioFormat input = node->outputFormat();
    ASSERT_GT(input.sampleRate, 0);
    ASSERT_GE(input.channelCount, 1u);

    TapProbe probe;
    // The tap asks for the device's own rate but a single channel, so the downmix is what gets
    // exercised.
    probe.expected = {input.sampleRate, 1};
    node->installTap(1024, probe.expected, probe.block());
    engine.start();
    EXPECT_TRUE(engine.isRunning());
    ASSERT_TRUE(eventually([&] { return probe.buffers > 5; }, 3000ms)) << "no buffers from the microphone";
    EXPECT_LT(probe.loudest.load(), 0.01f);  // silence before anyone speaks

    const auto tone = p.paths->temporary() / "tone.wav";
    // A sine of amplitude 0.5 has an RMS of about 0.35, which leaves room above the 0.2 threshold
    // below.
    writeTone(tone, 1.0, 44100, 2, 0.5f);
    ASSERT_TRUE(vantrel::speechtest::runProgram({"paplay", "--device=" + vantrel::testsupport::microphoneSink(), tone.string()}));
    // The probe keeps its maximum, so this holds even if the tone has already ended.
    EXPECT_TRUE(eventually([&] { return probe.loudest > 0.2f; }, 3000ms)) << probe.loudest;
    EXPECT_TRUE(probe.wellFormed);

    engine.stop();
    EXPECT_FALSE(engine.isRunning());
    const int after = probe.buffers;
    // At 44100 Hz a buffer lasts about 23 ms, so 300 ms would let a dozen more through if the tap
    // were still live.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(probe.buffers, after);  // no tap once stop() returned
}

// A microphone unplugged mid-recording: its source goes away and the engine says so once,
// whether the server ends the stream or moves it to another source.
TEST_F(PulseAudioTest, AnInputThatGoesAwayMidRecordingIsReported) {
    // A device of the test's own, so the shared microphone stays for the tests after it.
    std::string module;
    // pactl prints the index of the module it loaded, which is needed to unload it later. Its
    // error output is dropped, so a failure shows as an empty string.
    if (FILE* out = ::popen("pactl load-module module-null-sink sink_name=vantrel_unplugged 2>/dev/null", "r")) {
        char line[64] = {};
        if (std::fgets(line, sizeof line, out)) module = line;
        ::pclose(out);
    }
    while (!module.empty() && std::isspace(static_cast<unsigned char>(module.back()))) module.pop_back();
    ASSERT_FALSE(module.empty()) << "cannot add a source to the private server";

    // A null sink's output can be recorded from a source named after the sink with ".monitor"
    // added.
    linux_audio::PulseCaptureEngine engine(std::string("vantrel_unplugged.monitor"));
    auto node = engine.inputNode();
    ASSERT_TRUE(node);
    TapProbe probe;
    probe.expected = {node->outputFormat().sampleRate, 1};
    node->installTap(1024, probe.expected, probe.block());
    std::atomic<int> lost{0};
    std::string reason;
    engine.setOnInputLost([&](const std::string& r) {
        // Stored before the counter goes up, so the text is complete once the test sees lost above
        // zero.
        reason = r;
        ++lost;
    });
    engine.start();
    ASSERT_TRUE(eventually([&] { return probe.buffers > 3; }, 3000ms));
    ASSERT_TRUE(vantrel::speechtest::runProgram({"pactl", "unload-module", module}));
    EXPECT_TRUE(eventually([&] { return lost > 0; }, 3000ms)) << "no word of the lost device";
    // Time for a second report to arrive, which would break the count of exactly one.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(reason.empty());
    engine.stop();
}

TEST_F(PulseAudioTest, AChimeReachesTheSpeakers) {
    // Recording the output's monitor lets the test hear what is played.
    linux_audio::PulseCaptureEngine speakers(std::string("speakers.monitor"));
    auto node = speakers.inputNode();
    ASSERT_TRUE(node);
    TapProbe probe;
    probe.expected = {node->outputFormat().sampleRate, 1};
    node->installTap(1024, probe.expected, probe.block());
    speakers.start();
    // Capture must be running before the chime starts, or its 0.28 s could pass unheard.
    ASSERT_TRUE(eventually([&] { return probe.buffers > 3; }, 3000ms));

    // The classic start chime, as the chime service writes it.
    const auto chime = p.paths->temporary() / "vantrel_classic_start.wav";
    {
        const std::vector<double> frequencies = {523.25, 659.25, 783.99}, durations = {0.08, 0.08, 0.12};
        const auto bytes = vantrel::AudioFeedbackService::waveFile(vantrel::AudioFeedbackService::synthesize(frequencies, durations));
        std::ofstream(chime, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    auto output = std::make_shared<linux_audio::PulseSoundPlayer>();
    EXPECT_TRUE(output->userInterfaceSoundEffectsEnabled());
    auto player = output->makePlayer(chime);
    ASSERT_TRUE(player);
    // The three notes add up: 0.08 + 0.08 + 0.12 = 0.28 s.
    EXPECT_NEAR(player->duration(), 0.28, 0.01);
    EXPECT_TRUE(player->prepareToPlay());
    player->setVolume(0.4f);
    player->setCurrentTime(0);
    ASSERT_TRUE(player->play());
    EXPECT_TRUE(eventually([&] { return probe.loudest > 0.05f; }, 3000ms)) << probe.loudest;
    // Nothing stops the player here; it has to report the end of the sound by itself.
    EXPECT_TRUE(eventually([&] { return !player->isPlaying(); }, 3000ms));
    speakers.stop();
    // A missing file gives no player instead of an exception.
    EXPECT_FALSE(output->makePlayer(p.paths->temporary() / "missing.wav"));
}

TEST(FileCaptureEngine, PlaysTheFileAtItsPaceThenSilence) {
    memory::MemoryPlatform p;
    const auto wav = p.paths->temporary() / "speech.wav";
    writeTone(wav, 0.5, 16000, 2, 0.5f);
    ::setenv(linux_audio::LinuxAudioEngine::inputFileVariable, wav.c_str(), 1);
    // The variable is set only around this call, so the engine must take the path here; inputNode
    // and start run after it is cleared.
    auto engine = linux_audio::LinuxAudioEngine().makeCaptureEngine();
    ::unsetenv(linux_audio::LinuxAudioEngine::inputFileVariable);
    auto node = engine->inputNode();
    ASSERT_TRUE(node);
    // The node reports the file's own two channels, while the tap below asks for one.
    EXPECT_EQ(node->outputFormat(), (AudioFormat{16000, 2}));

    std::mutex mutex;
    std::vector<float> levels;
    node->installTap(1024, {16000, 1}, [&](const AudioBufferRef& b) {
        double sum = 0;
        for (std::uint32_t i = 0; i < b->frameLength; ++i) sum += b->channels[0][i] * b->channels[0][i];
        // The tap's thread and the test share levels, so each push takes the lock.
        std::lock_guard lock(mutex);
        levels.push_back(static_cast<float>(std::sqrt(sum / b->frameLength)));
    });
    const auto started = std::chrono::steady_clock::now();
    engine->start();
    std::this_thread::sleep_for(1000ms);
    engine->stop();
    // Measured, because a sleep can overrun: 1.0 s would give 16000 / 1024, or about 15.6 buffers.
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::lock_guard lock(mutex);
    const std::size_t count = levels.size();
    // Real pace: one 1024-frame buffer every 64 ms.
    EXPECT_NEAR(static_cast<double>(count), elapsed * 16000 / 1024, 3);
    // The 8000 frames of tone fill 7.8 buffers, so with at least ten the third lies wholly inside
    // the tone and the last wholly past it.
    ASSERT_GE(count, 10u);
    EXPECT_NEAR(levels[2], 0.5 / std::sqrt(2.0), 0.02);  // both channels averaged into one
    EXPECT_EQ(levels.back(), 0.0f);                       // past the end: silence
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(levels.size(), count);

    ::setenv(linux_audio::LinuxAudioEngine::inputFileVariable, (p.paths->temporary() / "none.wav").c_str(), 1);
    // Making an engine for a missing file succeeds; the failure shows as an all-zero format and an
    // exception from start.
    auto missing = linux_audio::LinuxAudioEngine().makeCaptureEngine();
    ::unsetenv(linux_audio::LinuxAudioEngine::inputFileVariable);
    EXPECT_EQ(missing->inputNode()->outputFormat(), (AudioFormat{0, 0}));
    EXPECT_THROW(missing->start(), AudioPlatformError);
}

}  // namespace
