#include "platform/linux/audio/PocketSphinxDecoder.h"

#include "platform/Ascii.h"
#include "platform/linux/audio/FlitePronouncer.h"

#include <pocketsphinx.h>
#include <sphinxbase/ckd_alloc.h>
#include <sphinxbase/err.h>
#include <sphinxbase/logmath.h>
#include <sphinxbase/ngram_model.h>

#include <sys/mman.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>

namespace vantrel::platform::linux_audio {
namespace {

constexpr double kFramesPerSecond = 100;
constexpr const char* kHintModelName = "hints";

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

bool hasUpper(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)); });
}

// The word of a hint without the punctuation around it ("(Acme)," is "Acme").
std::string trimPunctuation(const std::string& word) {
    auto keep = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || (c & 0x80); };
    std::size_t begin = 0, end = word.size();
    while (begin < end && !keep(word[begin])) ++begin;
    while (end > begin && !keep(word[end - 1])) --end;
    return word.substr(begin, end - begin);
}

// The decoder reads ARPA numbers with a decimal point whatever the locale, so they are written
// without the locale too (printf would write "-1,2041" under de_DE).
std::string log10Text(double p) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::log10(p), std::chars_format::fixed, 4);
    return std::string(buffer, error == std::errc() ? end : buffer);
}

// The hint model in ARPA form: the hint words equally likely, and the words of each phrase
// likely to follow one another.
std::string hintModelText(const std::set<std::string>& words, const std::set<std::pair<std::string, std::string>>& pairs) {
    std::ostringstream arpa;
    const double unigram = 1.0 / static_cast<double>(words.size() + 1);
    const std::string backoff = pairs.empty() ? "" : " -0.3010";
    arpa << "\\data\\\nngram 1=" << words.size() + 2 << "\n";
    if (!pairs.empty()) arpa << "ngram 2=" << pairs.size() << "\n";
    arpa << "\n\\1-grams:\n";
    arpa << "-99.0000 <s>" << backoff << "\n";
    arpa << log10Text(unigram) << " </s>" << backoff << "\n";
    for (const auto& word : words) arpa << log10Text(unigram) << " " << word << backoff << "\n";
    if (!pairs.empty()) {
        arpa << "\n\\2-grams:\n";
        for (const auto& [first, second] : pairs) arpa << "-0.3010 " << first << " " << second << "\n";
    }
    arpa << "\n\\end\\\n";
    return arpa.str();
}

// An ARPA model read from memory: an anonymous file that never touches the disk, since hints
// hold the user's own words.
ngram_model_t* readModel(cmd_ln_t* config, logmath_t* lmath, const std::string& text) {
    const int fd = ::memfd_create("vantrel-hints", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0) {
            ::close(fd);
            return nullptr;
        }
        written += static_cast<std::size_t>(n);
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    ngram_model_t* model = ngram_model_read(config, path.c_str(), NGRAM_ARPA, lmath);
    ::close(fd);
    return model;
}

}  // namespace

PocketSphinxDecoder::PocketSphinxDecoder(const PocketSphinxModel& model, std::shared_ptr<FlitePronouncer> pronouncer)
    : pronouncer_(std::move(pronouncer)) {
    silenceLibraryLog();
    if (!model.isInstalled()) throw std::runtime_error("The speech model is not installed");
    // No flat-lexicon second pass: it searches again only among the words the first pass kept, with
    // a heavier language-model weight, and traded words the partial results had right for likelier
    // short ones ("the meeting to" became "and made into a"), so the final result read worse than
    // what the overlay showed. The lattice of the first pass still gives the best path and the
    // word confidences.
    config_ = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", model.acousticModel.c_str(), "-lm",
                          model.languageModel.c_str(), "-dict", model.dictionary.c_str(), "-fwdflat", "no",
                          "-bestpath", "yes", nullptr);
    if (!config_) throw std::runtime_error("Cannot configure the speech decoder");
    decoder_ = ps_init(config_);
    if (!decoder_) {
        cmd_ln_free_r(config_);
        throw std::runtime_error("Cannot load the speech model");
    }
    // The search's own language model set, which the hints are blended into; its one model's name
    // is needed to weigh the two.
    mainModel_ = ps_get_lm(decoder_, ps_get_search(decoder_));
    if (mainModel_) {
        ngram_model_retain(mainModel_);
        if (ngram_model_set_iter_t* first = ngram_model_set_iter(mainModel_)) {
            const char* name = nullptr;
            ngram_model_set_iter_model(first, &name);
            if (name) mainModelName_ = name;
            ngram_model_set_iter_free(first);
        }
    }
}

PocketSphinxDecoder::~PocketSphinxDecoder() {
    if (inUtterance_) ps_end_utt(decoder_);
    if (mainModel_) ngram_model_free(mainModel_);
    ps_free(decoder_);
    cmd_ln_free_r(config_);
}

void PocketSphinxDecoder::applyHints(const std::vector<std::string>& hints) {
    if (hints == hints_) return;
    hints_ = hints;
    writtenForms_.clear();
    if (!mainModel_) return;

    // The hints are blended into the search's own language model set, which then holds the main
    // model and the hint model. A second set and a second search over the whole vocabulary would
    // cost some forty megabytes that stay resident for as long as the decoder lives.
    if (hintsInSet_) {
        if (ngram_model_t* previous = ngram_model_set_remove(mainModel_, kHintModelName, TRUE))
            ngram_model_free(previous);
        hintsInSet_ = false;
    }

    std::set<std::string> words;
    std::set<std::pair<std::string, std::string>> pairs;
    // Words the dictionary lacks are added as they come, all but the last without rebuilding the
    // search tree: adding the last one rebuilds it once, with all of them.
    std::optional<std::pair<std::string, std::string>> last;
    for (const auto& hint : hints) {
        std::istringstream in(hint);
        std::string previous;
        for (std::string raw; in >> raw;) {
            const std::string written = trimPunctuation(raw);
            const std::string word = asciiLowercased(written);
            if (word.empty()) {
                previous.clear();
                continue;
            }
            const bool isLast = last && last->first == word;
            char* known = isLast ? nullptr : ps_lookup_word(decoder_, word.c_str());
            if (known) {
                ckd_free(known);
            } else if (!isLast) {
                const auto phones = pronouncer_->phones(written);
                if (!phones) {
                    previous.clear();
                    continue;
                }
                if (last && ps_add_word(decoder_, last->first.c_str(), last->second.c_str(), FALSE) < 0) {
                    forgetWord(last->first, words, pairs);
                    if (previous == last->first) previous.clear();
                }
                last.emplace(word, *phones);
            }
            if (hasUpper(written)) writtenForms_[word] = written;
            words.insert(word);
            if (!previous.empty()) pairs.emplace(previous, word);
            previous = word;
        }
    }
    if (last && ps_add_word(decoder_, last->first.c_str(), last->second.c_str(), TRUE) < 0)
        forgetWord(last->first, words, pairs);
    if (words.empty()) return;

    ngram_model_t* hintModel = readModel(config_, ps_get_logmath(decoder_), hintModelText(words, pairs));
    if (!hintModel) return;
    // The set takes the hint model over; every hint word is in the dictionary and the set by now,
    // so the set's word ids stay those of the dictionary the search was built with.
    ngram_model_set_add(mainModel_, hintModel, kHintModelName, hintWeight, TRUE);
    hintsInSet_ = true;
    const char* names[2] = {mainModelName_.c_str(), kHintModelName};
    const float32 weights[2] = {1.0f - hintWeight, hintWeight};
    ngram_model_set_interp(mainModel_, names, weights);
}

void PocketSphinxDecoder::forgetWord(const std::string& word, std::set<std::string>& words,
                                     std::set<std::pair<std::string, std::string>>& pairs) {
    words.erase(word);
    writtenForms_.erase(word);
    std::erase_if(pairs, [&word](const auto& pair) { return pair.first == word || pair.second == word; });
}

void PocketSphinxDecoder::startUtterance() {
    if (inUtterance_) ps_end_utt(decoder_);
    ps_start_utt(decoder_);
    inUtterance_ = true;
}

void PocketSphinxDecoder::process(const std::int16_t* samples, std::size_t count) {
    if (!inUtterance_ || count == 0) return;
    ps_process_raw(decoder_, samples, count, FALSE, FALSE);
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
        TranscriptionSegment segment;
        segment.substring = format({word});
        segment.timestamp = (start - firstFrame) / kFramesPerSecond;
        segment.duration = (end - start + 1) / kFramesPerSecond;
        segment.confidence = static_cast<float>(std::clamp(logmath_exp(lmath, posterior), 0.0, 1.0));
        transcription.segments.push_back(std::move(segment));
        spoken.push_back(word);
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
        if (!isFiller(word)) out.push_back(word);
    }
    return out;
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
