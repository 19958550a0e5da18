/*
 * Rewrites a text for the professional, casual or email tone, using phrase tables and small
 * context checks that decide which matches may change. applyToneTransformation picks the path:
 * professional runs vocabulary, hedges, passive voice and conciseness in that order; casual runs
 * stiff phrases, sentence splitting and then conciseness; email hands over to composeEmail. A
 * guard receives the text and one match, reads the neighbouring words through WordContext, and
 * answers whether the phrase has the sense its table assumes. The public functions take and return
 * UTF-8, while phrase edits work on icu::UnicodeString, so match offsets count UTF-16 units. Each
 * step works on the result of the one before, so their order matters.
 */
#include "polish/ToneTransformation.h"

#include "polish/EmailComposer.h"
#include "polish/PatternRule.h"
#include "polish/PolishUtilities.h"
#include "polish/WordContext.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"

#include <unicode/uchar.h>

#include <array>
#include <vector>

namespace vantrel {
namespace {

using Words = std::span<const std::string_view>;

// ---- Guards --------------------------------------------------------------------------------

// "what kind of car", "this sort of problem" name a kind; only the softening use is informal.
constexpr std::array<std::string_view, 28> kKindDeterminers{
    "what", "which", "this", "that", "the", "a", "an", "any", "some", "every", "each", "one", "same", "no",
    "my", "your", "our", "their", "his", "her", "its", "another", "what's", "that's", "whatever", "different",
    "right", "all",
};

// Shared by the vocabulary table, which swaps the phrase, and the hedge table, which deletes it.
// With no word directly before the match the lookup finds nothing, so "Kind of slow" counts as
// softening, while "a kind of car" is kept.
bool softeningKindOf(const icu::UnicodeString& text, const RegexMatch& m) {
    return !isOneOf(WordContext::previousWord(text, m.start), kKindDeterminers);
}

// "that's cool" approves; "cool weather" and "let it cool" are about temperature.
bool coolApproves(const icu::UnicodeString& text, const RegexMatch& m) {
    static constexpr std::array<std::string_view, 17> kLeadIns{
        "is", "are", "was", "were", "be", "been", "sounds", "sound", "looks", "look", "seems", "seem", "very",
        "so", "pretty", "totally", "super",
    };
    // This test comes first because it rules out the adjective before a noun: in "is cool weather"
    // the lead-in "is" would otherwise be enough.
    if (!WordContext::closesClause(text, m.end)) return false;
    const std::string previous = WordContext::previousWord(text, m.start);
    // No previous word can also mean that punctuation stands before the match. "Cool, thanks"
    // opens a sentence and passes; "(cool)" does not.
    if (previous.empty()) return WordContext::opensSentence(text, m.start);
    // The contraction test covers "that's" and "it's"; "thats" needs its own comparison because it
    // has no apostrophe to recognise.
    return isOneOf(previous, kLeadIns) || WordContext::endsInContractedBe(previous) || previous == "thats";
}

// "the things in this list" are elements of it; "how are things" is not about elements.
bool thingsAreElements(const icu::UnicodeString& text, const RegexMatch& m) {
    static constexpr std::array<std::string_view, 4> kLeadIns{"the", "these", "those", "other"};
    static constexpr std::array<std::string_view, 3> kFollowers{"in", "of", "on"};
    // Both sides must fit. "the things we saw" has the lead-in but no follower, and "how things in
    // general work" has the follower but no lead-in, so both keep their word.
    return isOneOf(WordContext::previousWord(text, m.start), kLeadIns) &&
           isOneOf(WordContext::nextWord(text, m.end), kFollowers);
}

// "a big problem" is significant; "a big house" is only large.
bool sizeOfSomethingAbstract(const icu::UnicodeString& text, const RegexMatch& m) {
    static constexpr std::array<std::string_view, 38> kAbstractNouns{
        "problem", "problems", "issue", "issues", "change", "changes", "difference", "improvement", "improvements",
        "impact", "mistake", "mistakes", "decision", "opportunity", "opportunities", "risk", "risks", "challenge",
        "challenges", "concern", "concerns", "step", "win", "increase", "decrease", "gap", "priority", "update",
        "milestone", "success", "role", "part", "factor", "advantage", "effect", "amount", "number", "delay",
    };
    // Only the word directly after the match is looked up, so "a big new problem" stays as it is.
    // The same guard serves "big" and "tiny".
    return isOneOf(WordContext::nextWord(text, m.end), kAbstractNouns);
}

// "lots of issues" -> "many issues"; "lots of time" keeps its words ("many time" is wrong).
bool countablePluralFollows(const icu::UnicodeString& text, const RegexMatch& m) {
    static constexpr std::array<std::string_view, 4> kIrregularPlurals{"people", "children", "men", "women"};
    const std::string next = WordContext::nextWord(text, m.end);
    if (isOneOf(next, kIrregularPlurals)) return true;
    // A spelling test for regular plurals: "issues" passes, "progress" fails on its double s, and
    // "gas" fails because a word needs at least four bytes.
    return next.size() > 3 && next.back() == 's' && !next.ends_with("ss");
}

// "the stuff" and "my stuff" are things; "stuff the envelopes" and "we stuff it" are the verb.
bool stuffIsThings(const icu::UnicodeString& text, const RegexMatch& m) {
    static constexpr std::array<std::string_view, 27> kNounLeadIns{
        "the", "this", "that", "these", "those", "my", "your", "our", "their", "his", "her", "its", "some",
        "any", "more", "much", "of", "other", "all", "no", "good", "bad", "new", "old", "random", "extra", "such",
    };
    // The verb is recognised by the absence of a lead-in: at the start of a sentence the previous
    // word is empty, is not in the list, and "Stuff the envelopes" stays.
    return isOneOf(WordContext::previousWord(text, m.start), kNounLeadIns);
}

// "it is really good" -> "particularly good"; "I really want" and "it really works" keep their
// "really", which there means "truly", and "Really?" and "not really." are answers.
bool intensifies(const icu::UnicodeString& text, const RegexMatch& m) {
    static constexpr std::array<std::string_view, 15> kBeforeAdjective{
        "is", "are", "was", "were", "be", "been", "being", "am", "a", "an", "the", "looks", "seems", "sounds", "feels",
    };
    // Catches the answers before the lead-in test, since "It is really." would pass that one.
    if (WordContext::closesClause(text, m.end)) return false;
    const std::string previous = WordContext::previousWord(text, m.start);
    if (!isOneOf(previous, kBeforeAdjective) && !WordContext::endsInContractedBe(previous)) return false;
    const std::string next = WordContext::nextWord(text, m.end);
    // Participles are left alone: "it is really working" is about truth rather than degree, and
    // "particularly working" would not read well.
    return !next.ends_with("ing") && !next.ends_with("ed");
}

// "simply put" is an idiom.
bool notSimplyPut(const icu::UnicodeString& text, const RegexMatch& m) {
    return WordContext::nextWord(text, m.end) != "put";
}

// "I just think", "just wanted to check": a softener. Elsewhere "just" means recently ("He just
// left"), only ("just two"), exactly ("just right") or fair ("a just cause"), and stays.
bool hedgingJust(const icu::UnicodeString& text, const RegexMatch& m) {
    static constexpr std::array<std::string_view, 21> kSoftenedVerbs{
        "think", "thought", "feel", "felt", "want", "wanted", "wanna", "wonder", "wondered", "wondering", "need",
        "needed", "checking", "hope", "hoped", "hoping", "guess", "believe", "mean", "following", "done",
    };
    static constexpr std::array<std::string_view, 5> kLeadIns{"not", "a", "the", "more", "most"};
    // Checked before the verb list so that "not just want" keeps its "just" although "want" is a
    // softened verb.
    if (isOneOf(WordContext::previousWord(text, m.start), kLeadIns)) return false;
    return isOneOf(WordContext::nextWord(text, m.end), kSoftenedVerbs);
}

// "this is important to me" matters to me; "it is important to note" is not "it matters to note".
bool importanceNotInfinitive(const icu::UnicodeString& text, const RegexMatch& m) {
    static constexpr std::array<std::string_view, 12> kObjects{
        "me", "us", "you", "them", "him", "her", "the", "our", "my", "your", "their", "everyone",
    };
    // Without a following "to" there is no infinitive to break: "this is important." becomes "this
    // matters."
    if (WordContext::nextWord(text, m.end) != "to") return true;
    // "important to me" has "me" as second word and is rewritten. "it is important to note that"
    // is refused here and so reaches reduceWordiness whole, where it is a filler to drop.
    return isOneOf(WordContext::secondNextWord(text, m.end), kObjects);
}

// ---- Tables --------------------------------------------------------------------------------

constexpr std::array<PhraseRule, 25> kProfessionalVocabulary{{
    {"gonna", "going to"},
    {"wanna", "want to"},
    {"kinda", "kind of"},
    {"sorta", "sort of"},
    {"gotta", "have to"},
    {"hafta", "have to"},
    {"lemme", "let me"},
    {"gimme", "give me"},
    {"dunno", "do not know"},
    {"ya", "you"},
    {"yeah", "yes"},
    {"nope", "no"},
    {"yep", "yes"},
    {"cool", "acceptable", coolApproves},
    {"stuff", "items", stuffIsThings},
    {"things", "elements", thingsAreElements},
    {"big", "significant", sizeOfSomethingAbstract},
    {"tiny", "minimal", sizeOfSomethingAbstract},
    {"lots of", "many", countablePluralFollows},
    {"basically", "fundamentally"},
    {"actually", "in fact"},
    {"really", "particularly", intensifies},
    {"pretty much", "largely"},
    {"kind of", "somewhat", softeningKindOf},
    {"sort of", "to some extent", softeningKindOf},
}};

// A phrase to remove, with the check that must agree first. A null guard means that each
// whole-phrase match is removed.
struct Deletion {
    std::string_view phrase;
    MatchGuard guard;
};

// In the professional tone the vocabulary table sees "basically" and the softening "kind of" and
// "sort of" first, so these rows do their work mainly when toneVocabularySwap is off or
// removeHedging is called directly.
constexpr std::array<Deletion, 7> kHedgeWords{{
    {"literally", nullptr},
    {"simply", notSimplyPut},
    {"basically", nullptr},
    {"essentially", nullptr},
    {"kind of", softeningKindOf},
    {"sort of", softeningKindOf},
    {"just", hedgingJust},
}};

// Applied by removeHedging once the hedges are gone. Only the first row needs a guard, because the
// others read the same whatever follows them.
constexpr std::array<PhraseRule, 6> kDirectVerbPhrases{{
    {"is important", "matters", importanceNotInfinitive},
    {"is responsible for", "owns"},
    {"give consideration to", "consider"},
    {"is able to", "can"},
    {"make a decision", "decide"},
    {"take action", "act"},
}};

// A wordy phrase becomes the word it stands for, so the sentence keeps its grammar ("We stopped
// because it rained", not "We stopped it rained"). An empty replacement drops a pure filler.
constexpr std::array<PhraseRule, 11> kWordyPhrases{{
    {"in order to", "to"},
    {"due to the fact that", "because"},
    {"for the purpose of", "for"},
    {"in the event that", "if"},
    {"at this point in time", "now"},
    {"it is important to note that", ""},
    {"it should be noted that", ""},
    {"it is worth mentioning that", ""},
    {"as a matter of fact", ""},
    {"in spite of the fact that", "although"},
    {"with regard to the fact that", "because"},
}};

// Used by reduceWordiness after the wordy phrases. Each replacement is the word that carries the
// meaning, so the sentence around it keeps its grammar.
constexpr std::array<PhraseRule, 12> kRedundantPairs{{
    {"very unique", "unique"},
    {"completely eliminate", "eliminate"},
    {"past history", "history"},
    {"future plans", "plans"},
    {"free gift", "gift"},
    {"each and every", "every"},
    {"true fact", "fact"},
    {"added bonus", "bonus"},
    {"close proximity", "proximity"},
    {"end result", "result"},
    {"unexpected surprise", "surprise"},
    {"completely finished", "finished"},
}};

// These rows run before the conciseness step, so they win over kWordyPhrases: "in spite of the
// fact that" becomes "even though" in the casual tone, but "although" in a brief professional
// text.
constexpr std::array<PhraseRule, 15> kCasualPhrasePairs{{
    {"In order to", "To"},
    {"Due to the fact that", "Because"},
    {"In spite of the fact that", "Even though"},
    {"At this point in time", "Now"},
    {"In the event that", "If"},
    {"With regard to", "About"},
    {"Per our conversation", "As we discussed"},
    {"Please be advised", "Note that"},
    {"We wish to inform you", "We want to let you know"},
    {"It has come to our attention", "We noticed"},
    {"As per your request", "As you requested"},
    {"In accordance with", "Following"},
    {"For your information", "For your reference"},
    {"Please do not hesitate to", "Feel free to"},
    {"Should you have any questions", "If you have questions"},
}};

// Compared with whole blank-separated words in lower case, so "and," with its comma attached is
// not a place to split.
constexpr std::array<std::string_view, 5> kSplitConjunctions{"and", "but", "so", "or", "then"};

// ---- Helpers -------------------------------------------------------------------------------

icu::UnicodeString collapseSpaces(icu::UnicodeString text) {
    return text::collapsingRuns(std::move(text), icu::UnicodeString(u"  "), icu::UnicodeString(u" "));
}

// Drops a phrase (and a comma right after it); at a sentence start the next word takes the capital.
icu::UnicodeString deletePhrase(const icu::UnicodeString& text, std::string_view phrase, MatchGuard guard) {
    // Taking the comma along turns "Basically, we agree" into " We agree" instead of ", we agree".
    // The blank left over is for the caller to trim or collapse.
    auto regex = Regex::cached(wholePhrasePattern(phrase) + R"((?:\s*,)?)", kRegexCaseInsensitive);
    // Without a usable pattern the text passes through unchanged, as in the other regex steps
    // here.
    if (!regex) return text;
    return regex->replacingAll(
        text,
        [&](const RegexMatch& m) {
            // A refused match must be returned whole, since whatever the callback returns replaces
            // it, the optional comma included.
            if (guard && !guard(text, m)) return m.group(text, 0);
            return icu::UnicodeString();
        },
        SentenceStartCase::keep);
}

// Deleting hedges or fillers must leave something of what was said: "Just." alone stays.
std::string keepingWords(std::string_view original, const icu::UnicodeString& result) {
    // The result is used if it still has a word, or if the original had none to lose. "Basically."
    // would shrink to "." and therefore comes back as "Basically."
    if (text::hasWordCharacter(result) || !text::hasWordCharacter(text::fromUtf8(original))) return text::toUtf8(result);
    return std::string(original);
}

// Works on a whole code point, so a capital stored as a surrogate pair is lowered as one letter.
// Empty text and text that does not start with a capital come back unchanged.
icu::UnicodeString lowercasedFirstLetter(const icu::UnicodeString& s) {
    if (s.isEmpty() || !u_isupper(s.char32At(0))) return s;
    icu::UnicodeString head(s.char32At(0));
    head.toLower();
    return head + icu::UnicodeString(s, U16_LENGTH(s.char32At(0)));
}

// ---- Passive voice -------------------------------------------------------------------------

constexpr std::array<std::string_view, 17> kSubjectDeterminers{
    "the", "a", "an", "this", "that", "these", "those", "our", "my", "your", "their", "his", "her", "its",
    "each", "every", "it",
};

// Words that say when, not who: "the form was approved by Friday" has no agent.
constexpr std::array<std::string_view, 30> kTimeWords{
    "monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday", "january", "february",
    "march", "april", "may", "june", "july", "august", "september", "october", "november", "december",
    "tomorrow", "today", "yesterday", "tonight", "noon", "midnight", "then", "now", "next", "end", "morning",
};

// Subject forms that would have to change when moved behind the verb. "it" is missing because it
// has one form for both places; it is listed with the determiners instead, so that "It was written
// by Sam" gives "Sam wrote it".
constexpr std::array<std::string_view, 6> kPersonalPronouns{"i", "he", "she", "we", "they", "you"};

// People and organisations that can be the subject of an active sentence.
constexpr std::array<std::string_view, 64> kAgentNouns{
    "team", "teams", "manager", "managers", "client", "clients", "customer", "customers", "company",
    "companies", "committee", "board", "staff", "engineer", "engineers", "developer", "developers", "designer",
    "designers", "user", "users", "teacher", "teachers", "student", "students", "author", "authors", "editor",
    "editors", "director", "directors", "boss", "lead", "owner", "owners", "vendor", "vendors", "department",
    "council", "government", "court", "judge", "doctor", "doctors", "lawyer", "lawyers", "partner", "partners",
    "contractor", "contractors", "consultant", "consultants", "agency", "firm", "ceo", "president", "reviewer",
    "reviewers", "employee", "employees", "intern", "interns", "people", "group",
};

// A passive is only turned when its subject starts the clause. The pattern takes at most two
// subject words, so in "the big report was written by Sam" it matches from "big", and moving that
// part alone would strand "the".
bool opensClause(const icu::UnicodeString& text, std::int32_t at) {
    static constexpr std::array<std::string_view, 8> kConjunctions{
        "and", "but", "so", "because", "when", "after", "once", "since",
    };
    if (WordContext::opensSentence(text, at)) return true;
    std::int32_t i = at;
    while (i > 0 && (text.charAt(i - 1) == u' ' || text.charAt(i - 1) == u'\t')) --i;
    // Needed besides the word lookup, because previousWord finds nothing across a comma:
    // "Yesterday, the form was approved by Sam" is accepted here.
    if (i > 0 && (text.charAt(i - 1) == u',' || text.charAt(i - 1) == u';')) return true;
    return isOneOf(WordContext::previousWord(text, at), kConjunctions);
}

// Gives the words of a captured group, at most two with the passive pattern. Mixed or repeated
// white space between them yields no empty entries.
std::vector<icu::UnicodeString> splitAtBlanks(const icu::UnicodeString& s) {
    std::vector<icu::UnicodeString> words;
    std::int32_t i = 0;
    while (i < s.length()) {
        while (i < s.length() && text::isWhitespaceOrNewline(s.charAt(i))) ++i;
        std::int32_t j = i;
        while (j < s.length() && !text::isWhitespaceOrNewline(s.charAt(j))) ++j;
        if (j > i) words.emplace_back(s, i, j - i);
        i = j;
    }
    return words;
}

// Stands for "looks like a name". A word holding a placeholder counts too, whatever its first
// character is, so protected text can be a subject or an agent.
bool startsUpper(const icu::UnicodeString& s) {
    return !s.isEmpty() && (u_isupper(s.char32At(0)) || containsPlaceholder(s));
}

// Turns one match around or returns it untouched when in doubt. "The form was approved by the
// team" has subject "The form", verb "approved" and agent "the team", and gives "the team approved
// the form"; the capital at the sentence start is left to SentenceStartCase::keep in the caller.
icu::UnicodeString rewritePassive(const icu::UnicodeString& text, const RegexMatch& m) {
    const icu::UnicodeString original = m.group(text, 0);
    if (!opensClause(text, m.start)) return original;
    const std::vector<icu::UnicodeString> subject = splitAtBlanks(m.group(text, 1));
    const std::vector<icu::UnicodeString> agent = splitAtBlanks(m.group(text, 3));
    if (subject.empty() || agent.empty()) return original;
    const std::string subjectFirst = text::toUtf8(text::lowercased(subject[0]));
    const std::string agentFirst = text::toUtf8(text::lowercased(agent[0]));
    // "he was told by Sam" would need "him"; a time is not an agent; a lone subject word after
    // an adjective ("new code") is only part of its noun phrase.
    if (isOneOf(subjectFirst, kPersonalPronouns) || isOneOf(agentFirst, kTimeWords)) return original;
    // "approved by 5" gives a time or an amount, not someone who acts.
    if (u_isdigit(agent[0].char32At(0))) return original;
    // Two subject words are accepted after a determiner ("the form") or as a two-part name. A
    // single word needs no such check.
    if (subject.size() == 2 && !isOneOf(subjectFirst, kSubjectDeterminers) && !(startsUpper(subject[0]) && startsUpper(subject[1])))
        return original;

    // The agent is one word, or two when they form a noun phrase ("the team") or a name. Only
    // someone who can act becomes the subject: a name or a person or organisation noun, never the
    // means, place or measure of "by hand", "by car", "by far" or "by the river".
    std::size_t agentWords = 1;
    // The pattern takes a second word whenever there is one, so it may not belong to the agent. In
    // "by Sam yesterday" only "Sam" is the agent, and "yesterday" is put back at the end.
    if (agent.size() == 2 && (isOneOf(agentFirst, kSubjectDeterminers) || (startsUpper(agent[0]) && startsUpper(agent[1]))))
        agentWords = 2;
    const icu::UnicodeString& agentHead = agent[agentWords - 1];
    // The head is the last agent word, so in "by the end" it is "end", which is neither a name nor
    // in the list, and the passive stays. The determiner itself is never judged.
    if (!startsUpper(agentHead) && !isOneOf(text::toUtf8(text::lowercased(agentHead)), kAgentNouns)) return original;

    icu::UnicodeString verb = m.group(text, 2);
    const std::string verbLower = text::toUtf8(text::lowercased(verb));
    // Of the verbs the pattern accepts, these two have a past tense that differs from the
    // participle; "made", "built" and the -ed forms serve as both. An irregular verb added to the
    // pattern may need a line here.
    if (verbLower == "written") verb = u"wrote";
    if (verbLower == "done") verb = u"did";

    icu::UnicodeString out;
    for (std::size_t i = 0; i < agentWords; ++i) {
        if (i > 0) out.append(u' ');
        out.append(agent[i]);
    }
    out.append(u' ').append(verb);
    for (std::size_t i = 0; i < subject.size(); ++i) {
        out.append(u' ');
        // A determiner that opened the sentence now stands inside it and loses its capital. Other
        // words keep theirs, since they may be names.
        out.append(i == 0 && isOneOf(subjectFirst, kSubjectDeterminers) ? lowercasedFirstLetter(subject[i]) : subject[i]);
    }
    // Puts back the word that followed a one-word agent: "The form was approved by Sam yesterday"
    // ends as "Sam approved the form yesterday".
    for (std::size_t i = agentWords; i < agent.size(); ++i) out.append(u' ').append(agent[i]);
    return out;
}

// Rewrites passives with "was", a listed or -ed participle and "by". Plural "were" sentences do
// not match and stay.
icu::UnicodeString rewritePassiveVoice(const icu::UnicodeString& text) {
    // A cheap test that spares most texts the regular expression, which cannot match without a
    // "by".
    if (text::lowercased(text).indexOf(u" by ") < 0) return text;
    // Up to two words are taken on each side, greedily; rewritePassive sorts out which of them
    // belong to the subject and the agent.
    auto regex = Regex::cached(
        R"((\w+(?:\s+\w+)?)\s+was\s+(\w+ed|written|done|made|built|created|designed|developed)\s+by\s+(\w+(?:\s+\w+)?))",
        kRegexCaseInsensitive);
    if (!regex) return text;
    return regex->replacingAll(text, [&](const RegexMatch& m) { return rewritePassive(text, m); },
                               SentenceStartCase::keep);
}

// Shared by the professional and casual tones. The helpers work on UTF-8, hence the conversions
// around them; standard leaves the wording alone.
icu::UnicodeString applyConciseness(const icu::UnicodeString& text, Conciseness conciseness) {
    switch (conciseness) {
        case Conciseness::brief: return text::fromUtf8(reduceWordiness(text::toUtf8(text)));
        case Conciseness::elaborate: return text::fromUtf8(elaborateEtc(text::toUtf8(text)));
        case Conciseness::standard: return text;
    }
    // Reached only for a value outside the enumerators; the text is then returned as it is.
    return text;
}

}  // namespace

std::string applyProfessionalTone(std::string_view input, Conciseness conciseness, const PolishToggles& toggles) {
    icu::UnicodeString text = text::fromUtf8(input);
    // Runs before hedge removal, so a word found in both tables is replaced rather than dropped:
    // "basically" turns into "fundamentally".
    if (toggles.toneVocabularySwap) text = applyPhraseRules(text, kProfessionalVocabulary);
    if (toggles.hedgingRemoval) text = text::fromUtf8(removeHedging(text::toUtf8(text)));
    // Follows hedge removal because the pattern wants the participle right after "was": "was
    // literally written by Sam" can be turned only once "literally" is gone.
    if (toggles.activeVoiceRewrite) text = rewritePassiveVoice(text);
    text = applyConciseness(text, conciseness);
    // Dropped phrases can leave empty lines behind; longer runs of line breaks are reduced to a
    // single empty line.
    text = text::collapsingRuns(std::move(text), icu::UnicodeString(u"\n\n\n"), icu::UnicodeString(u"\n\n"));
    return text::toUtf8(text);
}

std::string removeHedging(std::string_view input) {
    icu::UnicodeString text = text::fromUtf8(input);
    // Taken once, before any deletion. It only skips phrases that do not occur; the whole-phrase
    // pattern and the guard make the decision.
    const icu::UnicodeString lower = text::lowercased(text);
    for (const auto& hedge : kHedgeWords)
        if (lower.indexOf(text::fromUtf8(hedge.phrase)) >= 0) text = deletePhrase(text, hedge.phrase, hedge.guard);
    text = applyPhraseRules(text, kDirectVerbPhrases);
    text = collapseSpaces(std::move(text));
    // The untouched input goes along as the fallback for a text that consisted of hedges alone.
    return keepingWords(input, text::trimmedHorizontalWhitespace(text));
}

std::string reduceWordiness(std::string_view input) {
    icu::UnicodeString text = text::fromUtf8(input);
    const icu::UnicodeString lower = text::lowercased(text);
    for (const auto& rule : kWordyPhrases) {
        if (lower.indexOf(text::fromUtf8(rule.phrase)) < 0) continue;
        // A filler takes the deleting path so that its comma goes too: "As a matter of fact, we
        // won" becomes "We won" after the trim. The other rows swap words and leave punctuation
        // alone.
        text = rule.replacement.empty() ? deletePhrase(text, rule.phrase, nullptr) : applyPhraseRule(text, rule);
    }
    text = applyPhraseRules(text, kRedundantPairs);
    text = collapseSpaces(std::move(text));
    return keepingWords(input, text::trimmed(text));
}

std::string applyCasualVocabulary(std::string_view input) {
    icu::UnicodeString text = text::fromUtf8(input);
    icu::UnicodeString lower = text::lowercased(text);
    for (const auto& rule : kCasualPhrasePairs) {
        // The table phrases carry capitals, so both sides must be lowered; otherwise this test
        // would skip every row.
        if (lower.indexOf(text::lowercased(text::fromUtf8(rule.phrase))) < 0) continue;
        auto regex = Regex::cached(wholePhrasePattern(rule.phrase), kRegexCaseInsensitive);
        if (!regex) continue;
        // The callback below reads `text` by reference. That is sound because the assignment
        // happens only after replacingAll has returned, so the match offsets still belong to the
        // text being searched.
        const icu::UnicodeString replacement = text::fromUtf8(rule.replacement);
        // The table writes sentence openers; inside a sentence the plain words go in lower case.
        text = regex->replacingAll(
            text,
            [&](const RegexMatch& m) {
                const icu::UnicodeString found = m.group(text, 0);
                // The first letter found decides: "Per our conversation" gives "As we discussed",
                // "per our conversation" gives "as we discussed".
                return u_islower(found.char32At(0)) ? lowercasedFirstLetter(replacement) : replacement;
            },
            SentenceStartCase::keep);
        // Later rows must be tested against the text as it now stands, replacements included.
        lower = text::lowercased(text);
    }
    return text::toUtf8(text);
}

std::string splitLongSentences(std::string_view input) {
    std::vector<Sentence> sentences = splitSentences(input);
    std::vector<Sentence> out;
    out.reserve(sentences.size());
    // Each sentence is cut at most once, and the halves are not looked at again, so a very long
    // sentence can leave a half with more than 25 words.
    for (const auto& sentence : sentences) {
        std::vector<std::string> words;
        // Cuts at blanks only; repeated blanks give no empty words and so do not raise the count.
        // Punctuation stays attached to its word.
        for (std::size_t i = 0; i < sentence.text.size();) {
            const std::size_t space = sentence.text.find(' ', i);
            const std::size_t end = space == std::string::npos ? sentence.text.size() : space;
            if (end > i) words.push_back(sentence.text.substr(i, end - i));
            i = end + 1;
        }
        // Short sentences are copied whole, so their inner spacing survives. Only a sentence that
        // is split gets rejoined with single blanks.
        if (words.size() <= 25) {
            out.push_back(sentence);
            continue;
        }
        // Split only at a conjunction near the middle: cutting anywhere else breaks a phrase
        // ("send it to the. Team").
        const std::size_t mid = words.size() / 2;
        std::size_t at = 0;
        // The window reaches five words to either side of the middle: with 26 words mid is 13 and
        // k runs from 8 to 18. The first conjunction from the left wins, even if another is nearer
        // the middle. The test on mid keeps the unsigned subtraction from wrapping.
        for (std::size_t k = mid >= 5 ? mid - 5 : 0; k <= mid + 5 && k < words.size(); ++k) {
            if (k > 0 && isOneOf(text::toUtf8(text::lowercased(text::fromUtf8(words[k]))), kSplitConjunctions)) {
                at = k;
                break;
            }
        }
        // Zero can mean "none found" because the search never accepts the first word, which would
        // leave an empty first half.
        if (at == 0) {
            out.push_back(sentence);
            continue;
        }
        // Joins the words from `from` up to but not including `to`, so the two halves meet at `at`
        // without sharing or losing a word.
        auto join = [&](std::size_t from, std::size_t to) {
            std::string s;
            for (std::size_t k = from; k < to; ++k) {
                if (k > from) s += ' ';
                s += words[k];
            }
            return s;
        };
        // The first half becomes a statement with its own full stop and one blank after it. A
        // comma before the conjunction was already stripped, so "..., and we" does not turn into
        // "...,. And we".
        Sentence first;
        first.leadingWhitespace = sentence.leadingWhitespace;
        first.text = join(0, at);
        while (!first.text.empty() && (first.text.back() == ',' || first.text.back() == ';')) first.text.pop_back();
        first.delimiter = ".";
        first.trailingWhitespace = " ";
        // The second half keeps the conjunction, now with a capital, and inherits the original
        // ending, so a question keeps its mark on the part that closes it.
        Sentence second;
        second.text = text::toUtf8(text::uppercasedFirstCharacter(text::fromUtf8(join(at, words.size()))));
        second.delimiter = sentence.delimiter;
        second.trailingWhitespace = sentence.trailingWhitespace;
        second.isQuestion = sentence.isQuestion;
        out.push_back(std::move(first));
        out.push_back(std::move(second));
    }
    return joinSentences(out);
}

std::string elaborateEtc(std::string_view input) {
    icu::UnicodeString text = text::fromUtf8(input);
    const icu::UnicodeString etc(u"etc.");
    icu::UnicodeString out;
    // Marks how far the input has been copied. It also tells whether anything was found, since
    // after a match it is at least the length of "etc.".
    std::int32_t copied = 0;
    for (std::int32_t at = text.indexOf(etc); at >= 0; at = text.indexOf(etc, at + etc.length())) {
        out.append(text, copied, at - copied);
        // "etc." that ended a sentence leaves the sentence its full stop.
        std::int32_t next = at + etc.length();
        while (next < text.length() && (text.charAt(next) == u' ' || text.charAt(next) == u'\t')) ++next;
        // End of text, a line break or a capital after the blanks means the full stop also closed
        // the sentence: "pens, etc. We left" gives "pens, and other items. We left", but "pens,
        // etc. are cheap" gives "pens, and other items are cheap".
        const bool endsSentence = next >= text.length() || text.charAt(next) == u'\n' || u_isupper(text.char32At(next));
        out.append(endsSentence ? u"and other items." : u"and other items");
        copied = at + etc.length();
    }
    // With no match the input is returned directly, without the trip through UTF-16.
    if (copied == 0) return std::string(input);
    out.append(text, copied, text.length() - copied);
    return text::toUtf8(out);
}

// Conciseness applies to the professional and casual tones only; the email branch does not use it.
std::string applyToneTransformation(std::string_view text, RefinementTone tone, Conciseness conciseness,
                                    const PolishToggles& toggles) {
    switch (tone) {
        case RefinementTone::professional: return applyProfessionalTone(text, conciseness, toggles);
        case RefinementTone::casual: {
            std::string out(text);
            if (toggles.toneVocabularySwap) out = applyCasualVocabulary(out);
            // Comes after the phrase swap, so the 25-word limit is counted on the wording that
            // will be kept.
            if (toggles.shortenLongSentences) out = splitLongSentences(out);
            return text::toUtf8(applyConciseness(text::fromUtf8(out), conciseness));
        }
        // With composition switched off the text is returned as it came, without any other tone
        // step.
        case RefinementTone::email: return toggles.emailComposition ? composeEmail(text) : std::string(text);
    }
    return std::string(text);
}

}  // namespace vantrel
