#include "platform/linux/audio/WordNetLexicon.h"

#include <array>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string_view>

namespace vantrel::platform::linux_audio {
namespace {

// An index line: "lemma pos synset_cnt p_cnt [ptr_symbol...] sense_cnt tagsense_cnt offsets...";
// the licence at the top starts with two spaces. Compound lemmas ("give_up") are left out: the
// text road reads one word at a time.
template <typename Counts>
bool readIndex(const std::filesystem::path& file, Counts& counts) {
    std::ifstream in(file);
    if (!in) return false;
    // Read field by field without a stream per line: the noun index alone is 117,000 lines, read
    // at every start.
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == ' ') continue;
        const std::size_t lemmaEnd = line.find(' ');
        const std::size_t posEnd = lemmaEnd == std::string::npos ? lemmaEnd : line.find(' ', lemmaEnd + 1);
        if (posEnd == std::string::npos) continue;
        const std::string_view lemma(line.data(), lemmaEnd);
        if (lemma.find('_') != std::string_view::npos) continue;
        int synsets = 0;
        const char* from = line.data() + posEnd + 1;
        if (std::from_chars(from, line.data() + line.size(), synsets).ec != std::errc()) continue;
        counts.emplace(std::string(lemma), synsets);
    }
    return !counts.empty();
}

// An exception list: "form base [base...]"; the first base is kept.
template <typename Bases>
void readExceptions(const std::filesystem::path& file, Bases& bases) {
    std::ifstream in(file);
    std::string form, base;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        if (fields >> form >> base && form.find('_') == std::string::npos) bases.emplace(form, base);
    }
}

bool endsWith(std::string_view word, std::string_view tail) {
    return word.size() > tail.size() && word.substr(word.size() - tail.size()) == tail;
}

struct Detachment {
    std::string_view suffix;
    std::string_view ending;
    WordSenses::VerbForm form;
};
// WordNet's own detachment rules for verbs, each with the form it takes off.
constexpr std::array<Detachment, 8> kVerbRules{{{"ies", "y", WordSenses::VerbForm::thirdPerson},
                                                {"es", "e", WordSenses::VerbForm::thirdPerson},
                                                {"es", "", WordSenses::VerbForm::thirdPerson},
                                                {"s", "", WordSenses::VerbForm::thirdPerson},
                                                {"ed", "e", WordSenses::VerbForm::past},
                                                {"ed", "", WordSenses::VerbForm::past},
                                                {"ing", "e", WordSenses::VerbForm::presentParticiple},
                                                {"ing", "", WordSenses::VerbForm::presentParticiple}}};
// ...and for nouns.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kNounRules{
    {{"ses", "s"}, {"xes", "x"}, {"zes", "z"}, {"ches", "ch"}, {"shes", "sh"}, {"men", "man"}, {"ies", "y"}, {"s", ""}}};

}  // namespace

std::unique_ptr<WordNetLexicon> WordNetLexicon::open(const std::filesystem::path& folder) {
    std::unique_ptr<WordNetLexicon> lexicon(new WordNetLexicon());
    if (!readIndex(folder / "index.verb", lexicon->verbs_) || !readIndex(folder / "index.noun", lexicon->nouns_))
        return nullptr;
    readIndex(folder / "index.adj", lexicon->adjectives_);
    readExceptions(folder / "verb.exc", lexicon->verbBases_);
    readExceptions(folder / "noun.exc", lexicon->nounBases_);
    return lexicon;
}

int WordNetLexicon::count(const Counts& counts, std::string_view lemma) {
    const auto found = counts.find(lemma);
    return found == counts.end() ? 0 : found->second;
}

WordSenses WordNetLexicon::senses(std::string_view word) const {
    using VerbForm = WordSenses::VerbForm;
    WordSenses senses;
    std::string lemma;  // one buffer for every ending tried
    const auto detached = [&](std::string_view suffix, std::string_view ending) -> std::string_view {
        lemma.assign(word.substr(0, word.size() - suffix.size()));
        lemma += ending;
        return lemma;
    };
    if (const int n = count(verbs_, word)) {
        senses.verbSenses = n;
        senses.verbForm = VerbForm::base;
    } else if (const auto base = verbBases_.find(word); base != verbBases_.end()) {
        senses.verbSenses = count(verbs_, base->second);
        senses.verbForm = endsWith(word, "ing") ? VerbForm::presentParticiple
                          : endsWith(word, "s") && !endsWith(word, "ss") ? VerbForm::thirdPerson
                                                                           : VerbForm::past;
    } else {
        for (const Detachment& rule : kVerbRules) {
            if (!endsWith(word, rule.suffix)) continue;
            if (const int n = count(verbs_, detached(rule.suffix, rule.ending))) {
                senses.verbSenses = n;
                senses.verbForm = rule.form;
                break;
            }
        }
    }
    if (const int n = count(nouns_, word)) {
        senses.nounSenses = n;
    } else if (const auto base = nounBases_.find(word); base != nounBases_.end()) {
        senses.nounSenses = count(nouns_, base->second);
    } else {
        for (const auto& [suffix, ending] : kNounRules) {
            if (!endsWith(word, suffix)) continue;
            if (const int n = count(nouns_, detached(suffix, ending))) {
                senses.nounSenses = n;
                break;
            }
        }
    }
    senses.adjectiveSenses = count(adjectives_, word);
    return senses;
}

}  // namespace vantrel::platform::linux_audio
