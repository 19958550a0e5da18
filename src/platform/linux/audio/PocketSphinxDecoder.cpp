#include "platform/linux/audio/PocketSphinxDecoder.h"

#include "platform/linux/audio/PocketSphinxModelCheck.h"
#include "platform/linux/audio/SphinxLanguageModelCheck.h"

#include <pocketsphinx.h>
#include <sphinxbase/ckd_alloc.h>
#include <sphinxbase/cmn.h>
#include <sphinxbase/err.h>
#include <sphinxbase/fe.h>
#include <sphinxbase/feat.h>
#include <sphinxbase/logmath.h>

#include <algorithm>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace vantrel::platform::linux_audio {
namespace {

constexpr double kFramesPerSecond = 100;
constexpr auto kFrameShift = static_cast<std::size_t>(PocketSphinxDecoder::sampleRate / kFramesPerSecond);
constexpr auto kWholeBlock = static_cast<std::size_t>(PocketSphinxDecoder::sampleRate);
// A second of speech frames tells the microphone's mean well enough to hear by; from half a second
// (a first word or two) a short sentence could be heard as other words altogether.
constexpr std::size_t kFramesToLearn = 100;

void silenceLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] { err_set_logfp(nullptr); });
}

bool isFiller(const std::string& word) {
    return word.empty() || word[0] == '<' || word[0] == '[' || word.starts_with("++");
}

// "word(2)" is the dictionary's second pronunciation of "word".
std::string baseWord(const std::string& word) {
    const auto paren = word.find('(');
    return paren == std::string::npos ? word : word.substr(0, paren);
}

}  // namespace

PocketSphinxDecoder::PocketSphinxDecoder(const PocketSphinxModel& model, std::shared_ptr<FlitePronouncer> pronouncer,
                                         const std::vector<std::string>& commandPhrases) {
    silenceLibraryLog();
    if (const auto missing = model.missingPart()) throw std::runtime_error(*missing);
    // The library reads a damaged model past its end and crashes: what it would read is looked at first.
    if (const auto damage = findAcousticModelDamage(model.acousticModel)) {
        // "mdef: cut short: ..." names the file of the folder it is about.
        const auto colon = damage->find(": ");
        throw std::runtime_error(colon == std::string::npos
                                     ? PocketSphinxModel::cannotBeRead(model.acousticModel, *damage)
                                     : PocketSphinxModel::cannotBeRead(model.acousticModel / damage->substr(0, colon),
                                                                       damage->substr(colon + 2)));
    }
    if (const auto damage = findLanguageModelDamage(model.languageModel))
        throw std::runtime_error(PocketSphinxModel::cannotBeRead(model.languageModel, *damage));
    // No flat-lexicon second pass: it searches again only among the words the first pass kept, with
    // a heavier language-model weight, and traded words the partial results had right for likelier
    // short ones ("the meeting to" became "and made into a"), so the final result read worse than
    // what the overlay showed. The lattice of the first pass still gives the best path and the
    // word confidences.
    config_ = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", model.acousticModel.c_str(), "-lm",
                          model.languageModel.c_str(), "-dict", model.dictionary.c_str(), "-fwdflat", "no", "-bestpath",
                          "yes", nullptr);
    if (!config_) throw std::runtime_error("Cannot configure the speech decoder");
    decoder_ = ps_init(config_);
    if (!decoder_) {
        cmd_ln_free_r(config_);
        throw std::runtime_error(
            PocketSphinxModel::cannotBeRead(model.acousticModel.parent_path(), "the recognizer could not load it"));
    }
    hintModel_ = std::make_unique<PocketSphinxHints>(decoder_, config_, std::move(pronouncer), commandPhrases);
    // The commands are blended in with the first request's hints, not here: a blend costs a
    // rebuild of the hint model, and the start's pre-warm would pay for two before it is warm.
    commandsBlended_ = !hintModel_->hasCommands();
}

PocketSphinxDecoder::~PocketSphinxDecoder() {
    if (inUtterance_) ps_end_utt(decoder_);
    hintModel_.reset();
    ps_free(decoder_);
    cmd_ln_free_r(config_);
}

void PocketSphinxDecoder::applyHints(const std::vector<std::string>& hints) {
    if (hints == hints_ && commandsBlended_) return;
    hints_ = hints;
    writtenForms_ = hintModel_->apply(hints);
    commandsBlended_ = true;
}

void PocketSphinxDecoder::startUtterance() {
    if (inUtterance_) ps_end_utt(decoder_);
    inUtterance_ = false;
    // Heard without a request's hints, the commands are still heard.
    if (!commandsBlended_) applyHints(hints_);
    ps_start_utt(decoder_);
    inUtterance_ = true;
    utteranceSamples_ = 0;
    frameTimes_.reset();
}

void PocketSphinxDecoder::process(const std::int16_t* samples, std::size_t count) {
    if (!inUtterance_ || count == 0) return;
    // A frame at a time, so that the frames each call searched tell which of the input were dropped
    // as silence; the search costs the same in any blocks.
    for (std::size_t at = 0; at < count; at += kFrameShift) {
        const std::size_t n = std::min(kFrameShift, count - at);
        ps_process_raw(decoder_, samples + at, n, FALSE, FALSE);
        utteranceSamples_ += static_cast<std::int64_t>(n);
        frameTimes_.record(utteranceSamples_ / static_cast<std::int64_t>(kFrameShift), ps_get_n_frames(decoder_));
    }
}

Transcription PocketSphinxDecoder::decodeWhole(const std::vector<std::int16_t>& samples,
                                               const std::atomic<bool>& stop) {
    const auto live = liveNormalisation();
    const auto mean = cepstralMean(samples, stop, 1);
    startUtterance();
    // One call over the whole recording with the library's batch normalisation could not be
    // stopped. Fed in blocks, the library normalises by a running mean instead: held at the
    // recording's own mean before every block, each frame is normalised as the batch would.
    for (std::size_t at = 0; at < samples.size() && !stop; at += kWholeBlock) {
        if (mean) setLiveNormalisation(*mean);
        process(samples.data() + at, std::min(kWholeBlock, samples.size() - at));
    }
    Transcription transcription = endUtterance();
    setLiveNormalisation(live);
    return transcription;
}

bool PocketSphinxDecoder::startLearnedFrom(const std::vector<std::int16_t>& heard) {
    const std::atomic<bool> goOn{false};
    const auto mean = cepstralMean(heard, goOn, kFramesToLearn);
    if (!mean) return false;
    startUtterance();
    setLiveNormalisation(*mean);
    process(heard.data(), heard.size());
    return true;
}

std::optional<std::vector<float>> PocketSphinxDecoder::cepstralMean(const std::vector<std::int16_t>& samples,
                                                                    const std::atomic<bool>& stop,
                                                                    std::size_t minFrames) const {
    // A front end of its own with the decoder's settings: the decoder's may be mid-utterance, and
    // its voice detection drops the same silent frames here as there.
    fe_t* fe = fe_init_auto_r(cmd_ln_retain(config_));
    if (!fe) return std::nullopt;
    const int width = fe_get_output_size(fe);
    constexpr std::int32_t kFrames = 256;
    auto** cepstra = static_cast<mfcc_t**>(ckd_calloc_2d(kFrames, static_cast<std::size_t>(width), sizeof(mfcc_t)));
    std::vector<double> sum(static_cast<std::size_t>(width));
    std::size_t counted = 0;
    const auto add = [&](std::int32_t frames) {
        for (std::int32_t f = 0; f < frames; ++f) {
            // Frames with no energy stay out of the mean, as the library's own normalisation keeps them out.
            if (cepstra[f][0] < 0) continue;
            for (int j = 0; j < width; ++j) sum[static_cast<std::size_t>(j)] += MFCC2FLOAT(cepstra[f][j]);
            ++counted;
        }
    };
    fe_start_utt(fe);
    const std::int16_t* next = samples.data();
    std::size_t left = samples.size();
    while (left > 0 && !stop) {
        const std::size_t before = left;
        std::int32_t frames = kFrames, first = 0;
        fe_process_frames(fe, &next, &left, cepstra, &frames, &first);
        add(frames);
        if (frames == 0 && left == before) break;
    }
    std::int32_t last = 0;
    fe_end_utt(fe, cepstra[0], &last);
    add(last);
    ckd_free_2d(cepstra);
    fe_free(fe);
    if (stop || counted == 0 || counted < minFrames) return std::nullopt;
    std::vector<float> mean;
    for (double v : sum) mean.push_back(static_cast<float>(v / static_cast<double>(counted)));
    return mean;
}

std::vector<float> PocketSphinxDecoder::liveNormalisation() const {
    cmn_t* cmn = ps_get_feat(decoder_)->cmn_struct;
    if (!cmn) return {};
    std::vector<mfcc_t> mean(static_cast<std::size_t>(cmn->veclen));
    cmn_live_get(cmn, mean.data());
    std::vector<float> out;
    for (mfcc_t v : mean) out.push_back(MFCC2FLOAT(v));
    return out;
}

bool PocketSphinxDecoder::setLiveNormalisation(const std::vector<float>& mean) {
    cmn_t* cmn = ps_get_feat(decoder_)->cmn_struct;
    if (!cmn || mean.size() != static_cast<std::size_t>(cmn->veclen)) return false;
    std::vector<mfcc_t> values;
    for (float v : mean) values.push_back(FLOAT2MFCC(v));
    cmn_live_set(cmn, values.data());
    return true;
}

std::string PocketSphinxDecoder::partialText() {
    if (!inUtterance_) return {};
    std::int32_t score = 0;
    return format(words(ps_get_hyp(decoder_, &score)));
}

Transcription PocketSphinxDecoder::endUtterance() {
    Transcription transcription;
    if (!inUtterance_) return transcription;
    ps_end_utt(decoder_);
    inUtterance_ = false;
    frameTimes_.record(
        (utteranceSamples_ + static_cast<std::int64_t>(kFrameShift) - 1) / static_cast<std::int64_t>(kFrameShift),
        ps_get_n_frames(decoder_));
    const std::int64_t lag = feat_window_size(ps_get_feat(decoder_));

    logmath_t* lmath = ps_get_logmath(decoder_);
    std::vector<std::string> spoken;
    int firstFrame = -1;
    for (ps_seg_t* seg = ps_seg_iter(decoder_); seg; seg = ps_seg_next(seg)) {
        int start = 0, end = 0;
        ps_seg_frames(seg, &start, &end);
        if (firstFrame < 0) firstFrame = start;  // frames count from the decoder's start, not the utterance's
        const std::string word = baseWord(ps_seg_word(seg));
        if (isFiller(word)) continue;
        std::int32_t acoustic = 0, language = 0, backoff = 0;
        const std::int32_t posterior = ps_seg_prob(seg, &acoustic, &language, &backoff);
        const std::int64_t from = frameTimes_.inputFrame(start - firstFrame, lag);
        const std::int64_t to = frameTimes_.inputFrame(end - firstFrame, lag);
        // A word that says a command whole is its words, each given an even share of its time.
        const auto parts = wordsOf(word);
        const auto frames = std::max<std::int64_t>(to - from, 0) + 1;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const auto n = static_cast<std::int64_t>(parts.size());
            const std::int64_t partFrom = from + frames * static_cast<std::int64_t>(i) / n;
            const std::int64_t partTo = from + frames * static_cast<std::int64_t>(i + 1) / n;
            TranscriptionSegment segment;
            segment.substring = format({parts[i]});
            segment.timestamp = static_cast<double>(partFrom) / kFramesPerSecond;
            segment.duration = static_cast<double>(partTo - partFrom) / kFramesPerSecond;
            segment.confidence = static_cast<float>(std::clamp(logmath_exp(lmath, posterior), 0.0, 1.0));
            transcription.segments.push_back(std::move(segment));
            spoken.push_back(parts[i]);
        }
    }
    transcription.formattedString = format(spoken);
    return transcription;
}

std::vector<std::string> PocketSphinxDecoder::words(const char* hypothesis) const {
    std::vector<std::string> out;
    if (!hypothesis) return out;
    std::istringstream in(hypothesis);
    for (std::string word; in >> word;) {
        word = baseWord(word);
        if (isFiller(word)) continue;
        for (auto& part : wordsOf(word)) out.push_back(std::move(part));
    }
    return out;
}

std::vector<std::string> PocketSphinxDecoder::wordsOf(const std::string& word) const {
    if (!hintModel_->isTogether(word)) return {word};
    std::vector<std::string> parts;
    std::size_t at = 0;
    for (std::size_t mark; (mark = word.find_first_of(PocketSphinxHints::joinMarks, at)) != std::string::npos;
         at = mark + 1)
        parts.push_back(word.substr(at, mark - at));
    parts.push_back(word.substr(at));
    return parts;
}

std::string PocketSphinxDecoder::format(const std::vector<std::string>& spoken) const {
    std::string out;
    for (const auto& word : spoken) {
        std::string written = word;
        if (auto it = writtenForms_.find(word); it != writtenForms_.end())
            written = it->second;
        else if (word == "i" || word.starts_with("i'"))
            written[0] = 'I';
        if (!out.empty()) out += ' ';
        out += written;
    }
    return out;
}

}  // namespace vantrel::platform::linux_audio
