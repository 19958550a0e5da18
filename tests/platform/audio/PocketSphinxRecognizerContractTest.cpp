#include "SpeechRecognizerContract.h"

#include "platform/linux/audio/NormalisationMemory.h"
#include "platform/linux/audio/PocketSphinxDecoder.h"
#include "platform/linux/audio/PocketSphinxRecognizer.h"
#include "platform/linux/audio/SndAudioFile.h"
#include "platform/memory/MemoryAudioEngine.h"
#include "platform/memory/MemoryPlatform.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <thread>

namespace vantrel::speechtest {
namespace {

using platform::linux_audio::FlitePronouncer;
using platform::linux_audio::NormalisationMemory;
using platform::linux_audio::PocketSphinxDecoder;
using platform::linux_audio::PocketSphinxModel;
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

// One dictation's stream through the recognizer, fed as the capture hands it over: its final text.
// With `heldFor`, the key is still held after that many seconds while the recognizer hears them.
std::string streamed(PocketSphinxBackend& backend, PocketSphinxRecognizer& service,
                     const std::vector<platform::AudioBufferRef>& audio, double heldFor = 0) {
    auto request = std::make_shared<platform::SpeechAudioBufferRecognitionRequest>();
    request->options.shouldReportPartialResults = true;
    RecordedCallbacks calls;
    service.recognizer("en-US")->recognitionTask(request, calls.handler());
    double seconds = 0;
    bool held = heldFor <= 0;
    for (const auto& buffer : audio) {
        request->append(buffer);
        seconds += buffer->frameLength / buffer->format.sampleRate;
        if (!held && seconds >= heldFor) {
            held = true;
            EXPECT_TRUE(backend.waitUntil([&] { return calls.count() > 0; }));
            backend.settle();  // the recognizer is done with what it has before more comes
        }
    }
    request->endAudio();
    EXPECT_TRUE(backend.waitUntil([&] { return calls.hasFinalOrError(); }));
    std::lock_guard lock(calls.mutex);
    return calls.finals.empty() ? std::string() : calls.finals.front();
}

// The same samples streamed by a bare decoder from the given normalisation, as the recognizer
// fed them before it learned the microphone while the key is held.
std::string streamedFrom(const std::optional<std::vector<float>>& mean, const std::filesystem::path& wav) {
    PocketSphinxDecoder decoder(PocketSphinxModel::standard(), std::make_shared<FlitePronouncer>());
    if (mean) {
        EXPECT_TRUE(decoder.setLiveNormalisation(*mean));
    }
    decoder.startUtterance();
    for (const auto& buffer : buffersOf(wav)) {
        std::vector<std::int16_t> pcm;
        for (std::uint32_t i = 0; i < buffer->frameLength; ++i)
            pcm.push_back(static_cast<std::int16_t>(std::lround(std::clamp(buffer->channels[0][i], -1.0f, 1.0f) * 32767.0f)));
        decoder.process(pcm.data(), pcm.size());
    }
    return decoder.endUtterance().formattedString;
}

// The first dictation on a machine that never dictated streams from the model's default
// normalisation, which mishears the opening words; the recognizer learns the microphone from what
// it heard while the key is held (or at the end of one that ends first) and hears the utterance
// again, so the opening comes out as a later dictation's would.
TEST(PocketSphinxRecognizer, TheFirstStreamInANewHomeHearsItsOpening) {
    PocketSphinxBackend backend;
    const std::string said = "please send the quarterly report to the finance team before noon today";
    const auto wav = backend.p.paths->temporary() / "report.wav";
    ASSERT_TRUE(synthesize(said, wav));
    const std::string fromDefault = streamedFrom(std::nullopt, wav);
    EXPECT_LT(openingHeard(said, fromDefault), 3) << "the default no longer mishears: " << fromDefault;
    for (const double heldFor : {1.5, 0.0}) {
        SCOPED_TRACE(heldFor > 0 ? "learned while held" : "fed at once, learned when the recognizer caught up");
        PocketSphinxRecognizer newHome;
        const std::string first = streamed(backend, newHome, buffersOf(wav), heldFor);
        EXPECT_GE(openingHeard(said, first), 3) << first;
        EXPECT_LE(wordErrorRate(said, first), 0.2) << first;
    }
}

// Twin: a stream that starts from a learned normalisation is heard as before, with nothing heard
// twice; and what the first stream in a new home leaves is a normalisation later ones start from.
TEST(PocketSphinxRecognizer, AStreamFromALearnedMicrophoneIsHeardOnce) {
    PocketSphinxBackend backend;
    const auto kept = backend.p.paths->temporary() / "normalisation";
    const auto earlier = backend.p.paths->temporary() / "earlier.wav";
    const auto report = backend.p.paths->temporary() / "report.wav";
    ASSERT_TRUE(synthesize("the quarterly numbers came in higher than expected", earlier));
    const std::string said = "please send the quarterly report to the finance team before noon today";
    ASSERT_TRUE(synthesize(said, report));
    {
        PocketSphinxRecognizer firstStart(PocketSphinxModel::standard(), kept);
        EXPECT_FALSE(streamed(backend, firstStart, buffersOf(earlier)).empty());
    }
    const auto learned = NormalisationMemory(kept).last();
    ASSERT_TRUE(learned);
    PocketSphinxRecognizer nextStart(PocketSphinxModel::standard(), kept);
    const std::string heard = streamed(backend, nextStart, buffersOf(report));
    EXPECT_EQ(heard, streamedFrom(learned, report));
    EXPECT_GE(openingHeard(said, heard), 3) << heard;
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
    // Said about the file, as the recognizer's own failure: no text can come until it is there.
    const auto folder = p.paths->temporary() / "none" / "en-us";
    EXPECT_EQ(english->unavailableReason(),
              "The speech model at " + folder.string() + " cannot be read: it does not exist");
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
    EXPECT_EQ(calls.errors[0].message, english->unavailableReason());
    EXPECT_TRUE(calls.errors[0].recognizerCannotRun());
}

}  // namespace
}  // namespace vantrel::speechtest
