// Streaming and file recognition with the real recognizer (PocketSphinx) on speech made with
// flite at test time and on recorded read speech from pocketsphinx-testdata. Assertions are
// loose: a word error rate under a measured bound, not exact strings.
//
// Bounds, measured on this decoder (0.8+5prealpha, en-us model, no flat-lexicon second pass):
// flite's rms voice 0-12% per sentence (22% for the hinted one), and within the same bound for a
// recording of several sentences heard whole; recorded read speech 12-43% per file, 27% over the
// three used here.
#include "speech/FileTranscription.h"
#include "speech/TranscriptionService.h"

#include "SpeechAudioFiles.h"
#include "SpeechFixtures.h"
#include "platform/linux/audio/LinuxAudioServices.h"
#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

using namespace vantrel;
using namespace vantrel::speechtest;
using platform::AudioBufferRef;
namespace fs = std::filesystem;

namespace {

constexpr double kFliteBound = 0.20;
// The hinted sentence has nine words; without the decoder's second pass "the invoice" is heard
// as "in voice", two of them.
constexpr double kHintedSentenceBound = 0.25;
// "lunch is on me" is four words, and the awb voice's "on me" is heard as "only" with or without
// hints.
constexpr double kOrdinaryWordsBound = 0.5;
constexpr double kRecordedBound = 0.50;

// The installed recognizer as one that hears at most `seconds` in a request: its streams are broken
// and joined again, as a recognizer with such a limit needs.
class LimitedRecognizer final : public platform::SpeechRecognizer {
public:
    LimitedRecognizer(std::shared_ptr<platform::SpeechRecognizer> inner, double seconds)
        : inner_(std::move(inner)), seconds_(seconds) {}
    platform::LocaleRecognizerRef recognizer(const std::string& identifier) override {
        auto locale = inner_->recognizer(identifier);
        return locale ? std::make_shared<Locale>(std::move(locale), seconds_) : nullptr;
    }
    std::string systemLocaleIdentifier() const override { return inner_->systemLocaleIdentifier(); }

private:
    class Locale final : public platform::LocaleRecognizer {
    public:
        Locale(platform::LocaleRecognizerRef inner, double seconds) : inner_(std::move(inner)), seconds_(seconds) {}
        const std::string& localeIdentifier() const override { return inner_->localeIdentifier(); }
        bool isAvailable() const override { return inner_->isAvailable(); }
        platform::SpeechRecognitionTaskRef recognitionTask(
            std::shared_ptr<platform::SpeechAudioBufferRecognitionRequest> request,
            platform::RecognitionHandler handler) override {
            return inner_->recognitionTask(std::move(request), std::move(handler));
        }
        platform::SpeechRecognitionTaskRef recognitionTask(const platform::SpeechURLRecognitionRequest& request,
                                                           platform::RecognitionHandler handler) override {
            return inner_->recognitionTask(request, std::move(handler));
        }
        std::optional<double> longestWholeUtterance() const override { return seconds_; }

    private:
        platform::LocaleRecognizerRef inner_;
        double seconds_;
    };
    std::shared_ptr<platform::SpeechRecognizer> inner_;
    double seconds_;
};

class SpeechRecognitionTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::linux_audio::installLinuxAudioServices();
        makeService();
    }
    // The services over the recognizer installed now.
    void makeService() {
        RecognitionSources sources;
        sources.recentTerms = [this] { return recentTerms; };
        sources.settings = [this] { return settings; };
        sources.frontmostAppName = [this] { return application; };
        service = std::make_shared<TranscriptionService>(sources);
        files = std::make_shared<FileTranscription>(service);
        service->setOnPartialResult([this](const std::string& t) {
            std::lock_guard lock(mutex);
            partials.push_back(t);
        });
        service->setOnFinalResult([this](const std::string& t) {
            std::lock_guard lock(mutex);
            finals.push_back(t);
        });
    }

    // Results come from the recognizer's threads through the main queue: run it until done.
    template <typename Pred>
    bool pumpUntil(Pred done, std::chrono::seconds limit = std::chrono::seconds(90)) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            p.loop->runUntilIdle();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    std::size_t finalCount() {
        std::lock_guard lock(mutex);
        return finals.size();
    }
    fs::path speech(const std::string& text, const std::string& name, const std::string& voice = "rms") {
        const auto wav = p.paths->temporary() / (name + ".wav");
        EXPECT_TRUE(synthesize(text, wav, voice)) << "flite";
        return wav;
    }
    fs::path recordingOf(const fs::path& wav) { return speechtest::recordingOf(wav, p.paths->temporary()); }
    // Streams the audio as the capture would, the fake clock moving with it, then ends it.
    std::string stream(const std::vector<AudioBufferRef>& audio) {
        service->resetStreamingState();
        service->prepareSession(true);
        service->startStreaming(true);
        for (const auto& b : audio) {
            service->appendAudioBuffer(b);
            p.loop->advance(platform::Duration(b->frameLength / b->format.sampleRate));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));  // about the pace the decoder keeps
        }
        service->endStreamingAudio();
        EXPECT_TRUE(pumpUntil([&] { return finalCount() > 0; })) << "no final result";
        pumpUntil([] { return false; }, std::chrono::seconds(1));
        std::lock_guard lock(mutex);
        EXPECT_EQ(finals.size(), 1u);
        return finals.empty() ? std::string() : finals.back();
    }
    std::string transcribe(const fs::path& recording) {
        std::optional<TranscriptionOutcome> outcome;
        files->transcribeRecordedFile(recording, [&](TranscriptionOutcome o) { outcome = std::move(o); });
        EXPECT_TRUE(pumpUntil([&] { return outcome.has_value(); }));
        if (!outcome) return {};
        EXPECT_TRUE(outcome->ok()) << outcome->errorDescription();
        return outcome->ok() ? outcome->value() : std::string();
    }

    platform::memory::MemoryPlatform p;
    std::shared_ptr<TranscriptionService> service;
    std::shared_ptr<FileTranscription> files;
    std::vector<std::string> recentTerms;
    RecognitionSettings settings;
    std::optional<std::string> application;
    std::mutex mutex;
    std::vector<std::string> partials, finals;
};

TEST_F(SpeechRecognitionTest, StreamingGivesPartialsThenAFinalCloseToWhatWasSaid) {
    const std::string said = "please send the report to the team before the meeting on monday morning";
    const std::string heard = stream(buffersOf(speech(said, "short")));
    EXPECT_LE(wordErrorRate(said, heard), kFliteBound) << heard;
    std::lock_guard lock(mutex);
    EXPECT_FALSE(partials.empty());
    EXPECT_LE(wordErrorRate(said, partials.back()), 0.5) << partials.back();
}

TEST_F(SpeechRecognitionTest, HintsBringUnknownNamesInTheirWrittenForm) {
    const std::string said = "please forward the invoice to Zovi Ridi before Friday";
    recentTerms = {"Zovi Ridi"};
    const std::string heard = stream(buffersOf(speech(said, "names")));
    EXPECT_NE(heard.find("Zovi Ridi"), std::string::npos) << heard;
    EXPECT_LE(wordErrorRate(said, heard), kHintedSentenceBound) << heard;
}

// The hints of one request replace those of the one before on the same decoder: names added for
// an earlier request are still known, and new ones are learned, without a stale hint model left.
TEST_F(SpeechRecognitionTest, HintsThatChangeBetweenRequestsReplaceTheEarlierOnes) {
    const std::string said = "please forward the invoice to Zovi Ridi before Friday";
    const auto audio = buffersOf(speech(said, "names"));
    for (const auto& hints : std::vector<std::vector<std::string>>{{"Zovi Ridi"}, {"Tamrin Okafor"}, {"Zovi Ridi"}}) {
        recentTerms = hints;
        {
            std::lock_guard lock(mutex);
            finals.clear();
        }
        const std::string heard = stream(audio);
        const bool hinted = hints.front() == "Zovi Ridi";
        EXPECT_EQ(heard.find("Zovi Ridi") != std::string::npos, hinted) << hints.front() << ": " << heard;
        if (hinted) {
            EXPECT_LE(wordErrorRate(said, heard), kHintedSentenceBound) << heard;
        }
    }
}

// A short hint list, the fixed hints and the name of the application in front, must not weigh
// more per word than a long one: ordinary words that sound a little like a hint stay what was said.
TEST_F(SpeechRecognitionTest, AShortHintListWithTheApplicationsNameLeavesOrdinaryWordsAlone) {
    application = "Tk";
    std::set<std::string> hintWords;
    for (const auto& hint : service->contextualStrings())
        for (auto& word : comparableWords(hint)) hintWords.insert(std::move(word));
    ASSERT_TRUE(hintWords.contains("tk"));
    for (const char* voice : {"rms", "awb"}) {
        for (const std::string said : {"please send the report to the finance team", "lunch is on me"}) {
            {
                std::lock_guard lock(mutex);
                finals.clear();
            }
            const std::string heard = stream(buffersOf(speech(said, "ordinary", voice)));
            for (const auto& word : comparableWords(heard))
                EXPECT_FALSE(hintWords.contains(word)) << voice << ": " << heard;
            EXPECT_LE(wordErrorRate(said, heard), kOrdinaryWordsBound) << voice << ": " << heard;
        }
    }
}

// A replacement's spoken side is a hint of two words whose first is common. What follows that
// word stays what was said ("my dress" is not heard as "my address"), and the phrase itself is
// still heard.
TEST_F(SpeechRecognitionTest, APhraseHintLeavesWhatFollowsItsCommonFirstWordAlone) {
    settings.customReplacements = {{"my address", "12 Oak Street"}};
    for (const char* voice : {"rms", "awb"}) {
        for (const auto& [said, phrase] : {std::pair{"my dress was too long", "my dress"},
                                           std::pair{"please send my address to the office", "my address"}}) {
            {
                std::lock_guard lock(mutex);
                finals.clear();
            }
            const std::string heard = stream(buffersOf(speech(said, "phrase", voice)));
            EXPECT_NE(heard.find(phrase), std::string::npos) << voice << ": " << heard;
        }
    }
}

// A dictation of about 30 s, heard by the recognizer as one utterance: no break, one segment, every
// phrase once. Given to a recognizer that hears 20 s at most, the same stream is broken (flite leaves
// only about 50 ms between sentences, so at its longest wait for a pause) and its segments meet by
// the times of their words: no phrase twice either, and about as well heard.
TEST_F(SpeechRecognitionTest, LongDictationIsOneUtteranceAndPastALimitJoinedByWordTimes) {
    const std::string said =
        "the quarterly numbers came in higher than expected. sales grew in every region except the north, where "
        "two large customers delayed their orders until next year. we should hire two more engineers before the "
        "end of the year, and the new office opens in march. please review the budget and send me your comments "
        "by thursday, so that we can discuss them in the meeting on friday afternoon. thank you all for your hard "
        "work this quarter.";
    const auto audio = buffersOf(speech(said, "long"));
    // Longer than a 20 s segment and its longest wait for a pause: a limited recognizer cuts it.
    ASSERT_GT(audio.size() * 1024 / 16000.0, 25.5) << "the passage must outlast one segment";
    const std::string whole = stream(audio);
    auto diagnostics = service->streamingDiagnostics();
    EXPECT_EQ(diagnostics.forcedSegmentBreakCount, 0);
    EXPECT_EQ(diagnostics.finalizedSegmentCount, 1);
    EXPECT_LE(wordErrorRate(said, whole), kFliteBound) << whole;
    EXPECT_FALSE(saysAPhraseTwice(said, whole)) << whole;

    platform::Platform::update([](platform::Services& s) {
        s.speechRecognizer = std::make_shared<LimitedRecognizer>(s.speechRecognizer, 20);
    });
    makeService();
    {
        std::lock_guard lock(mutex);
        finals.clear();
    }
    const std::string joined = stream(audio);
    diagnostics = service->streamingDiagnostics();
    EXPECT_GE(diagnostics.forcedSegmentBreakCount, 1);
    EXPECT_GE(diagnostics.finalizedSegmentCount, 2);
    EXPECT_LE(wordErrorRate(said, joined), kFliteBound) << joined;
    EXPECT_FALSE(saysAPhraseTwice(said, joined)) << joined;
}

// About 11 s, which a recognizer that limits requests would be given in two pieces: heard whole, it
// is heard as well as a sentence, and says no phrase twice.
TEST_F(SpeechRecognitionTest, FileTranscriptionOfALongRecordingIsOneUtterance) {
    const std::string said =
        "good morning everyone. thank you for joining the call today. we will start with a short update on "
        "the project. the design is finished and the first version is ready for testing.";
    const auto recording = recordingOf(speech(said, "meeting"));
    const std::string heard = transcribe(recording);
    EXPECT_LE(wordErrorRate(said, heard), kFliteBound) << heard;
    EXPECT_TRUE(p.log->contains("Reliable transcription reduced to single-pass file transcription"));
    EXPECT_FALSE(p.log->contains("Starting reliable chunked file transcription"));
    for (const auto& e : fs::directory_iterator(p.paths->temporary()))
        EXPECT_FALSE(e.path().filename().string().starts_with("vantrel-slice-")) << e.path();
}

TEST_F(SpeechRecognitionTest, RecordedReadSpeech) {
    struct Case {
        const char* file;
        const char* said;
    };
    const Case cases[] = {
        {"sense_and_sensibility_01_austen_64kb-0880.wav", "he was not an ill disposed young man"},
        {"sense_and_sensibility_01_austen_64kb-0930.wav", "he might even have been made amiable himself"},
        {"sense_and_sensibility_01_austen_64kb-0890.wav",
         "unless to be rather cold hearted and rather selfish is to be ill disposed"},
    };
    double errors = 0;
    double words = 0;
    for (const auto& c : cases) {
        const auto source = librivoxFolder() / c.file;
        ASSERT_TRUE(fs::exists(source)) << source;
        const std::string heard = transcribe(recordingOf(source));
        const double n = static_cast<double>(comparableWords(c.said).size());
        errors += wordErrorRate(c.said, heard) * n;
        words += n;
        std::printf("recorded: %s -> %s (WER %.2f)\n", c.said, heard.c_str(), wordErrorRate(c.said, heard));
    }
    EXPECT_LE(errors / words, kRecordedBound);
}

// The final result must not read worse than the last partial the overlay showed: over recorded
// read speech, where the decoder is least sure, it makes no more word errors than the partials did.
TEST_F(SpeechRecognitionTest, TheFinalMakesNoMoreErrorsThanTheLastPartial) {
    const std::pair<const char*, const char*> cases[] = {
        {"sense_and_sensibility_01_austen_64kb-0880.wav", "he was not an ill disposed young man"},
        {"sense_and_sensibility_01_austen_64kb-0890.wav",
         "unless to be rather cold hearted and rather selfish is to be ill disposed"},
        {"sense_and_sensibility_01_austen_64kb-0930.wav", "he might even have been made amiable himself"},
    };
    double partialErrors = 0;
    double finalErrors = 0;
    for (const auto& [file, said] : cases) {
        {
            std::lock_guard lock(mutex);
            partials.clear();
            finals.clear();
        }
        const std::string heard = stream(buffersOf(librivoxFolder() / file));
        std::string lastPartial;
        {
            std::lock_guard lock(mutex);
            ASSERT_FALSE(partials.empty()) << file;
            lastPartial = partials.back();
        }
        const double n = static_cast<double>(comparableWords(said).size());
        partialErrors += wordErrorRate(said, lastPartial) * n;
        finalErrors += wordErrorRate(said, heard) * n;
        std::printf("partial: %s\nfinal:   %s\n", lastPartial.c_str(), heard.c_str());
    }
    EXPECT_LE(finalErrors, partialErrors + 0.5);
}

}  // namespace
