#include "platform/linux/audio/PocketSphinxHints.h"

#include "platform/Ascii.h"
#include "platform/linux/audio/HintLanguageModel.h"

#include <pocketsphinx.h>
#include <sphinxbase/ckd_alloc.h>
#include <sphinxbase/logmath.h>
#include <sphinxbase/ngram_model.h>

#include <sys/mman.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <limits>
#include <sstream>
#include <string_view>
#include <utility>

namespace vantrel::platform::linux_audio {
namespace {

constexpr const char* kHintModelName = "hints";
// The class the main model knows hint words by. Its tag is the one word the main model is ever
// given; at this weight neither it nor its members are ever heard from the main model.
constexpr const char* kHintClass = "[hint]";
constexpr float kHintClassWeight = 1e-20f;
// Any phones will do for a word that only rebuilds the search: it is never heard.
constexpr const char* kRebuildPhones = "ZH ZH ZH ZH";

// The sounds a command's second word is reduced to right after its first word, where said in
// one breath its opening consonant is lost ("scratch 'at"). Alone they would be heard in place of
// other words ("it", "at"), so they are only ever heard as part of the whole command.
struct ReducedWord {
    const char* word;
    const char* phones;
};
constexpr ReducedWord kReducedWords[] = {
    // Not "AE T": that is "at" itself, and "scratch at" is ordinary speech.
    {"that", "AH T"},
};

// A command's second word that points back at what was said before it ("scratch that", "delete
// that"): said before anything else, such a take-back removes only itself, so the recognizer is not
// asked to prefer it there over the words that sound like it ("scratch out" said first).
constexpr std::string_view kPointingBack[] = {"that"};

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

struct PocketSphinxHints::Parsed {
    std::set<std::string> words;
    // The words of a phrase, each followed by the next.
    std::set<std::pair<std::string, std::string>> pairs;
    // Words the dictionary lacks, with their phones, in the order they came.
    std::vector<std::pair<std::string, std::string>> newWords;
    std::map<std::string, std::string> writtenForms;
};

PocketSphinxHints::PocketSphinxHints(ps_decoder_t* decoder, cmd_ln_t* config,
                                     std::shared_ptr<FlitePronouncer> pronouncer,
                                     const std::vector<std::string>& commandPhrases)
    : decoder_(decoder), config_(config), pronouncer_(std::move(pronouncer)) {
    // The decoder is made with one language model search. ps_get_search would name it, but leaves
    // the iterator it stops on allocated (a leak with every decoder): the searches are walked here
    // with an iterator of our own, freed however the walk ends.
    for (ps_search_iter_t* search = ps_search_iter(decoder_); search; search = ps_search_iter_next(search)) {
        if ((set_ = ps_get_lm(decoder_, ps_search_iter_val(search)))) {
            ps_search_iter_free(search);
            break;
        }
    }
    if (!set_) return;
    ngram_model_retain(set_);
    if (ngram_model_set_iter_t* first = ngram_model_set_iter(set_)) {
        const char* name = nullptr;
        main_ = ngram_model_set_iter_model(first, &name);
        if (name) mainName_ = name;
        ngram_model_set_iter_free(first);
    }
    if (!main_) return;
    // Counted before anything joins it, so that what a hint is worth stays the same.
    mainVocabularySize_ = ngram_model_get_counts(main_)[0];
    languageWeight_ = ngram_model_get_weights(main_, nullptr);
    hintClass_ = ngram_model_add_class(main_, kHintClass, kHintClassWeight, nullptr, nullptr, 0) >= 0;
    readCommands(commandPhrases);
}

PocketSphinxHints::~PocketSphinxHints() {
    if (set_) ngram_model_free(set_);
}

std::map<std::string, std::string> PocketSphinxHints::apply(const std::vector<std::string>& hints) {
    if (!hintClass_) return {};
    removeHintModel();
    Parsed parsed = parse(hints);

    bool vocabularyGrew = false;
    for (const auto& word : parsed.words) vocabularyGrew = makeKnown(word) || vocabularyGrew;
    // The words that say a command whole join the dictionary with the first hints.
    for (const auto& [word, phones] : together_)
        if (!inDictionary(word)) {
            vocabularyGrew = makeKnown(word) || vocabularyGrew;
            parsed.newWords.emplace_back(word, phones);
        }
    // The search only learns which words the language models know when it is rebuilt, and only
    // adding a word to the dictionary rebuilds it. When no hint word is new to the dictionary but
    // one is new to the models, a word made for the purpose is added instead. Its name is kept
    // for the next time until it is used.
    const std::string rebuildWord = "<hint-rebuild-" + std::to_string(rebuildWords_ + 1) + ">";
    makeKnown(rebuildWord);

    // The hint model goes into the set before the words join the dictionary: the set gives a
    // word it is told of to every model that lacks it, and none may lack one.
    blend(parsed);

    bool rebuilt = false;
    for (std::size_t i = 0; i < parsed.newWords.size(); ++i) {
        const auto& [word, phones] = parsed.newWords[i];
        const bool last = i + 1 == parsed.newWords.size();
        if (ps_add_word(decoder_, word.c_str(), phones.c_str(), last ? TRUE : FALSE) >= 0)
            rebuilt = rebuilt || last;
        else
            parsed.writtenForms.erase(word);
    }
    if ((vocabularyGrew || !parsed.newWords.empty()) && !rebuilt &&
        ps_add_word(decoder_, rebuildWord.c_str(), kRebuildPhones, TRUE) >= 0)
        ++rebuildWords_;
    return parsed.writtenForms;
}

PocketSphinxHints::Parsed PocketSphinxHints::parse(const std::vector<std::string>& hints) {
    Parsed parsed;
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
            if (!parsed.words.contains(word) && !inDictionary(word)) {
                const auto phones = pronouncer_->phones(written);
                if (!phones) {
                    previous.clear();
                    continue;
                }
                parsed.newWords.emplace_back(word, *phones);
            }
            if (hasUpper(written)) parsed.writtenForms[word] = written;
            parsed.words.insert(word);
            if (!previous.empty()) parsed.pairs.emplace(previous, word);
            previous = word;
        }
    }
    return parsed;
}

void PocketSphinxHints::readCommands(const std::vector<std::string>& commandPhrases) {
    logmath_t* lmath = ps_get_logmath(decoder_);
    auto probability = [&](int32 word, std::vector<int32> history, int32* used) {
        return logmath_exp(lmath, ngram_ng_prob(main_, word, history.data(), static_cast<int32>(history.size()), used));
    };
    // Each word the main model knows before a first word, where it changes what follows: the
    // model's own words, by id, before any hint joined it.
    const int32 sentenceEnd = ngram_wid(main_, "</s>");
    std::map<int32, std::vector<int32>> before;
    // The two words the main model finds likeliest after a first word, with their probabilities.
    std::map<int32, std::array<std::pair<double, int32>, 2>> likeliest;
    for (const auto& phrase : commandPhrases) {
        // A command is said in the words of the dictionary; one the main model would have to be
        // given a word for is not a phrase this recognizer is asked to hear.
        std::istringstream in(asciiLowercased(phrase));
        std::string first, second;
        if (!(in >> first >> second)) continue;
        const int32 firstId = ngram_wid(main_, first.c_str());
        const int32 secondId = ngram_wid(main_, second.c_str());
        if (firstId == NGRAM_INVALID_WID || secondId == NGRAM_INVALID_WID || !inDictionary(first) ||
            !inDictionary(second))
            continue;
        if (std::any_of(commandPairs_.begin(), commandPairs_.end(),
                        [&](const auto& c) { return c.first == first && c.second == second; }))
            continue;
        if (!before.contains(firstId)) {
            // Asked of every word of the model, while the start's pre-warm waits: only whether the
            // pair is in the model, with no allocation and no conversion of its probability.
            auto& words = before[firstId];
            for (int32 word = 0; word < static_cast<int32>(mainVocabularySize_); ++word) {
                int32 used = 0;
                if (word == sentenceEnd) continue;
                ngram_ng_prob(main_, firstId, &word, 1, &used);
                if (used == 2) words.push_back(word);
            }
        }
        int32 used = 0;
        HintLanguageModel::CommandPair command{
            first, second, probability(secondId, {firstId}, &used), {}, probability(firstId, {}, &used), 0, {}};
        if (!likeliest.contains(firstId)) {
            // Also asked of every word while the pre-warm waits: compared in the model's own log
            // figures, and only the two kept are converted.
            std::array<std::pair<int32, int32>, 2> top{{{std::numeric_limits<int32>::min(), -1},
                                                         {std::numeric_limits<int32>::min(), -1}}};
            int32 history = firstId;
            for (int32 word = 0; word < static_cast<int32>(mainVocabularySize_); ++word) {
                if (word == sentenceEnd) continue;
                const std::pair<int32, int32> follower{ngram_ng_prob(main_, word, &history, 1, &used), word};
                if (follower > top[0]) {
                    top[1] = top[0];
                    top[0] = follower;
                } else if (follower > top[1]) {
                    top[1] = follower;
                }
            }
            auto& kept = likeliest[firstId];
            for (std::size_t i = 0; i < top.size(); ++i)
                kept[i] = {top[i].second < 0 ? 0.0 : logmath_exp(lmath, top[i].first), top[i].second};
        }
        const auto& top = likeliest[firstId];
        command.likeliestFollower = top[0].second == secondId ? top[1].first : top[0].first;
        command.pointsBack = std::find(std::begin(kPointingBack), std::end(kPointingBack), second) != std::end(kPointingBack);
        addTogether(command);
        for (const int32 word : before[firstId]) {
            const double p = probability(secondId, {firstId, word}, &used);
            // The same as after the first word alone: the pair covers it.
            if (std::abs(std::log(p) - std::log(command.mainProbability)) < 1e-3) continue;
            command.contexts.emplace_back(ngram_word(main_, word), p);
        }
        commandPairs_.push_back(std::move(command));
    }
}

void PocketSphinxHints::addTogether(HintLanguageModel::CommandPair& command) {
    const auto reduced = std::find_if(std::begin(kReducedWords), std::end(kReducedWords),
                                      [&](const ReducedWord& r) { return command.second == r.word; });
    if (reduced == std::end(kReducedWords)) return;
    char* firstPhones = ps_lookup_word(decoder_, command.first.c_str());
    if (!firstPhones) return;
    const std::string opening = firstPhones;
    ckd_free(firstPhones);
    // One word for the two, written as them.
    const std::string word = command.first + std::string(1, togetherMark) + command.second;
    command.together.push_back(word);
    together_.emplace_back(word, opening + " " + reduced->phones);
    // And one with the second word's own sounds, each of the dictionary's pronunciations of it
    // ("that", "that(2)") a pronunciation of the one word: the search weighs a word's
    // pronunciations by the word, and every language model of the set knows each of them, so that
    // adding one never has the set give a model a word.
    const std::string whole = command.first + std::string(1, wholeMark) + command.second;
    for (int n = 1;; ++n) {
        const std::string suffix = n == 1 ? std::string() : "(" + std::to_string(n) + ")";
        char* phones = ps_lookup_word(decoder_, (command.second + suffix).c_str());
        if (!phones) break;
        together_.emplace_back(whole + suffix, opening + " " + phones);
        command.whole.push_back(whole + suffix);
        ckd_free(phones);
    }
}

bool PocketSphinxHints::inDictionary(const std::string& word) const {
    char* phones = ps_lookup_word(decoder_, word.c_str());
    if (!phones) return false;
    ckd_free(phones);
    return true;
}

bool PocketSphinxHints::makeKnown(const std::string& word) {
    if (ngram_wid(main_, word.c_str()) != NGRAM_INVALID_WID) return false;
    if (ngram_model_add_class_word(main_, kHintClass, word.c_str(), 1.0f) == NGRAM_INVALID_WID) return false;
    madeKnown_.insert(word);
    return true;
}

void PocketSphinxHints::blend(const Parsed& parsed) {
    logmath_t* lmath = ps_get_logmath(decoder_);
    std::vector<HintLanguageModel::Word> words;
    for (const auto& word : parsed.words) {
        const int32 logProbability = ngram_probv(main_, word.c_str(), static_cast<const char*>(nullptr));
        words.push_back({word, logmath_exp(lmath, logProbability), true});
    }
    for (const auto& word : madeKnown_)
        if (!parsed.words.contains(word) && !isTogether(word)) words.push_back({word, 0.0, false});
    std::vector<HintLanguageModel::Pair> pairs;
    for (const auto& [first, second] : parsed.pairs) {
        const int32 logProbability =
            ngram_probv(main_, second.c_str(), first.c_str(), static_cast<const char*>(nullptr));
        pairs.push_back({first, second, logmath_exp(lmath, logProbability)});
    }
    ngram_model_t* model = readModel(
        config_, lmath, HintLanguageModel::arpa(words, pairs, mainVocabularySize_, languageWeight_, commandPairs_));
    if (!model) return;
    // The set takes the model over; the set's words are the dictionary's, as the search was built
    // with them, and the new column of its word map is filled from them.
    ngram_model_set_add(set_, model, kHintModelName, static_cast<float32>(HintLanguageModel::share), TRUE);
    hintModelInSet_ = true;
    const char* names[2] = {mainName_.c_str(), kHintModelName};
    const float32 weights[2] = {1.0f, static_cast<float32>(HintLanguageModel::share)};
    ngram_model_set_interp(set_, names, weights);
}

bool PocketSphinxHints::isTogether(const std::string& word) const {
    return std::any_of(together_.begin(), together_.end(), [&](const auto& t) { return t.first == word; });
}

void PocketSphinxHints::removeHintModel() {
    if (!hintModelInSet_) return;
    if (ngram_model_t* previous = ngram_model_set_remove(set_, kHintModelName, TRUE)) ngram_model_free(previous);
    hintModelInSet_ = false;
}

}  // namespace vantrel::platform::linux_audio
