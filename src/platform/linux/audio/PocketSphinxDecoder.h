#pragma once

#include "platform/SpeechRecognizer.h"
#include "platform/linux/audio/FlitePronouncer.h"
#include "platform/linux/audio/PocketSphinxHints.h"
#include "platform/linux/audio/PocketSphinxModel.h"
#include "platform/linux/audio/SearchedFrameTimes.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct ps_decoder_s;
struct cmd_ln_s;

namespace vantrel::platform::linux_audio {

// One loaded PocketSphinx decoder (16 kHz, 16-bit mono input) with the recognition hints of the
// requests it serves. Not thread-safe: one task uses it at a time.
class PocketSphinxDecoder {
public:
    static constexpr double sampleRate = 16000;

    // Loads the model (about a second). Throws std::runtime_error. The pronouncer spells hint
    // words the dictionary lacks. `commandPhrases` are heard with every request's hints.
    PocketSphinxDecoder(const PocketSphinxModel& model, std::shared_ptr<FlitePronouncer> pronouncer,
                        const std::vector<std::string>& commandPhrases = {});
    ~PocketSphinxDecoder();
    PocketSphinxDecoder(const PocketSphinxDecoder&) = delete;
    PocketSphinxDecoder& operator=(const PocketSphinxDecoder&) = delete;

    // Makes the hint words known (pronounced by flite's rules when the dictionary lacks them) and
    // blends a small model of them into the language model. Rebuilding takes a fraction of a
    // second, so it happens only when the hints differ from the previous request's.
    void applyHints(const std::vector<std::string>& hints);
    const std::vector<std::string>& hints() const { return hints_; }

    void startUtterance();
    void process(const std::int16_t* samples, std::size_t count);
    // A whole recording as one utterance, every frame normalised by the recording's own cepstral
    // mean as a batch decoder would; the running estimate streaming relies on is left as it was.
    // It is searched a second of audio at a time, so `stop` ends it within about a second.
    Transcription decodeWhole(const std::vector<std::int16_t>& samples, const std::atomic<bool>& stop);
    // Past this one utterance outgrows what the library keeps of it; longer recordings go in pieces.
    static constexpr double maxWholeUtteranceSeconds = 600;

    // The running cepstral mean streaming normalises each frame by, which a decoder learns from
    // what it hears; a fresh one starts from the model's default and mishears the opening words
    // until it has heard a few seconds.
    std::vector<float> liveNormalisation() const;
    // False when the vector does not fit the model.
    bool setLiveNormalisation(const std::vector<float>& mean);
    // Starts the utterance normalised by the mean of what `heard` (the utterance so far, kept
    // back from the decoder) says of the microphone, and hears it. False, and nothing is heard,
    // when `heard` holds too little speech to tell.
    bool startLearnedFrom(const std::vector<std::int16_t>& heard);
    // The best guess so far, formatted.
    std::string partialText();
    // Its words are timed in the audio the utterance was given, pauses included.
    Transcription endUtterance();

    // Recognizer words as the user writes them: hint words keep their written form.
    std::string format(const std::vector<std::string>& words) const;

private:
    std::vector<std::string> words(const char* hypothesis) const;
    // The words a word of the dictionary writes: itself, or those of a command said whole.
    std::vector<std::string> wordsOf(const std::string& word) const;
    // The mean of the samples' cepstra over the frames the decoder's own front end gives, as its
    // batch normalisation counts them; nothing when stopped or when fewer than `minFrames` count.
    std::optional<std::vector<float>> cepstralMean(const std::vector<std::int16_t>& samples,
                                                   const std::atomic<bool>& stop, std::size_t minFrames) const;

    cmd_ln_s* config_ = nullptr;
    ps_decoder_s* decoder_ = nullptr;
    std::unique_ptr<PocketSphinxHints> hintModel_;
    std::vector<std::string> hints_;
    // False until the command phrases, when there are any, are in the hint model.
    bool commandsBlended_ = true;
    std::map<std::string, std::string> writtenForms_;
    bool inUtterance_ = false;
    // Samples of the open utterance given to the decoder, and where the frames it searched lie in them.
    std::int64_t utteranceSamples_ = 0;
    SearchedFrameTimes frameTimes_;
};

}  // namespace vantrel::platform::linux_audio
