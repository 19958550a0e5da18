#include "polish/HomophoneCorrections.h"

#include "polish/PatternRule.h"
#include "polish/PolishUtilities.h"
#include "polish/WordContext.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"

#include <array>

namespace vantrel {
namespace {

using Words = std::span<const std::string_view>;

constexpr std::array<std::string_view, 30> kPossessiveNouns{
    "address", "budget",  "book",   "boss",  "car",     "cat",          "company",        "decision",
    "document", "dog",    "email",  "fault", "house",   "idea",         "job",            "keys",
    "meeting", "name",    "number", "phone", "plan",    "presentation", "project",        "report",
    "responsibility", "suggestion", "team", "timeline", "turn", "work",
};

constexpr std::array<std::string_view, 9> kExistentialVerbs{
    "appears", "are", "exists", "goes", "is", "seems", "was", "were", "will",
};

constexpr std::array<std::string_view, 18> kYoureComplements{
    "amazing", "awesome", "coming",  "doing",  "going",  "great",    "joking", "kidding", "making",
    "planning", "right",  "saying",  "taking", "thinking", "trying", "welcome", "working", "wrong",
};

// Complements that are adjectives: before a noun they describe it ("your great idea"), so the
// contraction is only meant when nothing of the noun phrase follows.
constexpr std::array<std::string_view, 6> kAdjectiveComplements{
    "amazing", "awesome", "great", "right", "welcome", "wrong",
};

// Words that may follow a predicate adjective without making it part of a noun phrase.
constexpr std::array<std::string_view, 30> kPredicateFollowers{
    "about", "again", "already", "and",   "anyway", "as",    "because", "but",  "enough", "for",
    "here",  "if",    "now",     "so",    "that",   "then",  "there",   "though", "to",   "too",
    "when",  "with",  "yet",     "i",     "we",     "you",   "they",    "he",   "she",    "it",
};

// After these a possessive is meant, never a contraction ("against their will", "it was their
// doing", "at your disposal").
constexpr std::array<std::string_view, 22> kPossessiveLeadIns{
    "of",   "to",  "for", "with", "about", "on",   "in",   "from", "by",    "at",   "into",
    "against", "after", "before", "under", "without", "was", "is", "are", "were", "been", "all",
};

// A gerund followed by one of these is the subject of its own clause ("their thinking is clear").
constexpr std::array<std::string_view, 16> kVerbsAfterSubject{
    "is", "was", "has", "had", "will", "would", "can", "could", "should", "seems", "are", "were",
    "does", "did", "must", "might",
};

// "there" after these is the adverb of place or the existential subject ("is there work to do",
// "over there"), not a misheard possessive.
constexpr std::array<std::string_view, 25> kThereAdverbLeadIns{
    "is",  "are",  "was",  "were", "isn't", "aren't", "wasn't", "weren't", "over", "in",   "out", "up", "down",
    "from", "back", "here", "get", "got", "go",   "went",   "been",   "be",     "being", "will", "there",
};

// Subjects, modals and particles that make the next word a verb.
constexpr std::array<std::string_view, 36> kVerbLeadIns{
    "i",     "we",    "you",    "they",  "he",     "she",   "would", "will",  "can",   "could", "should", "must",
    "might", "may",   "to",     "not",   "please", "also",  "always", "never", "often", "just",  "really",
    "strongly", "generally", "do", "don't", "didn't", "won't", "i'd", "we'd", "i'll", "we'll", "they'll",
    "you'll", "let's",
};

constexpr std::array<std::string_view, 24> kLinkingLeadIns{
    "is",   "are",    "was",   "were",  "be",    "been",  "being", "am",    "seems", "seem", "looks", "look",
    "feels", "feel",  "got",   "get",   "gets",  "getting", "far", "much",  "way",   "sounds", "became", "become",
};

constexpr std::array<std::string_view, 14> kObjectWords{
    "you", "me", "us", "them", "him", "her", "it", "the", "our", "my", "your", "their", "everyone", "anyone",
};

std::string lowerUtf8(const icu::UnicodeString& text) {
    return text::toUtf8(text::lowercased(text));
}

// Whether the choice fits the words around the match beyond the next word.
bool choiceFitsContext(const icu::UnicodeString& text, const RegexMatch& match, std::string_view word,
                       std::string_view chosen, std::string_view next) {
    const std::string previous = WordContext::previousWord(text, match.start);
    const std::int32_t nextEnd = match.groups[2].second;
    if (chosen == "there") {
        // "their will" is a noun phrase; only "there will be" is existential.
        return next != "will" || WordContext::nextWord(text, nextEnd) == "be";
    }
    if (chosen == "their" && word == "there") return !isOneOf(previous, kThereAdverbLeadIns);
    if (chosen == "they're" || chosen == "you're") {
        if (isOneOf(previous, kPossessiveLeadIns) || WordContext::endsInContractedBe(previous)) return false;
        const std::string after = WordContext::nextWord(text, nextEnd);
        if (isOneOf(after, kVerbsAfterSubject)) return false;
        // "there working on it" may well be where someone is ("I saw them there working"): only
        // the future "going to" is evidence enough to take "there" for "they're".
        if (word == "there" && next.ends_with("ing") && !(next == "going" && after == "to")) return false;
        if (isOneOf(next, kAdjectiveComplements)) {
            if (WordContext::closesClause(text, nextEnd)) return true;
            if (after == "to") return next == "welcome";
            return isOneOf(after, kPredicateFollowers) || (next == "welcome" && (after == "back" || after == "aboard"));
        }
    }
    return true;
}

// ---- Guards of the confusable-word rows ------------------------------------------------------

bool predicateFollows(const icu::UnicodeString& text, const RegexMatch& m) {
    return WordContext::closesClause(text, m.end) || isOneOf(WordContext::nextWord(text, m.end), kPredicateFollowers);
}

bool affectIsNoun(const icu::UnicodeString& text, const RegexMatch& m) {
    // "will this affect you" keeps its verb.
    return !isOneOf(WordContext::nextWord(text, m.end), kObjectWords);
}

bool tooIntensifies(const icu::UnicodeString& text, const RegexMatch& m) {
    // "it's to late", "there are to many": a preposition "to" never follows a linking verb, while
    // "I spoke to many people" keeps its preposition.
    const std::string previous = WordContext::previousWord(text, m.start);
    if (isOneOf(previous, kLinkingLeadIns) || WordContext::endsInContractedBe(previous)) return true;
    return !previous.empty() && WordContext::closesClause(text, m.end);
}

bool acceptIsNotVerb(const icu::UnicodeString& text, const RegexMatch& m) {
    return !isOneOf(WordContext::previousWord(text, m.start), kVerbLeadIns);
}

bool adviseIsVerb(const icu::UnicodeString& text, const RegexMatch& m) {
    return isOneOf(WordContext::previousWord(text, m.start), kVerbLeadIns);
}

bool principleMeant(const icu::UnicodeString& text, const RegexMatch& m) {
    static constexpr std::array<std::string_view, 12> kQualifiers{
        "basic", "core", "guiding", "fundamental", "general", "key", "first", "same", "simple", "underlying",
        "common", "moral",
    };
    return isOneOf(WordContext::previousWord(text, m.start), kQualifiers);
}

bool complementNotPraise(const icu::UnicodeString& text, const RegexMatch& m) {
    // "the belt compliments the dress" completes; "let me compliment the chef" and "they
    // compliment each other" praise. Only things on either side are evidence of completing.
    static constexpr std::array<std::string_view, 30> kThings{
        "belt", "colour", "color", "colours", "colors", "wine", "wines", "sauce", "tie", "scarf", "shoes", "font",
        "fonts", "palette", "flavour", "flavor", "flavours", "flavors", "it", "design", "dress", "outfit", "decor",
        "room", "dish", "meal", "look", "style", "suit", "furniture",
    };
    return isOneOf(WordContext::previousWord(text, m.start), kThings) || isOneOf(WordContext::nextWord(text, m.end), kThings);
}

bool looseIsVerb(const icu::UnicodeString& text, const RegexMatch& m) {
    static constexpr std::array<std::string_view, 28> kAdjectiveLeadIns{
        "a",   "an",   "the",  "too",   "very", "so",   "is",   "are",   "was",    "were",  "be",    "been",
        "being", "get", "got", "come",  "came", "cut",  "break", "broke", "hang",  "let",   "set",   "turn",
        "turned", "on", "more", "quite",
    };
    const std::string previous = WordContext::previousWord(text, m.start);
    return !isOneOf(previous, kAdjectiveLeadIns) && !WordContext::endsInContractedBe(previous);
}

bool ledIsPast(const icu::UnicodeString& text, const RegexMatch& m) {
    // "can he lead the team" and "will she lead the way" keep their present tense.
    static constexpr std::array<std::string_view, 26> kPresentLeadIns{
        "can",  "could", "will", "would", "should", "shall", "may",   "might",  "must",    "did",  "does", "do", "to",
        "let",  "didn't", "doesn't", "don't", "won't", "can't", "wouldn't", "couldn't", "shouldn't", "help", "make",
        "watch", "see",
    };
    return !isOneOf(WordContext::previousWord(text, m.start), kPresentLeadIns);
}

bool consciousOfMeant(const icu::UnicodeString& text, const RegexMatch& m) {
    // "I am conscience of it" means aware; "the conscience of a nation" is the noun.
    static constexpr std::array<std::string_view, 19> kAwareLeadIns{
        "am",  "is",   "are",   "was",  "were",   "be",     "been",   "being",   "very",  "more",
        "fully", "so", "too",   "not",  "become", "became", "remain", "acutely", "highly",
    };
    const std::string previous = WordContext::previousWord(text, m.start);
    return isOneOf(previous, kAwareLeadIns) || WordContext::endsInContractedBe(previous);
}

// Applied in this order to the text of each sentence, case-insensitive. The last field is a word
// every match contains.
constexpr std::array<PatternRule, 29> kConfusableRules{{
    {R"(\bits\s+(going|raining|snowing|getting|becoming|time|a|not|my|your|our|their)\b)", "it's $1", nullptr, "its"},
    {R"(\bits\s+(important|necessary|possible|likely|clear|obvious|okay|ok|fine|good|bad|great)\b)", "it's $1",
     predicateFollows, "its"},
    {R"(\bit's\s+(color|size|shape|name|owner|purpose|function|role|place|position|value|price)\b)", "its $1",
     nullptr, "it's"},
    // "it's worth it" is the common phrase; only "its worth is" names the value.
    {R"(\bit's\s+worth\s+(is|was)\b)", "its worth $1", nullptr, "it's"},
    {R"(\b(will|would|can|could|may|might|should|shall)\s+effect\s+(the|a|an)\b)", "$1 affect $2", nullptr, "effect"},
    // Without "that": "factors that affect us" is a relative clause.
    {R"(\b(the|a|an|this|some|any|no|positive|negative|significant|major|minor)\s+affect\b)", "$1 effect",
     affectIsNoun, "affect"},
    {R"(\bto\s+that\s+affect\b)", "to that effect", nullptr, "affect"},
    {R"(\b(better|worse|more|less|fewer|greater|smaller|larger|higher|lower|faster|slower|stronger|weaker|richer|poorer|older|younger)\s+then\b)",
     "$1 than", nullptr, "then"},
    {R"(\bway\s+to\s+(many|much|far|fast)\b)", "way too $1", nullptr, "way"},
    {R"(\bto\s+(many|much|few|little|often|far|fast|slow|big|small|long|short|high|low|hard|easy|late|early)\b)",
     "too $1", tooIntensifies, "to"},
    // Without "that": "Accept that you were wrong" is an imperative.
    {R"(\baccept\s+(for|when|if|in|on|at|from)\b)", "except $1", acceptIsNotVerb, "accept"},
    {R"(\badvice\s+(you|him|her|them|us|me|against|on|about)\b)", "advise $1", adviseIsVerb, "advice"},
    {R"(\b(give|gave|giving|get|getting|take|taking|some|any|good|bad|great|excellent)\s+advise\b)", "$1 advice",
     nullptr, "advise"},
    {R"(\bprincipal\s+of\b)", "principle of", principleMeant, "principal"},
    {R"(\bcompliment(s?)\s+(the|each|one|a|an)\b)", "complement$1 $2", complementNotPraise, "compliment"},
    {R"(\bdon't\s+loose\b)", "don't lose", nullptr, "loose"},
    {R"(\bdo not\s+loose\b)", "do not lose", nullptr, "loose"},
    {R"(\bloose\s+(weight|money|time|focus|interest|track|sight|hope|patience|control|your|their|our|my|his|her|the|this|that|those|these|it|them)\b)",
     "lose $1", looseIsVerb, "loose"},
    // Only where a clause follows: "insure the car" buys insurance.
    {R"(\binsure\s+(that|we|they|he|she)\b)", "ensure $1", nullptr, "insure"},
    {R"(\bwho's\s+(car|house|name|number|email|phone|address|idea|fault|turn|job|responsibility|decision|choice)\b)",
     "whose $1", nullptr, "who's"},
    {R"(\bhe\s+past\b)", "he passed", nullptr, "past"},
    {R"(\bshe\s+past\b)", "she passed", nullptr, "past"},
    {R"(\bthey\s+past\b)", "they passed", nullptr, "past"},
    {R"(\bshe\s+lead\s+the\b)", "she led the", ledIsPast, "lead"},
    {R"(\bhe\s+lead\s+the\b)", "he led the", ledIsPast, "lead"},
    {R"(\bdesert\s+(menu|food|plate|dish|wine|course|after)\b)", "dessert $1", nullptr, "desert"},
    {R"(\bstationary\s+(store|shop|items|supplies|list)\b)", "stationery $1", nullptr, "stationary"},
    {R"(\bconscience\s+(decision|effort|choice)\b)", "conscious $1", nullptr, "conscience"},
    {R"(\bconscience\s+of\b)", "conscious of", consciousOfMeant, "conscience"},
}};

}  // namespace

HomophoneChoice chooseTheirThereTheyre(std::string_view word, std::string_view next) {
    auto pick = [&](std::string_view form, double confidence) {
        return HomophoneChoice{std::string(form), word == form ? 1.0 : confidence};
    };
    if (isOneOf(next, kExistentialVerbs)) return pick("there", 0.95);
    if (isOneOf(next, kPossessiveNouns)) return pick("their", 0.85);
    if (isOneOf(next, kYoureComplements)) return pick("they're", 0.78);
    return HomophoneChoice{std::string(word), 0.0};
}

HomophoneChoice chooseYourYoure(std::string_view word, std::string_view next) {
    auto pick = [&](std::string_view form, double confidence) {
        return HomophoneChoice{std::string(form), word == form ? 1.0 : confidence};
    };
    if (isOneOf(next, kPossessiveNouns)) return pick("your", 0.9);
    if (isOneOf(next, kYoureComplements)) return pick("you're", 0.82);
    return HomophoneChoice{std::string(word), 0.0};
}

icu::UnicodeString applyHomophoneRule(const icu::UnicodeString& text, std::string_view pattern,
                                      HomophoneChooser chooser) {
    auto regex = Regex::cached(pattern, kRegexCaseInsensitive);
    if (!regex) return text;
    return regex->replacingAll(
        text,
        [&](const RegexMatch& match) {
            const icu::UnicodeString original = match.group(text, 0);
            if (match.groups.size() < 3) return original;
            const std::string word = lowerUtf8(match.group(text, 1));
            const std::string next = lowerUtf8(match.group(text, 2));
            const HomophoneChoice choice = chooser(word, next);
            if (choice.confidence < 0.75 || choice.form == word) return original;
            if (!choiceFitsContext(text, match, word, choice.form, next)) return original;
            icu::UnicodeString replaced = text::fromUtf8(choice.form);
            replaced.append(u' ').append(match.group(text, 2));
            return replaced;
        },
        SentenceStartCase::keep);
}

Sentence correctSentenceHomophones(const Sentence& sentence) {
    icu::UnicodeString t = icu::UnicodeString(u' ') + text::fromUtf8(sentence.text) + icu::UnicodeString(u' ');
    icu::UnicodeString fold(t);
    fold.foldCase();
    if (fold.indexOf(u"the") >= 0)
        t = applyHomophoneRule(t, R"(\b(there|their|they're)\s+([A-Za-z]+)\b)", chooseTheirThereTheyre);
    if (fold.indexOf(u"you") >= 0) t = applyHomophoneRule(t, R"(\b(your|you're)\s+([A-Za-z]+)\b)", chooseYourYoure);
    t = applyPatternRules(t, kConfusableRules, kRegexCaseInsensitive);
    Sentence out = sentence;
    out.text = text::toUtf8(text::trimmedSpacesAndTabs(t));
    return out;
}

}  // namespace vantrel
