#include "platform/linux/audio/WordNetLexicon.h"

#include <array>
#include <fstream>
#include <sstream>
#include <string_view>

namespace vantrel::platform::linux_audio {
namespace {

// An index line: "lemma pos synset_cnt p_cnt [ptr_symbol...] sense_cnt tagsense_cnt offsets...";
// the licence at the top starts with two spaces. Compound lemmas ("give_up") are left out: the
// text road reads one word at a time.
bool readIndex(const std::filesystem::path& file, std::unordered_map<std::string, int>& counts) {
    std::ifstream in(file);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == ' ') continue;
        std::istringstream fields(line);
        std::string lemma, pos;
        int synsets = 0;
        if (!(fields >> lemma >> pos >> synsets) || lemma.find('_') != std::string::npos) continue;
        counts[lemma] = synsets;
    }
    return !counts.empty();
}

// An exception list: "form base [base...]"; the first base is kept.
void readExceptions(const std::filesystem::path& file, std::unordered_map<std::string, std::string>& bases) {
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

int WordNetLexicon::verbSenses(const std::string& lemma) const {
    const auto found = verbs_.find(lemma);
    return found == verbs_.end() ? 0 : found->second;
}

int WordNetLexicon::nounSenses(const std::string& lemma) const {
    const auto found = nouns_.find(lemma);
    return found == nouns_.end() ? 0 : found->second;
}

WordSenses WordNetLexicon::senses(std::string_view form) const {
    using VerbForm = WordSenses::VerbForm;
    const std::string word(form);
    WordSenses senses;
    if (const int n = verbSenses(word)) {
        senses.verbSenses = n;
        senses.verbForm = VerbForm::base;
    } else if (const auto base = verbBases_.find(word); base != verbBases_.end()) {
        senses.verbSenses = verbSenses(base->second);
        senses.verbForm = endsWith(word, "ing") ? VerbForm::presentParticiple
                          : endsWith(word, "s") && !endsWith(word, "ss") ? VerbForm::thirdPerson
                                                                           : VerbForm::past;
    } else {
        for (const Detachment& rule : kVerbRules) {
            if (!endsWith(word, rule.suffix)) continue;
            const std::string lemma = word.substr(0, word.size() - rule.suffix.size()) + std::string(rule.ending);
            if (const int n = verbSenses(lemma)) {
                senses.verbSenses = n;
                senses.verbForm = rule.form;
                break;
            }
        }
    }
    if (const int n = nounSenses(word)) {
        senses.nounSenses = n;
    } else if (const auto base = nounBases_.find(word); base != nounBases_.end()) {
        senses.nounSenses = nounSenses(base->second);
    } else {
        for (const auto& [suffix, ending] : kNounRules) {
            if (!endsWith(word, suffix)) continue;
            if (const int n = nounSenses(word.substr(0, word.size() - suffix.size()) + std::string(ending))) {
                senses.nounSenses = n;
                break;
            }
        }
    }
    if (const auto found = adjectives_.find(word); found != adjectives_.end()) senses.adjectiveSenses = found->second;
    return senses;
}

}  // namespace vantrel::platform::linux_audio
