// Word error of each text a dictation can end with, side by side over one speech set: the last
// partial (what the overlay showed at key-up), the streaming final, the file transcript of the
// recording, and the transcript the session chooses from them. The set is made at run time:
// dictation-like sentences spoken by flite's two usable voices, and the recorded speech of
// pocketsphinx-testdata (read sentences, playing cards). Streaming runs at three times the capture's pace with the fake clock
// moving with the audio, which the decoder keeps up with.
//
// The set is recognized twice: without any hint, and with the hints a dictation passes (the fixed
// ones, the name of the application in front, the recent terms of earlier dictations, the
// learned vocabulary and the spoken side of a replacement, "my address", a phrase whose first word
// is common). Each utterance is dictated into one of a few common applications; a few sentences
// say hint words, the others say none, and the two groups' word error is printed for both runs,
// as is that of the sentences that say a phrase's first word without its next. In both runs the
// recognizer hears the command phrases, as the application's does. For each utterance the words
// the chosen text lost and gained against the last partial are counted: a reference word the
// partial had right and the chosen text has not is lost, one the other way round is gained.
//
//     bench/bench_transcript_accuracy [--each] [--new-user]
//         --each       prints every utterance's four texts
//         --new-user   hints of a user without history: the fixed ones and the application's name
#include "dictation/TranscriptScoring.h"
#include "dictation/VoiceCommand.h"
#include "dictation/session/TranscriptSelection.h"
#include "platform/linux/audio/LinuxAudioServices.h"
#include "platform/memory/MemoryPlatform.h"
#include "speech/FileTranscription.h"
#include "speech/RecognitionHints.h"
#include "speech/TranscriptionService.h"
#include "speech/WorkflowMemoryService.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"

#include "SpeechAudioFiles.h"
#include "SpeechFixtures.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

#include <unistd.h>

using namespace vantrel;
using namespace vantrel::speechtest;
using platform::AudioBufferRef;
namespace fs = std::filesystem;

namespace {

// The WM_CLASS names of a Tk entry, a browser, an editor, a terminal and a chat client.
const std::vector<std::string> kApplications = {"Tk", "Firefox", "Code", "XTerm", "Slack"};

struct Sentence {
    std::string said;
    // The application it is dictated into; empty: the next of kApplications in turn.
    std::string application;
};

const std::vector<Sentence> kSentences = {
    {"can we move the meeting to friday afternoon", ""},
    {"the dentist appointment is tuesday three thirty", ""},
    {"please send the report to the team before the meeting on monday morning", ""},
    {"we moved to two fifty oak avenue last spring", ""},
    {"can you book room five sixteen for the review", ""},
    {"the quarterly numbers came in higher than expected", ""},
    {"two large customers delayed their orders until next year", ""},
    {"we should hire two more engineers before the end of the year", ""},
    {"the new office opens in march and the old one closes in april", ""},
    {"please review the budget and send me your comments by thursday", ""},
    {"the design team finished the first version of the new website", ""},
    {"customers asked for a simpler way to reset their passwords", ""},
    {"the support queue is shorter than it was a month ago", ""},
    {"let us move the launch to the second week of june", ""},
    {"i will call you back after lunch to talk about the contract", ""},
    {"thanks for the quick reply i will look at it tonight", ""},
    // Heard as the application's name when that name weighed like a frequent word.
    {"please send the report to the finance team", "Tk"},
    {"lunch is on me", "Tk"},
    // Sentences that say hint words: names and terms of earlier dictations, learned words, the
    // application's own name.
    {"please forward the invoice to Zovi Ridi before friday", "Firefox"},
    {"ask Tamrin Okafor to review the JavaScript changes", "Code"},
    {"the Kubernetes cluster needs more memory", "XTerm"},
    {"post the summary in Slack when the build is green", "Slack"},
    {"open the dashboard in Firefox and check the numbers", "Firefox"},
    {"the Postgres backup finished last night", "XTerm"},
    // The first word of the replacement's phrase without its next, and the phrase itself.
    {"my dress was too long", ""},
    {"i left my keys at the office", ""},
    {"please send my address to the office", ""},
};
const std::vector<std::string> kVoices = {"rms", "awb"};

// Earlier dictations, whose terms the recent-terms memory holds.
const std::vector<std::string> kEarlierDictations = {
    "Send the PDF to Zovi Ridi about the e-commerce JavaScript API.",
    "Tamrin Okafor joins the QA team on Monday.",
    "The GitHub issue about the OAuth login is fixed.",
    "Priya Natarajan wants the Q3 OKR review moved to Thursday.",
    "We ship the macOS build with the TypeScript SDK next week.",
};
// Words the user corrected the recognizer to.
const std::vector<std::string> kLearnedVocabulary = {"Kubernetes", "Postgres", "Okafor", "Natarajan"};
// A text the user has said in place of a phrase.
const std::map<std::string, std::string> kReplacements = {{"my address", "12 Oak Street, Springfield"}};

struct Utterance {
    std::string name;
    std::string said;
    std::string application;
    fs::path wav;
    fs::path recording;
};

struct Texts {
    std::string lastPartial, final, file, chosen;
};

// Reference words the chosen text lost and gained against the last partial.
struct Change {
    int lost = 0;
    int gained = 0;
};
Change changeAgainstPartial(const std::string& said, const Texts& t) {
    const auto partial = alignWords(said, t.lastPartial).correct;
    const auto chosen = alignWords(said, t.chosen).correct;
    Change change;
    for (std::size_t i = 0; i < partial.size(); ++i) {
        change.lost += partial[i] && !chosen[i];
        change.gained += !partial[i] && chosen[i];
    }
    return change;
}

// Everything the columns count, for one group of utterances.
struct Tally {
    int utterances = 0;
    std::size_t words = 0;
    double errors[4] = {0, 0, 0, 0};
    int chosenWorseThanPartial = 0;
    Change change;
    void add(const std::string& said, const Texts& t) {
        const auto n = comparableWords(said).size();
        ++utterances;
        words += n;
        const std::string* texts[4] = {&t.lastPartial, &t.final, &t.file, &t.chosen};
        for (int i = 0; i < 4; ++i) errors[i] += wordErrorRate(said, *texts[i]) * static_cast<double>(n);
        if (wordErrorRate(said, t.chosen) > wordErrorRate(said, t.lastPartial)) ++chosenWorseThanPartial;
        const auto c = changeAgainstPartial(said, t);
        change.lost += c.lost;
        change.gained += c.gained;
    }
    double rate(int column) const { return words ? 100.0 * errors[column] / static_cast<double>(words) : 0.0; }
    void print(const char* hints, const char* name) const {
        std::printf("%-9s %-10s %5d %6zu", hints, name, utterances, words);
        for (int i = 0; i < 4; ++i) std::printf("  %6.1f%%", rate(i));
        std::printf("  %14d  %4d  %6d\n", chosenWorseThanPartial, change.lost, change.gained);
    }
};

// The hints of every request the bench makes: those the service computes (`hinted`), or none.
class HintSwitch : public platform::SpeechRecognizer {
public:
    explicit HintSwitch(std::shared_ptr<platform::SpeechRecognizer> real) : real_(std::move(real)) {}
    std::atomic<bool> hinted{false};

    platform::LocaleRecognizerRef recognizer(const std::string& locale) override {
        auto inner = real_->recognizer(locale);
        return inner ? std::make_shared<Locale>(std::move(inner), hinted) : nullptr;
    }
    std::string systemLocaleIdentifier() const override { return real_->systemLocaleIdentifier(); }

private:
    class Locale : public platform::LocaleRecognizer {
    public:
        Locale(platform::LocaleRecognizerRef inner, const std::atomic<bool>& hinted)
            : inner_(std::move(inner)), hinted_(hinted) {}
        const std::string& localeIdentifier() const override { return inner_->localeIdentifier(); }
        bool isAvailable() const override { return inner_->isAvailable(); }
        platform::SpeechRecognitionTaskRef recognitionTask(
            std::shared_ptr<platform::SpeechAudioBufferRecognitionRequest> request,
            platform::RecognitionHandler handler) override {
            if (!hinted_) request->options.contextualStrings.clear();
            return inner_->recognitionTask(std::move(request), std::move(handler));
        }
        platform::SpeechRecognitionTaskRef recognitionTask(const platform::SpeechURLRecognitionRequest& request,
                                                           platform::RecognitionHandler handler) override {
            auto copy = request;
            if (!hinted_) copy.options.contextualStrings.clear();
            return inner_->recognitionTask(copy, std::move(handler));
        }

    private:
        platform::LocaleRecognizerRef inner_;
        const std::atomic<bool>& hinted_;
    };
    std::shared_ptr<platform::SpeechRecognizer> real_;
};

// What earlier dictations left: the recent terms of their texts and the words the user corrected
// the recognizer to. A new user has neither, and their dictations pass the fixed hints and the
// application's name alone.
struct History {
    bool kept = true;

    std::vector<std::string> recentTerms() const {
        std::set<std::string> terms;
        if (kept)
            for (const auto& dictation : kEarlierDictations)
                for (auto& term : WorkflowMemoryService::extractTerms(dictation)) terms.insert(std::move(term));
        return {terms.begin(), terms.end()};
    }
    std::vector<std::string> vocabulary(std::size_t limit) const {
        if (!kept) return {};
        return {kLearnedVocabulary.begin(), kLearnedVocabulary.begin() + std::min(limit, kLearnedVocabulary.size())};
    }
    RecognitionSettings settings() const {
        RecognitionSettings s;
        if (kept) s.customReplacements = kReplacements;
        return s;
    }
};

// The hints a dictation into the application passes, as the recognizer is given them.
std::vector<std::string> dictationHints(const std::string& application, const History& history) {
    RecognitionHints::Inputs inputs;
    inputs.settings = history.settings();
    inputs.frontmostAppName = application;
    inputs.recentTerms = history.recentTerms();
    inputs.correctionVocabulary = history.vocabulary(RecognitionHints::correctionVocabularyLimit);
    return RecognitionHints::contextualStrings(inputs);
}

bool saysHintWord(const Utterance& u, const History& history) {
    std::set<std::string> hintWords;
    for (const auto& hint : dictationHints(u.application, history))
        for (auto& word : comparableWords(hint)) hintWords.insert(std::move(word));
    for (const auto& word : comparableWords(u.said))
        if (hintWords.contains(word)) return true;
    return false;
}

// The sentence says the first word of a hint of several words without its next ("my dress").
bool saysPhraseStartAlone(const Utterance& u, const History& history) {
    const auto said = comparableWords(u.said);
    for (const auto& hint : dictationHints(u.application, history)) {
        const auto phrase = comparableWords(hint);
        if (phrase.size() < 2) continue;
        for (std::size_t i = 0; i < said.size(); ++i)
            if (said[i] == phrase[0] && (i + 1 == said.size() || said[i + 1] != phrase[1])) return true;
    }
    return false;
}

// The recognizer and the services over it, with decoders of their own.
class Bench {
public:
    Bench(bool hinted, const History& history) {
        platform::linux_audio::installLinuxAudioServices({.commandPhrases = VoiceCommand::spokenPhrases()});
        hints_ = std::make_shared<HintSwitch>(platform::Platform::current().speechRecognizer);
        hints_->hinted = hinted;
        platform::Platform::update([this](platform::Services& s) { s.speechRecognizer = hints_; });
        RecognitionSources sources;
        sources.frontmostAppName = [this]() -> std::optional<std::string> {
            std::lock_guard lock(mutex_);
            return application_;
        };
        sources.recentTerms = [history] { return history.recentTerms(); };
        sources.settings = [history] { return history.settings(); };
        sources.contextualVocabulary = [history](int limit) {
            return history.vocabulary(static_cast<std::size_t>(limit));
        };
        service_ = std::make_shared<TranscriptionService>(sources);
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

    Texts run(const Utterance& u) {
        {
            std::lock_guard lock(mutex_);
            application_ = u.application;
        }
        const auto audio = buffersOf(u.wav);
        Texts t;
        std::string best;
        t.final = stream(audio, t.lastPartial, best);
        const double duration = static_cast<double>(audio.size()) * 1024.0 / audio.front()->format.sampleRate;
        const auto diagnostics = service_->streamingDiagnostics();
        t.file = text::normalizedWhitespace(transcribe(u.recording));
        t.chosen =
            chosen(TranscriptSelection::heardText(t.final, t.lastPartial, best).text, t.file, diagnostics, duration);
        return t;
    }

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
    std::shared_ptr<HintSwitch> hints_;
    std::shared_ptr<TranscriptionService> service_;
    std::shared_ptr<FileTranscription> files_;
    std::mutex mutex_;
    std::string application_;
    std::vector<std::string> partials_, finals_;
};

std::vector<Utterance> speechSet(const fs::path& folder) {
    std::vector<Utterance> set;
    std::size_t turn = 0;
    auto nextApplication = [&turn](const std::string& given) {
        return given.empty() ? kApplications[turn++ % kApplications.size()] : given;
    };
    for (const auto& voice : kVoices)
        for (std::size_t i = 0; i < kSentences.size(); ++i) {
            Utterance u{voice + "-" + std::to_string(i),
                        kSentences[i].said,
                        nextApplication(kSentences[i].application),
                        folder / (voice + std::to_string(i) + ".wav"),
                        {}};
            if (!synthesize(u.said, u.wav, voice)) {
                std::fprintf(stderr, "flite could not speak with the %s voice\n", voice.c_str());
                std::exit(1);
            }
            set.push_back(std::move(u));
        }
    for (const auto& r : recordedSpeech())
        set.push_back({"recorded-" + r.wav.stem().string(), r.said, nextApplication({}), r.wav, {}});
    for (auto& u : set) u.recording = speechtest::recordingOf(u.wav, folder);
    return set;
}

struct Run {
    const char* name;
    bool hinted;
    Tally flite, recorded, all, withoutHintWords, withHintWords, phraseStartAlone;
    std::vector<Change> changes;
};

}  // namespace

int main(int argc, char** argv) {
    bool each = false;
    History history;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--each") == 0)
            each = true;
        else if (std::strcmp(argv[i], "--new-user") == 0)
            history.kept = false;
        else {
            std::fprintf(stderr, "usage: bench_transcript_accuracy [--each] [--new-user]\n");
            return 2;
        }
    }
    const fs::path folder = fs::temp_directory_path() / ("vantrel-accuracy-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const auto set = speechSet(folder);
    Run runs[2] = {{"none", false, {}, {}, {}, {}, {}, {}, {}}, {"dictation", true, {}, {}, {}, {}, {}, {}, {}}};
    for (auto& run : runs) {
        // Each run has decoders of its own: a decoder's normalisation of the sound adapts to all it
        // heard before, and the words hints bring stay in its dictionary.
        Bench bench(run.hinted, history);
        for (const auto& u : set) {
            const Texts t = bench.run(u);
            (u.name.starts_with("recorded-") ? run.recorded : run.flite).add(u.said, t);
            run.all.add(u.said, t);
            (saysHintWord(u, history) ? run.withHintWords : run.withoutHintWords).add(u.said, t);
            if (saysPhraseStartAlone(u, history)) run.phraseStartAlone.add(u.said, t);
            run.changes.push_back(changeAgainstPartial(u.said, t));
            if (each)
                std::printf(
                    "%s (%s, hints: %s)\n  said:    %s\n  partial: %s\n  final:   %s\n  file:    %s\n  chosen:  %s\n",
                    u.name.c_str(), u.application.c_str(), run.name, u.said.c_str(), t.lastPartial.c_str(),
                    t.final.c_str(), t.file.c_str(), t.chosen.c_str());
        }
    }
    fs::remove_all(folder);

    std::printf("\nWords of the reference the chosen text lost and gained against the last partial:\n");
    std::printf("%-52s %-8s  %11s  %11s\n", "utterance", "app", "no hints", "hinted");
    for (std::size_t i = 0; i < set.size(); ++i)
        std::printf("%-52s %-8s  -%d +%d %5s  -%d +%d\n", set[i].name.c_str(), set[i].application.c_str(),
                    runs[0].changes[i].lost, runs[0].changes[i].gained, "", runs[1].changes[i].lost,
                    runs[1].changes[i].gained);

    std::printf(
        "\nWord error of each text (chosen>partial: utterances whose chosen text reads worse than the last "
        "partial):\n");
    std::printf("%-9s %-10s %5s %6s  %7s  %7s  %7s  %7s  %s  %s  %s\n", "hints", "set", "utts", "words", "partial",
                "final", "file", "chosen", "chosen>partial", "lost", "gained");
    for (const auto& run : runs) {
        run.flite.print(run.name, "flite");
        run.recorded.print(run.name, "recorded");
        run.all.print(run.name, "all");
    }

    std::printf("\nWord error of the chosen text without hints and with the dictation's hints:\n");
    std::printf("%-28s %5s %6s  %9s  %9s\n", "sentences", "utts", "words", "no hints", "hinted");
    for (const auto& [name, none, hinted] :
         {std::tuple{"saying no hint word", &runs[0].withoutHintWords, &runs[1].withoutHintWords},
          std::tuple{"saying hint words", &runs[0].withHintWords, &runs[1].withHintWords},
          std::tuple{"a phrase's first word alone", &runs[0].phraseStartAlone, &runs[1].phraseStartAlone}})
        std::printf("%-28s %5d %6zu  %8.1f%%  %8.1f%%\n", name, none->utterances, none->words, none->rate(3),
                    hinted->rate(3));
    return 0;
}
