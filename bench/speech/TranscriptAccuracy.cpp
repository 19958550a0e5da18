// Word error of each text a dictation can end with, side by side over one speech set: the last
// partial (what the overlay showed at key-up), the streaming final, the file transcript of the
// recording, and the transcript the session chooses from them. The set is made at run time:
// dictation-like sentences spoken by flite's two usable voices, and the recorded speech of
// pocketsphinx-testdata (read sentences, playing cards). Streaming runs at three times the capture's pace with the fake clock
// moving with the audio, which the decoder keeps up with.
//
//     bench/bench_transcript_accuracy [--each]     --each prints every utterance's four texts
#include "dictation/TranscriptScoring.h"
#include "dictation/session/TranscriptSelection.h"
#include "platform/linux/audio/LinuxAudioServices.h"
#include "platform/memory/MemoryPlatform.h"
#include "speech/FileTranscription.h"
#include "speech/TranscriptionService.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"

#include "SpeechAudioFiles.h"
#include "SpeechFixtures.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

using namespace vantrel;
using namespace vantrel::speechtest;
using platform::AudioBufferRef;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kSentences = {
    "can we move the meeting to friday afternoon",
    "the dentist appointment is tuesday three thirty",
    "please send the report to the team before the meeting on monday morning",
    "we moved to two fifty oak avenue last spring",
    "can you book room five sixteen for the review",
    "the quarterly numbers came in higher than expected",
    "two large customers delayed their orders until next year",
    "we should hire two more engineers before the end of the year",
    "the new office opens in march and the old one closes in april",
    "please review the budget and send me your comments by thursday",
    "the design team finished the first version of the new website",
    "customers asked for a simpler way to reset their passwords",
    "the support queue is shorter than it was a month ago",
    "let us move the launch to the second week of june",
    "i will call you back after lunch to talk about the contract",
    "thanks for the quick reply i will look at it tonight",
};
const std::vector<std::string> kVoices = {"rms", "awb"};

struct Utterance {
    std::string name;
    std::string said;
    fs::path wav;
    fs::path recording;
};

struct Texts {
    std::string lastPartial, final, file, chosen;
};

// Everything the four columns count, for one group of utterances.
struct Tally {
    std::size_t words = 0;
    double errors[4] = {0, 0, 0, 0};
    int chosenWorseThanPartial = 0;
    void add(const std::string& said, const Texts& t) {
        const auto n = comparableWords(said).size();
        words += n;
        const std::string* texts[4] = {&t.lastPartial, &t.final, &t.file, &t.chosen};
        for (int i = 0; i < 4; ++i) errors[i] += wordErrorRate(said, *texts[i]) * static_cast<double>(n);
        if (wordErrorRate(said, t.chosen) > wordErrorRate(said, t.lastPartial)) ++chosenWorseThanPartial;
    }
    void print(const char* name, int utterances) const {
        std::printf("%-10s %5d %6zu", name, utterances, words);
        for (double e : errors) std::printf("  %6.1f%%", words ? 100.0 * e / static_cast<double>(words) : 0.0);
        std::printf("  %d\n", chosenWorseThanPartial);
    }
};

class Bench {
public:
    Bench() {
        platform::linux_audio::installLinuxAudioServices();
        service_ = std::make_shared<TranscriptionService>(RecognitionSources{});
        files_ = std::make_shared<FileTranscription>(service_);
        service_->setOnPartialResult([this](const std::string& t) {
            std::lock_guard lock(mutex_);
            partials_.push_back(t);
        });
        service_->setOnFinalResult([this](const std::string& t) {
            std::lock_guard lock(mutex_);
            finals_.push_back(t);
        });
        service_->preWarm();
        pumpUntil([this] { return service_->isWarmedUp(); });
    }

    fs::path folder() const { return p_.paths->temporary(); }

    Texts run(const Utterance& u) {
        const auto audio = buffersOf(u.wav);
        Texts t;
        std::string best;
        t.final = stream(audio, t.lastPartial, best);
        const double duration = static_cast<double>(audio.size()) * 1024.0 / audio.front()->format.sampleRate;
        const auto diagnostics = service_->streamingDiagnostics();
        t.file = text::normalizedWhitespace(transcribe(u.recording));
        t.chosen = chosen(TranscriptSelection::heardText(t.final, t.lastPartial, best).text, t.file, diagnostics, duration);
        return t;
    }

    fs::path recordingOf(const fs::path& wav) { return speechtest::recordingOf(wav, folder()); }

private:
    template <typename Pred>
    void pumpUntil(Pred done) {
        while (!done()) {
            p_.loop->runUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::string stream(const std::vector<AudioBufferRef>& audio, std::string& lastPartial, std::string& best) {
        {
            std::lock_guard lock(mutex_);
            partials_.clear();
            finals_.clear();
        }
        service_->resetStreamingState();
        service_->prepareSession(true);
        service_->startStreaming(true);
        for (const auto& b : audio) {
            service_->appendAudioBuffer(b);
            const platform::Duration length(b->frameLength / b->format.sampleRate);
            p_.loop->advance(length);
            p_.loop->runUntilIdle();
            std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(length / 3));
        }
        service_->endStreamingAudio();
        pumpUntil([this] {
            std::lock_guard lock(mutex_);
            return !finals_.empty();
        });
        // The overlay shows every partial until the final result comes.
        std::lock_guard lock(mutex_);
        for (const auto& partial : partials_)
            if (text::characterCount(best) < text::characterCount(partial)) best = partial;
        lastPartial = partials_.empty() ? std::string() : partials_.back();
        return finals_.front();
    }

    std::string transcribe(const fs::path& recording) {
        std::optional<TranscriptionOutcome> outcome;
        files_->transcribeRecordedFile(recording, [&](TranscriptionOutcome o) { outcome = std::move(o); });
        pumpUntil([&] { return outcome.has_value(); });
        return outcome->ok() ? outcome->value() : std::string();
    }

    // The session's choice once the file transcript is at hand: the streaming text when it is
    // solid or the file could not be transcribed again in time, otherwise the weighing of the two.
    static std::string chosen(const std::string& heard, const std::string& file, const RecognitionDiagnostics& d,
                              double duration) {
        const std::string streaming = text::normalizedWhitespace(heard);
        const auto stats = TranscriptScoring::transcriptStats(streaming);
        const auto assessment = TranscriptScoring::assessRecovery(stats, d, false, duration);
        if (TranscriptSelection::fastPathApplies(stats, assessment, d, false)) return streaming;
        if (!TranscriptSelection::recoveryBudget(assessment.budget, stats, duration)) return streaming;
        const auto fileStats = TranscriptScoring::transcriptStats(file);
        const bool missing = TranscriptScoring::fileMissedStreamingOpening(streaming, file, d);
        return TranscriptSelection::decide(streaming, file, stats, fileStats, d, missing).text;
    }

    platform::memory::MemoryPlatform p_;
    std::shared_ptr<TranscriptionService> service_;
    std::shared_ptr<FileTranscription> files_;
    std::mutex mutex_;
    std::vector<std::string> partials_, finals_;
};

std::vector<Utterance> speechSet(Bench& bench) {
    std::vector<Utterance> set;
    for (const auto& voice : kVoices)
        for (std::size_t i = 0; i < kSentences.size(); ++i) {
            Utterance u{voice + "-" + std::to_string(i), kSentences[i], bench.folder() / (voice + std::to_string(i) + ".wav"), {}};
            if (!synthesize(u.said, u.wav, voice)) {
                std::fprintf(stderr, "flite could not speak with the %s voice\n", voice.c_str());
                std::exit(1);
            }
            set.push_back(std::move(u));
        }
    // Recorded speech and its transcription, one "<s> words </s> (file id)" line each: read
    // sentences of a novel, and playing cards said by another speaker.
    const fs::path read = librivoxFolder();
    for (const auto& [folder, list] : {std::pair{read, read / "transcription"},
                                       std::pair{read.parent_path() / "cards", read.parent_path() / "cards" / "cards.transcription"}}) {
        std::ifstream lines(list);
        for (std::string line; std::getline(lines, line);) {
            const auto open = line.rfind('(');
            const auto close = line.rfind(')');
            if (open == std::string::npos || close <= open) continue;
            std::string said = line.substr(0, open);
            for (const char* tag : {"<s>", "</s>"})
                if (const auto at = said.find(tag); at != std::string::npos) said.erase(at, std::strlen(tag));
            const std::string id = line.substr(open + 1, close - open - 1);
            set.push_back({"recorded-" + id, text::normalizedWhitespace(said), folder / (id + ".wav"), {}});
        }
    }
    for (auto& u : set) u.recording = bench.recordingOf(u.wav);
    return set;
}

}  // namespace

int main(int argc, char** argv) {
    const bool each = argc > 1 && std::strcmp(argv[1], "--each") == 0;
    Bench bench;
    const auto set = speechSet(bench);
    Tally flite, read, all;
    int fliteCount = 0, readCount = 0;
    for (const auto& u : set) {
        const Texts t = bench.run(u);
        const bool recorded = u.name.starts_with("recorded-");
        (recorded ? read : flite).add(u.said, t);
        ++(recorded ? readCount : fliteCount);
        all.add(u.said, t);
        if (each)
            std::printf("%s\n  said:    %s\n  partial: %s\n  final:   %s\n  file:    %s\n  chosen:  %s\n", u.name.c_str(),
                        u.said.c_str(), t.lastPartial.c_str(), t.final.c_str(), t.file.c_str(), t.chosen.c_str());
    }
    std::printf("%-10s %5s %6s  %7s  %7s  %7s  %7s  %s\n", "set", "utts", "words", "partial", "final", "file", "chosen",
                "chosen>partial");
    flite.print("flite", fliteCount);
    read.print("recorded", readCount);
    all.print("all", fliteCount + readCount);
    return 0;
}
