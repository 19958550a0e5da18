// Word error of each way a recording is decoded, side by side over one speech set: the file
// transcription (what `vantrel-cli transcribe` and a dictation's file pass run), the streaming path
// of the first dictation after a start on a machine that never dictated, of the first dictation
// after a start that follows earlier dictations of the same speaker (the normalisation they left is
// kept across starts), of a later dictation in the same run, and the bare decoder given the whole
// recording as one utterance, as pocketsphinx_batch decodes it. The set is made at run time: flite
// sentences in four voices and the recorded speech of pocketsphinx-testdata.
//
//     bench/bench_decoding_paths [--each]
//         --each   prints every utterance's texts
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

struct Utterance {
    std::string group;  // one speaker: a voice, or a set of recordings
    std::string said;
    fs::path wav;
    fs::path recording;
};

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
    std::map<std::string, std::unique_ptr<Services>> runs;
    std::map<std::string, fs::path> kept;
    for (auto it = set.rbegin(); it != set.rend(); ++it) {
        if (runs.contains(it->group)) continue;
        kept[it->group] = folder / (it->group + ".normalisation");
        Services(p, std::make_shared<PocketSphinxRecognizer>(model, kept[it->group])).stream(buffersOf(it->wav));
        runs[it->group] = std::make_unique<Services>(p, std::make_shared<PocketSphinxRecognizer>(model));
        runs[it->group]->stream(buffersOf(it->wav));
    }
    PocketSphinxDecoder whole(model, std::make_shared<platform::linux_audio::FlitePronouncer>());

    std::map<std::string, Tally> groups;
    Tally flite, recorded, all;
    for (const auto& u : set) {
        const auto audio = buffersOf(u.wav);
        std::string texts[columnCount];
        texts[transcribe] = runs[u.group]->transcribe(u.recording);
        texts[firstNeverDictated] = Services(p, std::make_shared<PocketSphinxRecognizer>(model)).stream(audio);
        texts[firstAfterEarlier] =
            Services(p, std::make_shared<PocketSphinxRecognizer>(model, kept[u.group])).stream(audio);
        texts[later] = runs[u.group]->stream(audio);
        texts[wholeUtterance] = whole.decodeWhole(decoderSamples(u.wav)).formattedString;
        groups[u.group].add(u.said, texts);
        (u.group == "read" || u.group == "cards" ? recorded : flite).add(u.said, texts);
        all.add(u.said, texts);
        if (each) {
            std::printf("%s %s\n  said:        %s\n", u.group.c_str(), u.wav.filename().c_str(), u.said.c_str());
            for (int c = 0; c < columnCount; ++c) std::printf("  %-11s  %s\n", kColumnNames[c], texts[c].c_str());
        }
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
    return 0;
}
