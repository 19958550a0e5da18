#include "speech/AudioService.h"

#include "SpeechTestPlatform.h"
#include "app/NotificationNames.h"
#include "speech/AudioError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sys/stat.h>

using namespace vantrel;
using platform::AudioBufferRef;
using platform::AudioFormat;
using platform::memory::MemoryAudioEngine;
namespace fs = std::filesystem;

namespace {

AudioBufferRef constant(float value, std::uint32_t frames = 1024, double rate = 48000) {
    return MemoryAudioEngine::buffer(std::vector<float>(frames, value), rate);
}

class AudioServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        p.audio->setInputFormat(AudioFormat{48000, 2});
        service = std::make_shared<AudioService>([this](const AudioBufferRef& b) { received.push_back(b); });
        for (auto name : {NotificationName::recordingStarted, NotificationName::recordingStopped})
            registrations.emplace_back(platform::Platform::notifications(),
                                       platform::Platform::notifications().addObserver(
                                           std::string(name), [this](const auto& n) { posted.push_back(n.name); }));
    }

    speechtest::SpeechTestPlatform p;
    std::shared_ptr<AudioService> service;
    std::vector<AudioBufferRef> received;
    std::vector<std::string> posted;
    std::vector<platform::ObserverRegistration> registrations;
};

TEST_F(AudioServiceTest, RecordsTapBuffersToAPrivateMonoFileAndTheRecognizer) {
    service->startRecording();
    auto engine = p.audio->lastEngine();
    ASSERT_TRUE(engine && engine->isRunning());
    EXPECT_EQ(engine->tapBufferSize(), 1024u);
    EXPECT_EQ(engine->tapFormat(), (AudioFormat{48000, 1}));
    EXPECT_TRUE(service->isRecording());
    EXPECT_TRUE(p.log->contains("[INFO] Recording started: 48000.0Hz, 1 channels (downmixed from 2-channel input)"));
    EXPECT_EQ(posted, std::vector<std::string>{"recordingStarted"});

    const auto url = service->audioFileURL();
    ASSERT_TRUE(url);
    EXPECT_EQ(url->parent_path(), p.paths->temporary());
    EXPECT_THAT(url->filename().string(), ::testing::MatchesRegex(
                                              "recording_[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\.caf"));
    struct stat st {};
    ASSERT_EQ(::stat(url->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    engine->deliver(constant(0.25f));
    engine->deliver(constant(-0.5f, 512));
    service->stopRecording();
    EXPECT_FALSE(engine->isRunning());
    EXPECT_FALSE(service->isRecording());
    EXPECT_FALSE(service->hasAudioFile());
    EXPECT_FALSE(service->tapInstalled());
    EXPECT_EQ(service->audioEngine(), nullptr);
    EXPECT_EQ(service->audioFileURL(), url);  // kept for the file transcription
    EXPECT_EQ(posted, (std::vector<std::string>{"recordingStarted", "recordingStopped"}));
    EXPECT_TRUE(p.log->contains("[INFO] Recording stopped"));
    EXPECT_TRUE(p.log->contains("[INFO] Audio file size: "));

    ASSERT_EQ(received.size(), 2u);
    const auto samples = MemoryAudioEngine::readSamples(*url);
    ASSERT_EQ(samples.size(), 1536u);
    EXPECT_FLOAT_EQ(samples[0], 0.25f);
    EXPECT_FLOAT_EQ(samples[1535], -0.5f);
    auto file = p.audio->openFile(*url);
    platform::AudioFileSettings expected;
    expected.sampleRate = 48000;
    EXPECT_EQ(file->fileSettings(), expected);  // CAF, lpcm, 16-bit signed little-endian interleaved mono

    // Buffers after the stop go nowhere.
    EXPECT_FALSE(engine->deliver(constant(0.1f)));
}

// A device that goes away mid-recording is reported once, on the main queue, with the recording
// still on (the dictation ends it); one lost after the recording stopped is nobody's concern.
TEST_F(AudioServiceTest, AMicrophoneLostMidRecordingIsReportedOnce) {
    std::vector<std::string> lost;
    service->setOnInputLost([&](const std::string& reason) { lost.push_back(reason); });
    service->startRecording();
    auto engine = p.audio->lastEngine();
    ASSERT_TRUE(engine->deliver(constant(0.3f)));
    engine->loseInput("the input device was removed");
    EXPECT_FALSE(engine->deliver(constant(0.3f)));
    EXPECT_TRUE(lost.empty());  // not on the audio thread
    p.loop->runUntilIdle();
    EXPECT_EQ(lost, std::vector<std::string>{"the input device was removed"});
    EXPECT_TRUE(service->isRecording());
    EXPECT_TRUE(p.log->contains("[ERROR] [AUDIO] Microphone lost while recording: the input device was removed"));
    engine->loseInput("again");
    service->stopRecording();
    p.loop->runUntilIdle();
    EXPECT_EQ(lost.size(), 1u);

    service->startRecording();
    auto second = p.audio->lastEngine();
    service->stopRecording();
    second->loseInput("after the stop");
    p.loop->runUntilIdle();
    EXPECT_EQ(lost.size(), 1u);
}

TEST_F(AudioServiceTest, RepeatedStartAndIdleStopDoNothing) {
    service->stopRecording();
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(p.log->lines().empty());

    service->startRecording();
    service->startRecording();
    EXPECT_EQ(p.audio->engines().size(), 1u);
    EXPECT_EQ(posted.size(), 1u);
}

TEST_F(AudioServiceTest, InvalidOrMissingInputThrowsInputNodeNotAvailable) {
    struct Case {
        std::optional<AudioFormat> format;
        const char* log;
    };
    const Case cases[] = {
        {AudioFormat{0, 1}, "[ERROR] [AUDIO] Invalid input format — sampleRate=0.0, channels=1. Is a microphone connected?"},
        {AudioFormat{44100, 0}, "sampleRate=44100.0, channels=0"},
        {std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        p.log->clear();
        p.audio->setInputFormat(c.format);
        try {
            service->startRecording();
            ADD_FAILURE() << "no error";
        } catch (const AudioError& e) {
            EXPECT_EQ(e.code(), AudioError::Code::inputNodeNotAvailable);
            EXPECT_EQ(std::string(e.what()).rfind("No sound server or microphone answers.", 0), 0u) << e.what();
        }
        if (c.log) {
            EXPECT_TRUE(p.log->contains(c.log));
        }
        EXPECT_FALSE(service->isRecording());
        EXPECT_FALSE(service->tapInstalled());
    }
    EXPECT_TRUE(posted.empty());
}

TEST_F(AudioServiceTest, FailedStartLeavesNothingBehindAndTheNextStartRecords) {
    p.audio->setStartError("Device busy");
    EXPECT_THROW(
        {
            try {
                service->startRecording();
            } catch (const platform::AudioPlatformError& e) {
                EXPECT_STREQ(e.what(), "Device busy");  // the engine's own error, unchanged
                throw;
            }
        },
        platform::AudioPlatformError);
    auto failed = p.audio->lastEngine();
    EXPECT_FALSE(service->isRecording());
    EXPECT_FALSE(service->tapInstalled());
    EXPECT_FALSE(service->hasAudioFile());
    EXPECT_FALSE(service->audioFileURL());
    EXPECT_TRUE(fs::is_empty(p.paths->temporary()));  // the empty recording is gone
    EXPECT_TRUE(posted.empty());

    p.audio->setCreateError("Disk full");
    EXPECT_THROW(service->startRecording(), platform::AudioPlatformError);
    EXPECT_FALSE(service->tapInstalled());

    p.audio->setStartError(std::nullopt);
    p.audio->setCreateError(std::nullopt);
    service->startRecording();
    auto engine = p.audio->lastEngine();
    ASSERT_NE(engine, failed);
    EXPECT_TRUE(engine->deliver(constant(0.1f)));
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(AudioServiceTest, LevelIsFiveTimesTheRmsCappedAtOne) {
    const double rate = 48000;
    std::vector<float> sine(4800);
    for (std::size_t i = 0; i < sine.size(); ++i)
        sine[i] = static_cast<float>(std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / rate));
    EXPECT_FLOAT_EQ(*AudioService::level(*MemoryAudioEngine::buffer(sine, rate)), 1.0f);
    EXPECT_FLOAT_EQ(*AudioService::level(*constant(0.0f)), 0.0f);
    EXPECT_NEAR(*AudioService::level(*constant(0.1f)), 0.5f, 1e-6);
    EXPECT_FALSE(AudioService::level(*constant(0.5f, 0)));
}

TEST_F(AudioServiceTest, PostsTheLevelToTheMainQueueOnlyWhenItMovesEnough) {
    int notifications = 0;
    service->addObserver([&](AudioService::Property property) {
        if (property == AudioService::Property::audioLevel) ++notifications;
    });
    struct Step {
        float sample;
        float expectedLevel;
    };
    // Metered while not recording too. 0.50 -> 0.51 is dropped; 0.50 -> 0.53 is posted.
    const Step steps[] = {{0.0f, 0.0f}, {0.1f, 0.5f}, {0.102f, 0.5f}, {0.106f, 0.53f}, {0.0f, 0.0f}};
    for (const auto& step : steps) {
        const float before = service->audioLevel();
        service->handleTapBuffer(constant(step.sample));
        EXPECT_EQ(service->audioLevel(), before);  // only the main queue changes it
        p.loop->runUntilIdle();
        EXPECT_NEAR(service->audioLevel(), step.expectedLevel, 1e-5) << step.sample;
    }
    EXPECT_EQ(notifications, 3);
    service->handleTapBuffer(constant(0.3f, 0));  // an empty buffer never moves the level
    p.loop->runUntilIdle();
    EXPECT_EQ(service->audioLevel(), 0.0f);
    EXPECT_TRUE(received.empty());
}

TEST_F(AudioServiceTest, DropsBuffersWithoutFloatDataAndSurvivesWriteErrors) {
    p.audio->setWriteError("I/O error");
    service->startRecording();
    auto engine = p.audio->lastEngine();

    auto noData = std::make_shared<platform::AudioPCMBuffer>();
    noData->format = {48000, 1};
    noData->frameLength = 1024;
    engine->deliver(noData);
    EXPECT_TRUE(p.log->contains("[ERROR] [AUDIO] Tap callback but buffer.floatChannelData is nil (format: <1 ch, 48000 Hz, Float32>)"));
    EXPECT_TRUE(received.empty());

    engine->deliver(constant(0.2f));
    engine->deliver(constant(0.2f));
    EXPECT_EQ(received.size(), 2u);  // the recognizer still gets every buffer
    EXPECT_TRUE(p.log->contains("[ERROR] Failed to write audio: I/O error"));
    EXPECT_TRUE(service->isRecording());
}

TEST_F(AudioServiceTest, ShutdownSweepsOnlyOldRecordingsInThePrivateFolder) {
    const auto folder = p.paths->temporary();
    const auto now = p.clock->wallNow();
    auto make = [&](const std::string& name, std::chrono::minutes age) {
        const auto path = folder / name;
        std::ofstream(path) << "x";
        fs::last_write_time(path, std::chrono::file_clock::from_sys(now - age));
        return path;
    };
    const auto old = make("recording_A.caf", std::chrono::minutes(120));
    const auto recent = make("recording_B.caf", std::chrono::minutes(10));
    const auto otherExtension = make("recording_C.wav", std::chrono::minutes(120));
    const auto otherName = make("take_D.caf", std::chrono::minutes(120));

    service->startRecording();
    fs::last_write_time(*service->audioFileURL(), std::chrono::file_clock::from_sys(now));
    service->shutdown();
    EXPECT_FALSE(service->isRecording());
    EXPECT_FALSE(p.audio->lastEngine()->isRunning());
    EXPECT_FALSE(fs::exists(old));
    for (const auto& kept : std::vector<fs::path>{recent, otherExtension, otherName}) EXPECT_TRUE(fs::exists(kept)) << kept;
    EXPECT_TRUE(p.log->contains("[INFO] Cleaned up 1 orphaned temporary audio files"));
    EXPECT_TRUE(p.log->contains("[INFO] Audio engine shut down"));
    EXPECT_EQ(posted, std::vector<std::string>{"recordingStarted"});  // shutdown posts nothing

    p.log->clear();
    service->shutdown();
    EXPECT_FALSE(p.log->contains("Cleaned up"));
}

// A protected dictation's recording is deleted once transcribed; nothing of this process may keep
// it open after that (the hold's descriptor would keep the deleted audio readable through /proc).
TEST_F(AudioServiceTest, ADiscardedRecordingIsLetGoAtOnce) {
    const auto openDescriptorsOf = [](const fs::path& file) {
        int n = 0;
        for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            const auto target = fs::read_symlink(fd.path(), ec).string();
            n += !ec && target.find(file.filename().string()) != std::string::npos;
        }
        return n;
    };
    service->startRecording();
    service->stopRecording();
    const auto recording = *service->audioFileURL();
    ASSERT_GT(openDescriptorsOf(recording), 0) << "held while the dictation may still need it";
    service->discardRecording(recording);
    EXPECT_FALSE(fs::exists(recording));
    EXPECT_EQ(openDescriptorsOf(recording), 0);
}

}  // namespace
