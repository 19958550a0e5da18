// The whole road of the speech code on the real services: flite speech played into the private
// PulseAudio server's microphone is captured, written to the recording and recognized while it
// plays; the recording is then transcribed as a file.
#include "speech/AudioService.h"
#include "speech/FileTranscription.h"
#include "speech/TranscriptionService.h"

#include "SpeechFixtures.h"
#include "support/TestMicrophone.h"
#include "platform/linux/audio/LinuxAudioServices.h"
#include "platform/linux/audio/SndAudioFile.h"
#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

using namespace vantrel;
using namespace vantrel::speechtest;
namespace fs = std::filesystem;

namespace {

TEST(SpeechCaptureRoad, MicrophoneToRecordingAndText) {
    // Without the private server there is no microphone to play into, so the test is skipped
    // rather than failed.
    if (!std::getenv("PULSE_SERVER")) GTEST_SKIP() << "PULSE_SERVER is not set: no private PulseAudio server to speak into";
    platform::memory::MemoryPlatform p;
    platform::linux_audio::installLinuxAudioServices();
    auto transcription = std::make_shared<TranscriptionService>(
        RecognitionSources{{}, {}, [] { return std::vector<std::string>{}; }, {}});
    auto audio = std::make_shared<AudioService>(
        [transcription](const platform::AudioBufferRef& b) { transcription->appendAudioBuffer(b); });
    // Guards finals, which the result callback fills and the waits below read.
    std::mutex mutex;
    std::vector<std::string> finals;
    transcription->setOnFinalResult([&](const std::string& t) {
        std::lock_guard lock(mutex);
        finals.push_back(t);
    });
    // Runs the main queue until done() holds or the limit passes. done() is asked once more at the
    // end, so a result from the last round still counts; a condition that is always false just
    // runs the queue for the whole limit.
    auto pump = [&](auto done, std::chrono::seconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until && !done()) {
            p.loop->runUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    };

    const std::string said = "please call the office tomorrow morning";
    const auto wav = p.paths->temporary() / "said.wav";
    ASSERT_TRUE(synthesize(said, wav));

    // Keeps the highest level seen, because the level at the time of the check may already be that
    // of the silence after the speech.
    std::atomic<float> loudest{0};
    audio->addObserver([&](AudioService::Property property) {
        if (property == AudioService::Property::audioLevel) loudest = std::max(loudest.load(), audio->audioLevel());
    });
    // Streaming starts before the microphone does, so the first captured buffers already have a
    // stream to go to.
    transcription->resetStreamingState();
    transcription->prepareSession(true);
    transcription->startStreaming(true);
    audio->startRecording();
    // Returns only when paplay has exited, so the whole sentence has been played by then; the
    // pause after it leaves the capture time to take in the end.
    ASSERT_TRUE(runProgram({"paplay", "--device=" + testsupport::microphoneSink(), wav.string()}));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    pump([] { return false; }, std::chrono::seconds(1));  // the levels reach the main queue
    EXPECT_GT(loudest.load(), 0.1f);
    // The capture stops before the stream is ended, so the end comes after the last buffer.
    audio->stopRecording();
    transcription->endStreamingAudio();
    // The lock is held only while looking: the callback takes the same mutex, and holding it while
    // the queue runs could block the result being waited for.
    ASSERT_TRUE(pump([&] {
        std::lock_guard lock(mutex);
        return !finals.empty();
    }, std::chrono::seconds(60)));
    {
        std::lock_guard lock(mutex);
        // The sentence has six words, so two errors pass (2 / 6 = 0.33) and three do not (0.5).
        EXPECT_LE(wordErrorRate(said, finals[0]), 0.35) << finals[0];
    }

    // The recording: 16-bit mono Core Audio Format at the microphone's rate, as long as the speech.
    const auto url = audio->audioFileURL();
    ASSERT_TRUE(url);
    auto recording = platform::linux_audio::SndAudioFile::openForReading(*url);
    EXPECT_EQ(recording->fileSettings().container, platform::AudioContainer::caf);
    EXPECT_EQ(recording->fileSettings().bitDepth, 16u);
    EXPECT_EQ(recording->processingFormat().channelCount, 1u);
    const double seconds = static_cast<double>(recording->length()) / recording->processingFormat().sampleRate;
    // flite writes 16 kHz, so 48000 frames would be 3 s. The recording may be longer, since it
    // also holds the silence around the speech.
    const double spoken = static_cast<double>(platform::linux_audio::SndAudioFile::openForReading(wav)->length()) / 16000;
    EXPECT_GE(seconds, spoken);

    // Empty until the callback answers, which tells a transcription still running from one that
    // failed.
    std::optional<TranscriptionOutcome> outcome;
    auto files = std::make_shared<FileTranscription>(transcription);
    files->transcribeRecordedFile(*url, [&](TranscriptionOutcome o) { outcome = std::move(o); });
    ASSERT_TRUE(pump([&] { return outcome.has_value(); }, std::chrono::seconds(60)));
    ASSERT_TRUE(outcome->ok()) << outcome->errorDescription();
    EXPECT_LE(wordErrorRate(said, outcome->value()), 0.35) << outcome->value();
}

}  // namespace
