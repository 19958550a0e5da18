// Whether the recognizer writes the words of a spoken command, and what hearing the commands
// costs the speech around them: flite sentences in four voices, each transcribed as a dictation's
// file transcription does (`vantrel-cli transcribe`), by a recognizer that is not given the
// command phrases and by one that is, as the application gives them. Three groups: sentences that
// say a command in the middle of ordinary speech ("scratch that", "new line"), their twins (the
// same words in ordinary speech: "scratch the surface", "a new line of products", and words that
// sound like a command said in one breath: "scratch at", "scratch it", "delete it"), and plain
// dictations that say neither.
//
//     bench/bench_command_phrases [--each]
//         --each   prints every sentence's two texts
#include "dictation/VoiceCommand.h"
#include "platform/linux/audio/LinuxAudioServices.h"
#include "platform/linux/audio/PocketSphinxRecognizer.h"
#include "platform/memory/MemoryPlatform.h"
#include "speech/FileTranscription.h"
#include "speech/TranscriptionService.h"

#include "SpeechAudioFiles.h"
#include "SpeechFixtures.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include <unistd.h>

using namespace vantrel;
using namespace vantrel::speechtest;
using platform::linux_audio::PocketSphinxModel;
using platform::linux_audio::PocketSphinxRecognizer;
namespace fs = std::filesystem;

namespace {

enum Group { command, twin, plain, groupCount };
constexpr const char* kGroupNames[groupCount] = {"command", "twin", "plain"};

struct Sentence {
    Group group;
    std::string said;
    // The command phrase a command sentence says.
    std::string phrase;
};

const std::vector<Sentence> kSentences = {
    {command, "meet me at two scratch that at three", "scratch that"},
    {command, "the report is due on friday scratch that it is due on monday", "scratch that"},
    {command, "please buy some apples and pears scratch that just apples", "scratch that"},
    {command, "we will leave at noon new line bring your coats", "new line"},
    {twin, "we only scratch the surface of the problem", ""},
    {twin, "they launched a new line of products last spring", ""},
    {twin, "the new car is parked behind the white line", ""},
    {twin, "please delete the old files before you leave", ""},
    {twin, "the cat will scratch the door if you let it", ""},
    {twin, "send me the new numbers by the end of the day", ""},
    {twin, "the dog will scratch at the door all night", ""},
    {twin, "the cat will scratch it if you leave it there", ""},
    {twin, "please delete it before the meeting starts", ""},
    {twin, "scratch out the old name and write the new one", ""},
    {plain, "please send the quarterly report to the finance team before noon today", ""},
    {plain, "can we move the meeting to friday afternoon", ""},
    {plain, "we should hire two more engineers before the end of the year", ""},
    {plain, "please review the budget and send me your comments by thursday", ""},
    {plain, "the design team finished the first version of the new website", ""},
    {plain, "customers asked for a simpler way to reset their passwords", ""},
    {plain, "i will call you back after lunch to talk about the contract", ""},
    {plain, "that is all for today thanks everyone", ""},
};
const std::vector<std::string> kVoices = {"rms", "slt", "awb", "kal16"};

// The file transcription over one recognizer.
class Transcriber {
public:
    Transcriber(platform::memory::MemoryPlatform& p, std::shared_ptr<PocketSphinxRecognizer> recognizer) : p_(p) {
        platform::Platform::update([&](platform::Services& s) { s.speechRecognizer = std::move(recognizer); });
        files_ = std::make_shared<FileTranscription>(std::make_shared<TranscriptionService>());
    }

    std::string transcribe(const fs::path& recording) {
        std::optional<TranscriptionOutcome> outcome;
        files_->transcribeRecordedFile(recording, [&](TranscriptionOutcome o) { outcome = std::move(o); });
        while (!outcome) {
            p_.loop->runUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return outcome->ok() ? outcome->value() : std::string();
    }

private:
    platform::memory::MemoryPlatform& p_;
    std::shared_ptr<FileTranscription> files_;
};

bool saysPhrase(const std::string& text, const std::string& phrase) {
    const auto words = comparableWords(text);
    const auto wanted = comparableWords(phrase);
    return std::search(words.begin(), words.end(), wanted.begin(), wanted.end()) != words.end();
}

struct Tally {
    int sentences = 0;
    std::size_t words = 0;
    double errors = 0;
    int phraseWritten = 0;  // command sentences: the phrase is in the text
    int wordsChanged = 0;   // other sentences: the text differs from the other recognizer's
    void add(const Sentence& s, const std::string& text, const std::string& otherText) {
        const auto n = comparableWords(s.said).size();
        ++sentences;
        words += n;
        errors += wordErrorRate(s.said, text) * static_cast<double>(n);
        if (s.group == command) phraseWritten += saysPhrase(text, s.phrase);
        wordsChanged += comparableWords(text) != comparableWords(otherText);
    }
    double rate() const { return words ? 100.0 * errors / static_cast<double>(words) : 0.0; }
};

}  // namespace

int main(int argc, char** argv) {
    bool each = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--each") == 0) {
            each = true;
        } else {
            std::fprintf(stderr, "usage: bench_command_phrases [--each]\n");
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
    const fs::path folder = fs::temp_directory_path() / ("vantrel-commands-" + std::to_string(::getpid()));
    fs::create_directories(folder);

    // Two runs of the application: without the command phrases, and with them.
    Transcriber without(p, std::make_shared<PocketSphinxRecognizer>(model));
    Transcriber with(p, std::make_shared<PocketSphinxRecognizer>(model, fs::path(), VoiceCommand::spokenPhrases()));

    Tally tallies[2][groupCount];
    std::map<std::string, std::pair<int, int>> phraseByVoice;  // written without, with
    for (const auto& voice : kVoices)
        for (std::size_t i = 0; i < kSentences.size(); ++i) {
            const Sentence& s = kSentences[i];
            const fs::path wav = folder / (voice + std::to_string(i) + ".wav");
            if (!synthesize(s.said, wav, voice)) {
                std::fprintf(stderr, "flite could not speak with the %s voice\n", voice.c_str());
                return 1;
            }
            const fs::path recording = recordingOf(wav, folder);
            const std::string texts[2] = {without.transcribe(recording), with.transcribe(recording)};
            for (int run = 0; run < 2; ++run) tallies[run][s.group].add(s, texts[run], texts[1 - run]);
            if (s.group == command) {
                phraseByVoice[voice].first += saysPhrase(texts[0], s.phrase);
                phraseByVoice[voice].second += saysPhrase(texts[1], s.phrase);
            }
            if (each)
                std::printf("%-5s %-7s said:     %s\n              without:  %s\n              with:     %s\n",
                            voice.c_str(), kGroupNames[s.group], s.said.c_str(), texts[0].c_str(), texts[1].c_str());
        }
    fs::remove_all(folder);

    std::printf("\nFile transcription without and with the command phrases (%zu voices):\n", kVoices.size());
    std::printf("%-9s %9s %6s  %12s %12s  %16s  %15s\n", "group", "sentences", "words", "error without",
                "error with", "phrase written", "texts changed");
    for (int g = 0; g < groupCount; ++g) {
        const Tally& a = tallies[0][g];
        const Tally& b = tallies[1][g];
        std::printf("%-9s %9d %6zu  %12.1f%% %11.1f%%", kGroupNames[g], a.sentences, a.words, a.rate(), b.rate());
        if (g == command)
            std::printf("  %7d -> %2d/%-3d", a.phraseWritten, b.phraseWritten, a.sentences);
        else
            std::printf("  %16s", "");
        std::printf("  %15d\n", b.wordsChanged);
    }
    std::printf("\nCommand phrase written, by voice (without -> with):\n");
    for (const auto& voice : kVoices)
        std::printf("  %-6s %d -> %d of %zu\n", voice.c_str(), phraseByVoice[voice].first, phraseByVoice[voice].second,
                    static_cast<std::size_t>(std::count_if(kSentences.begin(), kSentences.end(),
                                                           [](const Sentence& s) { return s.group == command; })));
    return 0;
}
