// Word error of each way a recording is decoded, side by side over one speech set: the file
// transcription (what `vantrel-cli transcribe` and a dictation's file pass run), the streaming path
// of the first dictation after a start on a machine that never dictated, of the first dictation
// after a start that follows earlier dictations of the same speaker (the normalisation they left is
// kept across starts), of a later dictation in the same run, and the bare decoder given the whole
// recording as one utterance, as pocketsphinx_batch decodes it. The set is made at run time: flite
// sentences in four voices and the recorded speech of pocketsphinx-testdata. Then long dictations
// (8 to 60 s) in the same voices: the file transcription against the bare decoder, and how many of
// their texts say a phrase twice that was said once.
//
//     bench/bench_decoding_paths [--each]
//         --each   prints every utterance's texts
#include "dictation/VoiceCommand.h"
#include "platform/linux/audio/FlitePronouncer.h"
#include "platform/linux/audio/LinuxAudioServices.h"
#include "platform/linux/audio/PocketSphinxDecoder.h"
#include "platform/linux/audio/PocketSphinxRecognizer.h"
#include "platform/linux/audio/Resampler.h"
#include "platform/memory/MemoryPlatform.h"
#include "speech/FileTranscription.h"
#include "speech/TranscriptionService.h"

#include "SpeechAudioFiles.h"
#include "SpeechFixtures.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include <unistd.h>

using namespace vantrel;
using namespace vantrel::speechtest;
using platform::AudioBufferRef;
using platform::linux_audio::PocketSphinxDecoder;
using platform::linux_audio::PocketSphinxModel;
using platform::linux_audio::PocketSphinxRecognizer;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kSentences = {
    "please send the quarterly report to the finance team before noon today",
    "can we move the meeting to friday afternoon",
    "the dentist appointment is tuesday three thirty",
    "we should hire two more engineers before the end of the year",
    "please review the budget and send me your comments by thursday",
    "the design team finished the first version of the new website",
    "customers asked for a simpler way to reset their passwords",
    "i will call you back after lunch to talk about the contract",
};
const std::vector<std::string> kVoices = {"rms", "slt", "kal", "awb"};

// Dictations of 8 to 60 seconds, where a decode in pieces shows at their joins.
const std::vector<std::string> kLongPassages = {
    "i think i should be at the office a little before eleven so that we can go over the slides together "
    "before the client arrives and after the meeting we could have lunch at the place near the station",
    "the package is coming on tuesday and someone needs to be at home to sign for it so can you work from "
    "home that day and let me know if that does not work for you",
    "thanks for sending the draft over this morning i read it on the train and i have a few small comments "
    "the introduction is a bit long and the second section repeats some of the numbers from the first one "
    "otherwise it looks good and i think we can send it to the board on friday",
    "here is the plan for next week on monday we meet with the design team to agree on the new layout on "
    "tuesday and wednesday the engineers build the first version and on thursday we test it with five "
    "customers if the tests go well we release it to everyone on friday morning and if they do not we take "
    "another week and try again with the changes the customers asked for",
    "before you leave tonight please make sure the windows are closed the lights are off and the alarm is "
    "set the cleaning company comes at six in the morning and they have their own key so there is no need "
    "to wait for them the heating should stay on because the plumber said the pipes could freeze if it gets "
    "too cold overnight and we do not want to repeat what happened last winter when the kitchen was flooded "
    "and we had to close the office for three days while everything dried out",
    "let me tell you how the first quarter went overall sales grew by about eight percent compared with last "
    "year which is a little less than we planned but still better than most of our competitors the new "
    "product line did very well in the north and in the cities while the older products kept losing ground "
    "in the south we spent more than expected on travel and on the trade fair in march but we saved money on "
    "rent after the move to the smaller office for the second quarter i would like every team to look again "
    "at its budget and to send me a short note by the end of the month with two or three ideas on how we "
    "could grow faster without hiring more people and please keep the notes short because i will read all "
    "of them myself before the planning meeting in june",
};

struct Utterance {
    std::string group;  // one speaker: a voice, or a set of recordings
    std::string said;
    fs::path wav;
    fs::path recording;
};

const std::atomic<bool> kGoOn{false};

enum Column { transcribe, firstNeverDictated, firstAfterEarlier, later, wholeUtterance, columnCount };
constexpr const char* kColumnNames[columnCount] = {"transcribe", "1st, new", "1st, kept", "later", "whole"};

// Speech services over one recognizer, as a start of the application builds them. The service
// takes the recognizer installed when it is made and keeps it.
class Services {
public:
    Services(platform::memory::MemoryPlatform& p, std::shared_ptr<PocketSphinxRecognizer> recognizer)
        : p_(p), recognizer_(std::move(recognizer)) {
        platform::Platform::update([this](platform::Services& s) { s.speechRecognizer = recognizer_; });
        service_ = std::make_shared<TranscriptionService>();
        files_ = std::make_shared<FileTranscription>(service_);
        service_->setOnFinalResult([this](const std::string& t) {
            std::lock_guard lock(mutex_);
            finals_.push_back(t);
        });
        service_->preWarm();
        pumpUntil([this] { return service_->isWarmedUp(); });
    }

    // One dictation of the file's audio, fed as the capture hands it over.
    std::string stream(const std::vector<AudioBufferRef>& audio) {
        {
            std::lock_guard lock(mutex_);
            finals_.clear();
        }
        service_->resetStreamingState();
        service_->prepareSession(true);
        service_->startStreaming(true);
        for (const auto& b : audio) {
            service_->appendAudioBuffer(b);
            p_.loop->advance(platform::Duration(b->frameLength / b->format.sampleRate));
            p_.loop->runUntilIdle();
        }
        service_->endStreamingAudio();
        pumpUntil([this] {
            std::lock_guard lock(mutex_);
            return !finals_.empty();
        });
        std::lock_guard lock(mutex_);
        return finals_.front();
    }

    std::string transcribe(const fs::path& recording) {
        std::optional<TranscriptionOutcome> outcome;
        files_->transcribeRecordedFile(recording, [&](TranscriptionOutcome o) { outcome = std::move(o); });
        pumpUntil([&] { return outcome.has_value(); });
        return outcome->ok() ? outcome->value() : std::string();
    }

private:
    template <typename Pred>
    void pumpUntil(Pred done) {
        while (!done()) {
            p_.loop->runUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    platform::memory::MemoryPlatform& p_;
    std::shared_ptr<PocketSphinxRecognizer> recognizer_;
    std::shared_ptr<TranscriptionService> service_;
    std::shared_ptr<FileTranscription> files_;
    std::mutex mutex_;
    std::vector<std::string> finals_;
};

// The file's samples at the decoder's rate, as 16-bit integers.
std::vector<std::int16_t> decoderSamples(const fs::path& file) {
    std::vector<std::int16_t> out;
    std::unique_ptr<platform::linux_audio::Resampler> resampler;
    std::vector<float> resampled;
    for (const auto& b : buffersOf(file)) {
        if (!resampler)
            resampler = std::make_unique<platform::linux_audio::Resampler>(b->format.sampleRate,
                                                                           PocketSphinxDecoder::sampleRate);
        resampled.clear();
        resampler->process(b->channels.front().data(), b->frameLength, resampled);
        for (float v : resampled) out.push_back(static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)));
    }
    if (resampler) {
        resampled.clear();
        resampler->flush(resampled);
        for (float v : resampled) out.push_back(static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)));
    }
    return out;
}

std::vector<Utterance> speechSet(const fs::path& folder) {
    std::vector<Utterance> set;
    for (const auto& voice : kVoices)
        for (std::size_t i = 0; i < kSentences.size(); ++i) {
            Utterance u{voice, kSentences[i], folder / (voice + std::to_string(i) + ".wav"), {}};
            if (!synthesize(u.said, u.wav, voice)) {
                std::fprintf(stderr, "flite could not speak with the %s voice\n", voice.c_str());
                std::exit(1);
            }
            set.push_back(std::move(u));
        }
    for (const auto& r : recordedSpeech()) set.push_back({r.set, r.said, r.wav, {}});
    for (auto& u : set) u.recording = recordingOf(u.wav, folder);
    return set;
}

std::vector<Utterance> longSpeechSet(const fs::path& folder) {
    std::vector<Utterance> set;
    for (const auto& voice : kVoices)
        for (std::size_t i = 0; i < kLongPassages.size(); ++i) {
            Utterance u{voice, kLongPassages[i], folder / (voice + "-long" + std::to_string(i) + ".wav"), {}};
            if (!synthesize(u.said, u.wav, voice)) {
                std::fprintf(stderr, "flite could not speak with the %s voice\n", voice.c_str());
                std::exit(1);
            }
            u.recording = recordingOf(u.wav, folder);
            set.push_back(std::move(u));
        }
    return set;
}

// Whether the text says a run of four words twice that the speaker said once.
bool saysAPhraseTwice(const std::string& said, const std::string& heard) {
    const auto runs = [](const std::string& text) {
        const auto words = comparableWords(text);
        std::map<std::string, int> count;
        for (std::size_t i = 0; i + 4 <= words.size(); ++i)
            ++count[words[i] + " " + words[i + 1] + " " + words[i + 2] + " " + words[i + 3]];
        return count;
    };
    const auto inSaid = runs(said);
    for (const auto& [run, n] : runs(heard))
        if (n > 1 && (!inSaid.contains(run) || inSaid.at(run) < n)) return true;
    return false;
}

struct Tally {
    std::size_t words = 0;
    double errors[columnCount] = {};
    void add(const std::string& said, const std::string (&texts)[columnCount]) {
        const auto n = comparableWords(said).size();
        words += n;
        for (int c = 0; c < columnCount; ++c) errors[c] += wordErrorRate(said, texts[c]) * static_cast<double>(n);
    }
    void print(const std::string& name) const {
        std::printf("%-10s %6zu", name.c_str(), words);
        for (int c = 0; c < columnCount; ++c)
            std::printf("  %9.1f%%", words ? 100.0 * errors[c] / static_cast<double>(words) : 0.0);
        std::printf("\n");
    }
};

}  // namespace

int main(int argc, char** argv) {
    bool each = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--each") == 0) {
            each = true;
        } else {
            std::fprintf(stderr, "usage: bench_decoding_paths [--each]\n");
            return 2;
        }
    }
    const auto model = PocketSphinxModel::standard();
    if (!model.isInstalled()) {
        std::fprintf(stderr, "the PocketSphinx model is not installed\n");
        return 1;
    }
    platform::memory::MemoryPlatform p;
    platform::linux_audio::installLinuxAudioServices();  // the engine that reads the recordings
    const fs::path folder = fs::temp_directory_path() / ("vantrel-decoding-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const auto set = speechSet(folder);

    // Per speaker: the run of the application that dictates one utterance after another, and the
    // file its starts keep the normalisation in. Each begins as if the speaker's last utterance
    // had been dictated before.
    // The application's recognizer hears the command phrases; the bare decoder does not.
    const auto commands = VoiceCommand::spokenPhrases();
    std::map<std::string, std::unique_ptr<Services>> runs;
    std::map<std::string, fs::path> kept;
    for (auto it = set.rbegin(); it != set.rend(); ++it) {
        if (runs.contains(it->group)) continue;
        kept[it->group] = folder / (it->group + ".normalisation");
        Services(p, std::make_shared<PocketSphinxRecognizer>(model, kept[it->group], commands)).stream(buffersOf(it->wav));
        runs[it->group] = std::make_unique<Services>(p, std::make_shared<PocketSphinxRecognizer>(model, fs::path(), commands));
        runs[it->group]->stream(buffersOf(it->wav));
    }
    PocketSphinxDecoder whole(model, std::make_shared<platform::linux_audio::FlitePronouncer>());

    std::map<std::string, Tally> groups;
    Tally flite, recorded, all;
    for (const auto& u : set) {
        const auto audio = buffersOf(u.wav);
        std::string texts[columnCount];
        texts[transcribe] = runs[u.group]->transcribe(u.recording);
        texts[firstNeverDictated] = Services(p, std::make_shared<PocketSphinxRecognizer>(model, fs::path(), commands)).stream(audio);
        texts[firstAfterEarlier] =
            Services(p, std::make_shared<PocketSphinxRecognizer>(model, kept[u.group], commands)).stream(audio);
        texts[later] = runs[u.group]->stream(audio);
        texts[wholeUtterance] = whole.decodeWhole(decoderSamples(u.wav), kGoOn).formattedString;
        groups[u.group].add(u.said, texts);
        (u.group == "read" || u.group == "cards" ? recorded : flite).add(u.said, texts);
        all.add(u.said, texts);
        if (each) {
            std::printf("%s %s\n  said:        %s\n", u.group.c_str(), u.wav.filename().c_str(), u.said.c_str());
            for (int c = 0; c < columnCount; ++c) std::printf("  %-11s  %s\n", kColumnNames[c], texts[c].c_str());
        }
    }

    // The long dictations: what the file transcription makes of them against the bare decoder on
    // the same recordings, and how many of its texts say a phrase twice that was said once.
    const auto longSet = longSpeechSet(folder);
    std::size_t longWords = 0;
    double longErrors[2] = {};
    int twice[2] = {};
    double shortest = 1e9, longest = 0;
    for (const auto& u : longSet) {
        const auto samples = decoderSamples(u.wav);
        const double seconds = static_cast<double>(samples.size()) / PocketSphinxDecoder::sampleRate;
        shortest = std::min(shortest, seconds);
        longest = std::max(longest, seconds);
        const std::string texts[2] = {runs[u.group]->transcribe(u.recording),
                                      whole.decodeWhole(samples, kGoOn).formattedString};
        const auto n = comparableWords(u.said).size();
        longWords += n;
        for (int c = 0; c < 2; ++c) {
            longErrors[c] += wordErrorRate(u.said, texts[c]) * static_cast<double>(n);
            twice[c] += saysAPhraseTwice(u.said, texts[c]);
        }
        if (each)
            std::printf("%s %s (%.1f s)\n  said:        %s\n  transcribe   %s\n  whole        %s\n", u.group.c_str(),
                        u.wav.filename().c_str(), seconds, u.said.c_str(), texts[0].c_str(), texts[1].c_str());
    }
    runs.clear();
    fs::remove_all(folder);

    std::printf("\nWord error by decoding path (1st, new: the first dictation after a start on a machine that never\n"
                "dictated; 1st, kept: the first after a start that follows earlier dictations; whole: the bare\n"
                "decoder on the whole recording as one utterance):\n");
    std::printf("%-10s %6s", "set", "words");
    for (const char* name : kColumnNames) std::printf("  %10s", name);
    std::printf("\n");
    for (const auto& [name, tally] : groups) tally.print(name);
    flite.print("flite");
    recorded.print("recorded");
    all.print("all");

    std::printf("\nLong dictations (%zu recordings of %.1f to %.1f s, %zu words):\n", longSet.size(), shortest, longest,
                longWords);
    std::printf("%-12s %12s %30s\n", "path", "word error", "texts saying a phrase twice");
    const char* names[2] = {"transcribe", "whole"};
    for (int c = 0; c < 2; ++c)
        std::printf("%-12s %11.1f%% %23d of %zu\n", names[c],
                    longWords ? 100.0 * longErrors[c] / static_cast<double>(longWords) : 0.0, twice[c], longSet.size());
    return 0;
}
