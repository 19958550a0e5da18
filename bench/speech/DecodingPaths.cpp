// Word error of each way a recording is decoded, side by side over one speech set: the file
// transcription (what `vantrel-cli transcribe` and a dictation's file pass run), the streaming path
// of the first dictation after a start on a machine that never dictated, of the first dictation
// after a start that follows earlier dictations of the same speaker (the normalisation they left is
// kept across starts), of a later dictation in the same run, and the bare decoder given the whole
// recording as one utterance, as pocketsphinx_batch decodes it. The set is made at run time: flite
// sentences in four voices and the recorded speech of pocketsphinx-testdata. Then long dictations
// (8 to 90 s) in the same voices: the file transcription and the stream of a dictation against the
// bare decoder, and how many of their texts say a phrase twice that was said once.
//
//     bench/bench_decoding_paths [--each] [--latency] [--eleven-minutes]
//         --each            prints every utterance's texts
//         --latency         streams dictations of 20 to 25 s at the pace of speech and prints the
//                           time from the key-up to the final result
//         --eleven-minutes  transcribes a recording of eleven minutes (eight passages read in turn
//                           by three voices), past what the decoder hears as one utterance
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
    "we reported last month that the new warehouse would open in the spring but the builders found a problem "
    "with the roof and the opening has moved to the start of the summer the teams that were going to move "
    "there will stay in the old building until then and we have asked the landlord to extend the lease by "
    "three months he agreed but the rent will be a little higher so please keep that in mind when you plan "
    "your budgets for the next quarter in the meantime we will keep sending the weekly updates every friday "
    "afternoon until the launch and if anything changes you will hear it from us first so we have time to "
    "review it before the meeting on monday the new building has more space for the workshop a larger "
    "kitchen and a quiet room for calls and the parking is free for the first year",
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

    // One dictation of the file's audio, fed as the capture hands it over; at the pace of speech
    // when `paced`. `keyUpToFinal`: seconds from the end of the audio to the final result.
    std::string stream(const std::vector<AudioBufferRef>& audio, bool paced = false, double* keyUpToFinal = nullptr) {
        {
            std::lock_guard lock(mutex_);
            finals_.clear();
        }
        service_->resetStreamingState();
        service_->prepareSession(true);
        service_->startStreaming(true);
        const auto startedAt = std::chrono::steady_clock::now();
        double fed = 0;
        for (const auto& b : audio) {
            service_->appendAudioBuffer(b);
            const double seconds = b->frameLength / b->format.sampleRate;
            fed += seconds;
            p_.loop->advance(platform::Duration(seconds));
            p_.loop->runUntilIdle();
            if (paced) std::this_thread::sleep_until(startedAt + std::chrono::duration<double>(fed));
        }
        const auto keyUp = std::chrono::steady_clock::now();
        service_->endStreamingAudio();
        pumpUntil([this] {
            std::lock_guard lock(mutex_);
            return !finals_.empty();
        });
        if (keyUpToFinal)
            *keyUpToFinal = std::chrono::duration<double>(std::chrono::steady_clock::now() - keyUp).count();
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

// Whether the text says a run of five words again within the next forty, which a reading of
// passages that each say their words once never does: the trace of two pieces of one recording
// joined where both heard the same words. (Over passages read more than once, a phrase misheard
// the same way at each reading makes saysAPhraseTwice answer yes by itself.)
bool repeatsARunNearby(const std::string& heard) {
    constexpr std::size_t kRun = 5, kWithin = 40;
    const auto words = comparableWords(heard);
    for (std::size_t i = 0; i + kRun <= words.size(); ++i)
        for (std::size_t j = i + 1; j + kRun <= words.size() && j <= i + kRun + kWithin; ++j)
            if (std::equal(words.begin() + static_cast<std::ptrdiff_t>(i),
                           words.begin() + static_cast<std::ptrdiff_t>(i + kRun),
                           words.begin() + static_cast<std::ptrdiff_t>(j)))
                return true;
    return false;
}

// Whether the text says a run of two words or more twice in a row where the speaker said it once
// ("until the launch until the launch"): a seam that kept the words both sides heard.
bool doublesARun(const std::string& said, const std::string& heard) {
    const auto doubled = [](const std::vector<std::string>& words) {
        std::map<std::string, int> runs;
        for (std::size_t n = 2; n <= 8; ++n)
            for (std::size_t i = 0; i + 2 * n <= words.size(); ++i)
                if (std::equal(words.begin() + static_cast<std::ptrdiff_t>(i),
                               words.begin() + static_cast<std::ptrdiff_t>(i + n),
                               words.begin() + static_cast<std::ptrdiff_t>(i + n))) {
                    std::string run;
                    for (std::size_t k = i; k < i + n; ++k) run += words[k] + " ";
                    ++runs[run];
                }
        return runs;
    };
    const auto inSaid = doubled(comparableWords(said));
    for (const auto& [run, n] : doubled(comparableWords(heard)))
        if (!inSaid.contains(run) || inSaid.at(run) < n) return true;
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
    bool latency = false;
    bool elevenMinutes = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--each") == 0) {
            each = true;
        } else if (std::strcmp(argv[i], "--latency") == 0) {
            latency = true;
        } else if (std::strcmp(argv[i], "--eleven-minutes") == 0) {
            elevenMinutes = true;
        } else {
            std::fprintf(stderr, "usage: bench_decoding_paths [--each] [--latency] [--eleven-minutes]\n");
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
    // Columns: the file transcription, the stream of a dictation, the bare decoder; the stream and
    // the bare decoder again over the dictations of 20 s and more alone.
    constexpr int kLongColumns = 5;
    std::size_t longWords = 0, streamedWords = 0;
    double longErrors[kLongColumns] = {};
    int twice[kLongColumns] = {};
    std::size_t streamedCount = 0;
    double shortest = 1e9, longest = 0;
    for (const auto& u : longSet) {
        const auto samples = decoderSamples(u.wav);
        const double seconds = static_cast<double>(samples.size()) / PocketSphinxDecoder::sampleRate;
        shortest = std::min(shortest, seconds);
        longest = std::max(longest, seconds);
        const std::string texts[3] = {runs[u.group]->transcribe(u.recording), runs[u.group]->stream(buffersOf(u.wav)),
                                      whole.decodeWhole(samples, kGoOn).formattedString};
        const auto n = comparableWords(u.said).size();
        longWords += n;
        for (int c = 0; c < 3; ++c) {
            longErrors[c] += wordErrorRate(u.said, texts[c]) * static_cast<double>(n);
            twice[c] += saysAPhraseTwice(u.said, texts[c]) || doublesARun(u.said, texts[c]);
        }
        if (seconds >= 20) {
            ++streamedCount;
            streamedWords += n;
            longErrors[3] += wordErrorRate(u.said, texts[1]) * static_cast<double>(n);
            twice[3] += saysAPhraseTwice(u.said, texts[1]) || doublesARun(u.said, texts[1]);
            longErrors[4] += wordErrorRate(u.said, texts[2]) * static_cast<double>(n);
        }
        if (each)
            std::printf("%s %s (%.1f s)\n  said:        %s\n  transcribe   %s\n  stream       %s\n  whole        %s\n",
                        u.group.c_str(), u.wav.filename().c_str(), seconds, u.said.c_str(), texts[0].c_str(),
                        texts[1].c_str(), texts[2].c_str());
    }

    // Dictations of 20 to 25 s streamed at the pace of speech: the key-up's wait for the final result.
    std::vector<double> waits;
    if (latency) {
        for (const auto& voice : kVoices)
            for (const std::size_t passage : {2u, 3u}) {
                const std::string said = kLongPassages[passage];
                const auto wav = folder / (voice + "-paced" + std::to_string(passage) + ".wav");
                if (!synthesize(said, wav, voice)) continue;
                // Cut to 22 s: a dictation of about twenty seconds, as a user holds the key.
                auto audio = buffersOf(wav);
                double total = 0;
                std::size_t keep = 0;
                for (; keep < audio.size() && total < 22.0; ++keep)
                    total += audio[keep]->frameLength / audio[keep]->format.sampleRate;
                audio.resize(keep);
                double wait = 0;
                runs[voice]->stream(audio, true, &wait);
                waits.push_back(wait);
            }
    }

    // Eleven minutes through the file transcription: passages read in turn by three voices, each
    // followed by the pause a reader leaves before the next.
    std::string elevenSaid, elevenText;
    double elevenSeconds = 0;
    if (elevenMinutes) {
        const std::vector<std::string> readers = {"rms", "slt", "awb"};
        std::vector<std::string> parts;
        for (std::size_t i = 0; elevenSeconds < 660; ++i) {
            const std::string& said = kLongPassages[(i + 2) % kLongPassages.size()];
            const auto wav = folder / ("eleven" + std::to_string(i) + ".wav");
            if (!synthesize(said, wav, readers[i % readers.size()])) break;
            const auto paused = folder / ("eleven" + std::to_string(i) + "-paused.wav");
            if (!runProgram({"sox", wav.string(), paused.string(), "pad", "0", "2.5"})) break;
            elevenSeconds += static_cast<double>(decoderSamples(paused).size()) / PocketSphinxDecoder::sampleRate;
            parts.push_back(paused.string());
            elevenSaid += (elevenSaid.empty() ? "" : " ") + said;
        }
        const auto joined = folder / "eleven.wav";
        std::vector<std::string> sox{"sox"};
        sox.insert(sox.end(), parts.begin(), parts.end());
        sox.push_back(joined.string());
        if (runProgram(sox))
            elevenText =
                Services(p, std::make_shared<PocketSphinxRecognizer>(model)).transcribe(recordingOf(joined, folder));
        if (each)
            std::printf("eleven minutes (%.1f s)\n  said:        %s\n  transcribe   %s\n", elevenSeconds,
                        elevenSaid.c_str(), elevenText.c_str());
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
    const char* names[3] = {"transcribe", "stream", "whole"};
    for (int c = 0; c < 3; ++c)
        std::printf("%-12s %11.1f%% %23d of %zu\n", names[c],
                    longWords ? 100.0 * longErrors[c] / static_cast<double>(longWords) : 0.0, twice[c], longSet.size());
    std::printf("\nStreamed dictations of 20 s and more (%zu recordings, %zu words):\n", streamedCount, streamedWords);
    const auto rate = [&](double errors) {
        return streamedWords ? 100.0 * errors / static_cast<double>(streamedWords) : 0.0;
    };
    std::printf("%-12s %11.1f%% %23d of %zu\n", "stream", rate(longErrors[3]), twice[3], streamedCount);
    std::printf("%-12s %11.1f%%\n", "whole", rate(longErrors[4]));
    if (!waits.empty()) {
        std::sort(waits.begin(), waits.end());
        double sum = 0;
        for (double w : waits) sum += w;
        std::printf(
            "\nKey-up to final result, %zu dictations of 22 s streamed at the pace of speech: median %.2f s, "
            "mean %.2f s, longest %.2f s\n",
            waits.size(), waits[waits.size() / 2], sum / static_cast<double>(waits.size()), waits.back());
    }
    if (elevenMinutes)
        std::printf("\nEleven minutes (%.1f s) through the file transcription: word error %.1f%%, %s\n", elevenSeconds,
                    100.0 * wordErrorRate(elevenSaid, elevenText),
                    repeatsARunNearby(elevenText) ? "says a run of words twice" : "no run of words twice");
    return 0;
}
