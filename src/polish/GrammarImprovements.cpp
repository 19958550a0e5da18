/*
 * Repairs fixed spoken slips by passing the whole text through one phrase table after another, so
 * each table sees what the tables before it have already changed. Some rows carry a guard that
 * looks at the words or characters beside the match and can veto the replacement, which keeps
 * phrases that are right in certain sentences. Splitting run-on clauses is optional and uses a
 * regex instead of a table. It sits between the article rows and the parallel-structure rows,
 * which run either way.
 */
#include "polish/GrammarImprovements.h"

#include "polish/PatternRule.h"
#include "polish/PolishUtilities.h"
#include "polish/WordContext.h"
#include "text/Unicode.h"

#include <array>

namespace vantrel {
namespace {

using Words = std::span<const std::string_view>;

// "if he were", "as it were", "I wish she were": the subjunctive is right as it stands.
bool notSubjunctive(const icu::UnicodeString& text, const RegexMatch& m) {
    static constexpr std::array<std::string_view, 8> kLeadIns{
        "if", "as", "wish", "wished", "though", "whether", "suppose", "imagine",
    };
    // True lets the row fire. In "if he were here" the match starts at "he" and the word before it
    // is "if", so the text stays; "yesterday he were here" becomes "yesterday he was here".
    return !isOneOf(WordContext::previousWord(text, m.start), kLeadIns);
}

// "Have I seen this", "Had I done it": the participle is right after an inverted auxiliary.
bool notAfterHave(const icu::UnicodeString& text, const RegexMatch& m) {
    static constexpr std::array<std::string_view, 4> kLeadIns{"have", "has", "had", "haven't"};
    return !isOneOf(WordContext::previousWord(text, m.start), kLeadIns);
}

// "focus in on the details" zooms in.
bool notFocusInOn(const icu::UnicodeString& text, const RegexMatch& m) {
    return WordContext::nextWord(text, m.end) != "on";
}

// "in Monday's meeting" is right.
bool notPossessive(const icu::UnicodeString& text, const RegexMatch& m) {
    // `m.end` is the position just past the match, so in "in Monday's meeting" it lands on the
    // apostrophe. A match that ends the text has nothing after it and is corrected.
    return !(m.end < text.length() && WordContext::isApostrophe(text.charAt(m.end)));
}

// "in night" before a noun is a noun phrase ("in night mode").
bool endsTimePhrase(const icu::UnicodeString& text, const RegexMatch& m) {
    static constexpr std::array<std::string_view, 16> kFollowers{
        "and", "but", "or", "so", "when", "while", "because", "too", "as", "i", "we", "you", "they", "he", "she", "it",
    };
    // Evidence is needed before changing anything: "call me in night" ends its clause and "in
    // night when" has a listed follower, so both become "at night". An unlisted word such as
    // "mode" leaves the phrase alone.
    return WordContext::closesClause(text, m.end) || isOneOf(WordContext::nextWord(text, m.end), kFollowers);
}

// "different than I expected" compares with a clause, which "from" cannot introduce.
bool notBeforeClause(const icu::UnicodeString& text, const RegexMatch& m) {
    static constexpr std::array<std::string_view, 9> kClauseOpeners{
        "i", "you", "he", "she", "we", "they", "it", "what", "before",
    };
    // The default is the reverse of `endsTimePhrase`: the row fires unless a listed word follows.
    // "different than yours" becomes "different from yours".
    return !isOneOf(WordContext::nextWord(text, m.end), kClauseOpeners);
}

// "do it real quick" modifies a verb; "a real quick question" modifies a noun and takes the
// adjective (the row after this one).
bool adverbialUse(const icu::UnicodeString& text, const RegexMatch& m) {
    static constexpr std::array<std::string_view, 26> kFollowers{
        "on", "in", "at", "to", "for", "with", "and", "but", "or", "so", "then", "now", "please", "today",
        "tomorrow", "before", "after", "because", "if", "when", "i", "we", "you", "they", "he", "she",
    };
    return WordContext::closesClause(text, m.end) || isOneOf(WordContext::nextWord(text, m.end), kFollowers);
}

// Rows match literal phrases, not grammar, so only the subjects spelled out here are fixed: "the
// group of engineers are" changes, "the group of doctors are" does not. A new subject or number
// needs its own row.
constexpr std::array<PhraseRule, 35> kAgreement{{
    {"he don't", "he doesn't"},
    {"she don't", "she doesn't"},
    {"it don't", "it doesn't"},
    {"he do not", "he does not"},
    {"she do not", "she does not"},
    {"it do not", "it does not"},
    {"I hates", "I hate"},
    {"you was", "you were"},
    {"he were", "he was", notSubjunctive},
    {"she were", "she was", notSubjunctive},
    {"it were", "it was", notSubjunctive},
    {"each one are", "each one is"},
    {"anyone are", "anyone is"},
    {"everyone are", "everyone is"},
    {"someone are", "someone is"},
    {"nobody are", "nobody is"},
    {"somebody are", "somebody is"},
    {"everybody are", "everybody is"},
    {"anybody are", "anybody is"},
    {"each of them are", "each of them is"},
    {"neither of us are", "neither of us is"},
    {"the group of engineers are", "the group of engineers is"},
    {"a list of items are", "a list of items is"},
    {"there is three", "there are three"},
    {"there is two", "there are two"},
    {"there is 3", "there are 3"},
    {"there is 2", "there are 2"},
    {"there is 4", "there are 4"},
    {"there is 5", "there are 5"},
    {"there are a problem", "there is a problem"},
    {"there are a solution", "there is a solution"},
    {"John and Sarah is", "John and Sarah are"},
    {"neither the manager nor the employees was", "neither the manager nor the employees were"},
    {"the team are", "the team is"},
    {"Microsoft are", "Microsoft is"},
}};

constexpr std::array<PhraseRule, 15> kVerbForms{{
    {"had went", "had gone"},
    {"have went", "have gone"},
    {"should have went", "should have gone"},
    {"could have went", "could have gone"},
    {"has ran", "has run"},
    {"have ran", "have run"},
    {"have began", "have begun"},
    {"has began", "has begun"},
    {"I seen", "I saw", notAfterHave},
    {"I done it", "I did it", notAfterHave},
    {"I have saw", "I have seen"},
    {"I have did", "I have done"},
    {"he has went", "he has gone"},
    {"she has went", "she has gone"},
    {"they have went", "they have gone"},
}};

// The weekday rows need their guard because the phrase stops before an apostrophe; without it "in
// Monday's meeting" would turn into "on Monday's meeting".
constexpr std::array<PhraseRule, 18> kPrepositions{{
    {"interested on", "interested in"},
    {"responsible of", "responsible for"},
    {"capable to", "capable of"},
    {"depend of", "depend on"},
    {"focus in", "focus on", notFocusInOn},
    {"arrive to", "arrive at"},
    {"in Monday", "on Monday", notPossessive},
    {"in Tuesday", "on Tuesday", notPossessive},
    {"in Wednesday", "on Wednesday", notPossessive},
    {"in Thursday", "on Thursday", notPossessive},
    {"in Friday", "on Friday", notPossessive},
    {"in Saturday", "on Saturday", notPossessive},
    {"in Sunday", "on Sunday", notPossessive},
    {"at the morning", "in the morning"},
    {"in night", "at night", endsTimePhrase},
    {"at January", "in January"},
    {"at February", "in February"},
    {"different than", "different from", notBeforeClause},
}};

// Only the second negative is replaced, so the sentence keeps its negative meaning. Contracted and
// full forms are separate rows because phrases are matched as written.
constexpr std::array<PhraseRule, 17> kDoubleNegatives{{
    {"don't know nothing", "don't know anything"},
    {"do not know nothing", "do not know anything"},
    {"doesn't know nothing", "doesn't know anything"},
    {"does not know nothing", "does not know anything"},
    {"can't find it nowhere", "can't find it anywhere"},
    {"cannot find it nowhere", "cannot find it anywhere"},
    {"didn't do nothing", "didn't do anything"},
    {"did not do nothing", "did not do anything"},
    {"never said nothing", "never said anything"},
    {"don't have nothing", "don't have anything"},
    {"do not have nothing", "do not have anything"},
    {"can't see nothing", "can't see anything"},
    {"cannot see nothing", "cannot see anything"},
    {"won't go nowhere", "won't go anywhere"},
    {"will not go nowhere", "will not go anywhere"},
    {"haven't done nothing", "haven't done anything"},
    {"have not done nothing", "have not done anything"},
}};

// Most rows simply drop the extra "more" or "most". The two "less" rows must swap the adjective
// instead, since dropping "less" from "less better" would reverse the meaning.
constexpr std::array<PhraseRule, 14> kComparatives{{
    {"more better", "better"},
    {"more worse", "worse"},
    {"more faster", "faster"},
    {"more slower", "slower"},
    {"more bigger", "bigger"},
    {"more smaller", "smaller"},
    {"more smarter", "smarter"},
    {"more stronger", "stronger"},
    {"most best", "best"},
    {"most worst", "worst"},
    {"most fastest", "fastest"},
    {"most biggest", "biggest"},
    {"less better", "worse"},
    {"less worse", "better"},
}};

// Order matters for the repeated phrases: the guarded row comes first and the unguarded one takes
// what it refused. "do it real quick" becomes "really quickly", "a real quick question" becomes "a
// really quick question". With the two swapped, the adverb form would never be reached.
constexpr std::array<PhraseRule, 12> kAdverbsAndWordOrder{{
    {"real good", "really good"},
    {"real bad", "really bad"},
    {"real nice", "really nice"},
    {"real quick", "really quickly", adverbialUse},
    {"real quick", "really quick"},
    {"real slow", "really slowly", adverbialUse},
    {"real slow", "really slow"},
    {"too very", "very"},
    {"very extremely", "extremely"},
    {"I almost have finished", "I have almost finished"},
    {"I have been never", "I have never been"},
    {"you have been never", "you have never been"},
}};

// The last two rows only write their words in lower case.
constexpr std::array<PhraseRule, 10> kArticles{{
    {"an historic", "a historic"},
    {"an history", "a history"},
    {"an horrible", "a horrible"},
    {"an university", "a university"},
    {"an european", "a European"},
    {"an usual", "a usual"},
    {"an useful", "a useful"},
    {"an one", "a one"},
    {"an hour", "an hour"},
    {"an honest", "an honest"},
}};

constexpr std::array<PhraseRule, 4> kParallelStructure{{
    {"hiking, and to swim", "hiking and swimming"},
    {"running, and to hike", "running and hiking"},
    {"to run and swimming", "running and swimming"},
    {"to swim and hiking", "swimming and hiking"},
}};

// A clause does not end before a capitalised word that a preposition, article or conjunction
// leads up to: "Meet me at Starbucks near the Hilton" names places, it is not three sentences.
bool continuesIntoName(const icu::UnicodeString& text, std::int32_t clauseEnd) {
    static constexpr std::array<std::string_view, 42> kLeadUps{
        "at", "in", "on", "to", "near", "by", "for", "with", "from", "of", "into", "onto", "about", "under",
        "over", "behind", "beside", "between", "past", "via", "toward", "towards", "through", "like", "than", "as",
        "the", "a", "an", "this", "that", "my", "your", "our", "their", "his", "her", "its", "and", "or", "but",
        "if",
    };
    // `clauseEnd` is the offset just past a clause, so the word before it is the clause's own last
    // word, "at" in "Meet me at".
    return isOneOf(WordContext::previousWord(text, clauseEnd), kLeadUps);
}

}  // namespace

// Later tables rely on forms the earlier ones produce: "he don't know nothing" first becomes "he
// doesn't know nothing", which the "doesn't" row of the double negatives then turns into "he
// doesn't know anything".
std::string applyGrammarImprovements(std::string_view input, bool runOnSplitting) {
    icu::UnicodeString text = text::fromUtf8(input);
    text = applyPhraseRules(text, kAgreement);
    text = applyPhraseRules(text, kVerbForms);
    text = applyPhraseRules(text, kPrepositions);
    text = applyPhraseRules(text, kDoubleNegatives);
    text = applyPhraseRules(text, kComparatives);
    text = applyPhraseRules(text, kAdverbsAndWordOrder);
    text = applyPhraseRules(text, kArticles);
    if (runOnSplitting) {
        // The pattern wants a capitalised word and two lower-case words, the same again, then a
        // capitalised word and one lower-case word, with only white space between them. Existing
        // punctuation therefore prevents a match. If no regex is returned, splitting is skipped
        // and the remaining steps still run.
        if (auto runOn = Regex::cached(
                R"((\b[A-Z][a-z]+\s+[a-z]+\s+[a-z]+)\s+([A-Z][a-z]+\s+[a-z]+\s+[a-z]+)\s+([A-Z][a-z]+\s+[a-z]+)\b)"))
            text = runOn->replacingAll(text, [&](const RegexMatch& m) {
                // One doubtful boundary keeps the entire match, not just that join. `text` still
                // holds the searched string here, because the result is assigned only after
                // `replacingAll` returns, so the offsets in `m` stay valid.
                if (continuesIntoName(text, m.groups[1].second) || continuesIntoName(text, m.groups[2].second))
                    return m.group(text, 0);
                // "Dogs bark loudly Cats sleep often Birds sing" becomes "Dogs bark loudly. Cats
                // sleep often. Birds sing". No mark is added after the third part, since its
                // sentence may go on beyond the match.
                return m.group(text, 1) + u". " + m.group(text, 2) + u". " + m.group(text, 3);
            });
        // Collapses a stuttered conjunction: "we came, and, and left" becomes "we came, and left".
        // It belongs to the optional step, so it does not run when splitting is off.
        text.findAndReplace(icu::UnicodeString(u", and, and"), icu::UnicodeString(u", and"));
    }
    text = applyPhraseRules(text, kParallelStructure);
    return text::toUtf8(text);
}

}  // namespace vantrel
