/*
 * Counts the verb, noun and adjective senses of a word by looking it up in sorted index files.
 * Opening checks the lines of each file it takes in, and the lookups rely on that: they read
 * counts and base forms without testing them again. For verbs and nouns a query tries the word as
 * written, then the exception list, then the suffix rules, and a later step runs only when the
 * earlier ones found no entry. The two searches are independent, so one word can have senses as
 * both.
 */
#include "platform/linux/audio/WordNetLexicon.h"

#include <array>
#include <charconv>
#include <string_view>

namespace vantrel::platform::linux_audio {
namespace {

// An index line: "lemma pos synset_cnt p_cnt [ptr_symbol...] sense_cnt tagsense_cnt offsets...".
SortedLineFile::LineCheck indexLine(char pos) {
    // What is checked is the text after the lemma, such as "v 2 ...": part of speech at index 0, a
    // space at 1, the count from 2 on. `pos` is captured by value because the check is used after
    // this call has returned.
    return [pos](std::string_view rest) -> std::optional<std::string> {
        if (rest.size() < 3 || rest[0] != pos || rest[1] != ' ')
            return std::string("its part of speech is not \"") + pos + "\"";
        int synsets = 0;
        // Parsing stops at the first character that is no digit, so the fields after the count are
        // not looked at.
        if (std::from_chars(rest.data() + 2, rest.data() + rest.size(), synsets).ec != std::errc() || synsets < 0)
            return std::string("it has no count of senses");
        return std::nullopt;
    };
}

// An exception list's line: "form base [base...]".
std::optional<std::string> exceptionLine(std::string_view rest) {
    // base() hands out the text before the first space as it stands, so an empty base let through
    // here would be looked up as a lemma.
    if (rest.empty() || rest[0] == ' ') return std::string("it names no base form");
    return std::nullopt;
}

bool endsWith(std::string_view word, std::string_view tail) {
    // Strictly longer: a word that is nothing but the suffix ("ing") does not match, so taking the
    // suffix off leaves at least one letter.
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

std::variant<std::unique_ptr<WordNetLexicon>, std::string> WordNetLexicon::open(const std::filesystem::path& folder) {
    std::unique_ptr<WordNetLexicon> lexicon(new WordNetLexicon());
    struct Part {
        const char* name;
        SortedLineFile::LineCheck check;
        // Points at a member of the lexicon under construction, which lives on the heap and so
        // stays put while the parts are filled in.
        std::optional<SortedLineFile>* into;
        bool needed;
    };
    const Part parts[] = {{"index.verb", indexLine('v'), &lexicon->verbs_, true},
                          {"index.noun", indexLine('n'), &lexicon->nouns_, true},
                          {"index.adj", indexLine('a'), &lexicon->adjectives_, false},
                          {"verb.exc", exceptionLine, &lexicon->verbBases_, false},
                          {"noun.exc", exceptionLine, &lexicon->nounBases_, false}};
    for (const Part& part : parts) {
        const std::filesystem::path file = folder / part.name;
        auto read = SortedLineFile::open(file, part.check);
        if (auto* why = std::get_if<std::string>(&read)) {
            std::error_code ec;
            // The status of the link itself is asked for, so an optional file that is a dangling
            // link is reported as an error, not passed over as missing.
            if (!part.needed && !std::filesystem::exists(std::filesystem::symlink_status(file, ec))) continue;
            return file.string() + ": " + *why;
        }
        auto& lines = std::get<SortedLineFile>(read);
        if (part.needed && lines.empty()) return file.string() + ": it holds no entries";
        part.into->emplace(std::move(lines));
    }
    return lexicon;
}

int WordNetLexicon::count(const std::optional<SortedLineFile>& index, std::string_view lemma) {
    // Compound lemmas ("give_up") are left out: the text road reads one word at a time.
    if (!index || lemma.empty() || lemma.find_first_of("_ ") != std::string_view::npos) return 0;
    const auto rest = index->find(lemma);
    if (!rest) return 0;
    int synsets = 0;
    // Skips the part of speech and its space. The result of the parse needs no test, since
    // indexLine() accepted the same text when the file was opened.
    std::from_chars(rest->data() + 2, rest->data() + rest->size(), synsets);
    return synsets;
}

std::optional<std::string_view> WordNetLexicon::base(const std::optional<SortedLineFile>& exceptions,
                                                     std::string_view form) {
    if (!exceptions || form.empty() || form.find_first_of("_ ") != std::string_view::npos) return std::nullopt;
    const auto rest = exceptions->find(form);
    // No exception entry is different from an entry whose base has no senses: senses() goes on to
    // the suffix rules only in the first case.
    if (!rest) return std::nullopt;
    // The first base is kept.
    return rest->substr(0, rest->find(' '));
}

WordSenses WordNetLexicon::senses(std::string_view word) const {
    using VerbForm = WordSenses::VerbForm;
    WordSenses senses;
    std::string lemma;  // one buffer for every ending tried
    // The view returned points into `lemma` and holds until the next call, so it must be used at
    // once. For "glasses" with the rule "ses" to "s", "glas" is kept and "glass" comes back. The
    // caller checks endsWith() first, or the subtraction could wrap.
    const auto detached = [&](std::string_view suffix, std::string_view ending) -> std::string_view {
        lemma.assign(word.substr(0, word.size() - suffix.size()));
        lemma += ending;
        return lemma;
    };
    if (const int n = count(verbs_, word)) {
        senses.verbSenses = n;
        senses.verbForm = VerbForm::base;
    } else if (const auto verb = base(verbBases_, word)) {
        senses.verbSenses = count(verbs_, *verb);
        // An exception entry gives the base but not the form, so the form is read off the ending:
        // "went" has neither ending and counts as past. It is set even when the base turns out to
        // have no verb senses.
        senses.verbForm = endsWith(word, "ing") ? VerbForm::presentParticiple
                          : endsWith(word, "s") && !endsWith(word, "ss") ? VerbForm::thirdPerson
                                                                           : VerbForm::past;
    } else {
        // The order decides, as the first rule that yields a lemma with senses wins: "hoping" is
        // tried as "hope" before "hop", while "walked" fails as "walke" and goes on to "walk".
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
    } else if (const auto noun = base(nounBases_, word)) {
        senses.nounSenses = count(nouns_, *noun);
    } else {
        // The bare "s" comes last, so that "boxes" is tried as "box" before "boxe".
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
