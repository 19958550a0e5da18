#include "SpeechRecognizerContract.h"

#include "platform/linux/audio/PocketSphinxRecognizer.h"
#include "platform/linux/audio/SndAudioFile.h"
#include "platform/memory/MemoryAudioEngine.h"
#include "platform/memory/MemoryPlatform.h"

#include <chrono>
#include <thread>

namespace vantrel::speechtest {
namespace {

using platform::linux_audio::PocketSphinxRecognizer;
using platform::linux_audio::SndAudioFile;

// Buffers of 1024 frames as the capture delivers them.
std::vector<platform::AudioBufferRef> buffersOf(const std::filesystem::path& wav) {
    auto file = SndAudioFile::openForReading(wav);
    std::vector<platform::AudioBufferRef> out;
    for (;;) {
        auto buffer = platform::AudioPCMBuffer::make(file->processingFormat(), 1024);
        file->read(buffer, 1024);
        if (buffer.frameLength == 0) break;
        out.push_back(std::make_shared<const platform::AudioPCMBuffer>(std::move(buffer)));
    }
    return out;
}

struct PocketSphinxBackend {
    // Measured on flite's rms voice: 0 to 8% on this sentence.
    static constexpr double maxWordErrorRate = 0.25;

    platform::memory::MemoryPlatform p;
    std::shared_ptr<PocketSphinxRecognizer> service = std::make_shared<PocketSphinxRecognizer>();

    std::shared_ptr<platform::SpeechRecognizer> recognizer() { return service; }
    std::filesystem::path speechFile(const std::string& text) {
        const auto wav = p.paths->temporary() / "speech.wav";
        if (!std::filesystem::exists(wav)) {
            EXPECT_TRUE(synthesize(text, wav));
        }
        return wav;
    }
    std::vector<platform::AudioBufferRef> speech(const std::string& text) { return buffersOf(speechFile(text)); }
    // Results reach the main queue from the recognizer's threads: run it until they are there.
    template <typename Pred>
    bool waitUntil(Pred done, std::chrono::seconds limit = std::chrono::seconds(60)) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            p.loop->runUntilIdle();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Time for anything that should not come to show up.
    void settle() {
        waitUntil([] { return false; }, std::chrono::seconds(1));
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P(PocketSphinx, SpeechRecognizerContract, PocketSphinxBackend);

// Long requests are cut where the speaker pauses: the request tells whether the audio processed
// so far ends in speech or in a pause.
TEST(PocketSphinxRecognizer, MarksPausesInTheRequest) {
    PocketSphinxBackend backend;
    auto english = backend.service->recognizer("en-US");
    const auto speech = backend.speech("we should hire two more engineers");
    auto request = std::make_shared<platform::SpeechAudioBufferRecognitionRequest>();
    RecordedCallbacks calls;
    english->recognitionTask(request, calls.handler());
    const auto silence = platform::memory::MemoryAudioEngine::buffer(std::vector<float>(1024, 0.0f), 16000);

    for (std::size_t i = 0; i < speech.size() / 2; ++i) request->append(speech[i]);
    EXPECT_TRUE(backend.waitUntil([&] { return request->isSpeechActive(); }));
    for (int i = 0; i < 8; ++i) request->append(silence);  // half a second of quiet
    EXPECT_TRUE(backend.waitUntil([&] { return !request->isSpeechActive(); }));
    for (std::size_t i = speech.size() / 2; i < speech.size(); ++i) request->append(speech[i]);
    EXPECT_TRUE(backend.waitUntil([&] { return request->isSpeechActive(); }));
    request->endAudio();
    EXPECT_TRUE(backend.waitUntil([&] { return calls.hasFinalOrError(); }));
    EXPECT_FALSE(request->isSpeechActive());
}

TEST(PocketSphinxRecognizer, LocaleFromTheEnvironment) {
    EXPECT_EQ(PocketSphinxRecognizer::localeIdentifierFromPosix("en_GB.UTF-8"), "en-GB");
    EXPECT_EQ(PocketSphinxRecognizer::localeIdentifierFromPosix("de_DE@euro"), "de-DE");
    EXPECT_EQ(PocketSphinxRecognizer::localeIdentifierFromPosix("C"), "en-US");
    EXPECT_EQ(PocketSphinxRecognizer::localeIdentifierFromPosix("POSIX"), "en-US");
}

TEST(PocketSphinxRecognizer, UnavailableWithoutTheModel) {
    platform::memory::MemoryPlatform p;
    auto service = std::make_shared<PocketSphinxRecognizer>(
        platform::linux_audio::PocketSphinxModel::inFolder(p.paths->temporary() / "none"));
    auto english = service->recognizer("en-US");
    ASSERT_TRUE(english);
    EXPECT_FALSE(english->isAvailable());
    auto request = std::make_shared<platform::SpeechAudioBufferRecognitionRequest>();
    RecordedCallbacks calls;
    english->recognitionTask(request, calls.handler());
    request->endAudio();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!calls.hasFinalOrError() && std::chrono::steady_clock::now() < until) {
        p.loop->runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::lock_guard lock(calls.mutex);
    ASSERT_EQ(calls.errors.size(), 1u);
    EXPECT_EQ(calls.errors[0].message, "The speech model is not installed");
}

}  // namespace
}  // namespace vantrel::speechtest
