/*
 * Checks how CorrectionLearning compares a text before and after an edit and picks the pairs of
 * heard and corrected wording worth remembering. Whole sentences go through extractCandidates,
 * while the tokenizer, the aligner and the two term checks are also called directly, which helps
 * to narrow down a failure. The cases share no state and need no order.
 */
#include "polish/CorrectionLearning.h"

#include <gtest/gtest.h>

using namespace vantrel;

namespace {

using Candidates = std::vector<LearnedCorrectionCandidate>;

// A pair covers the whole replaced run, so two heard words may map to one term, as "get hub" does
// to "GitHub".
TEST(ExtractCandidates, LearnsTermsWorthRemembering) {
    EXPECT_EQ(CorrectionLearning::extractCandidates("send it to sequel", "send it to SQL"),
              (Candidates{{"sequel", "SQL"}}));
    EXPECT_EQ(CorrectionLearning::extractCandidates("I use get hub", "I use GitHub"), (Candidates{{"get hub", "GitHub"}}));
    // Only capitals differ here, so nothing is learned, although "John Smith" counts as an
    // interesting term by itself.
    EXPECT_EQ(CorrectionLearning::extractCandidates("talk to john smith", "talk to John Smith"), Candidates{});
    EXPECT_EQ(CorrectionLearning::extractCandidates("ask jon smyth", "ask John Smith"),
              (Candidates{{"jon smyth", "John Smith"}}));
    EXPECT_EQ(CorrectionLearning::extractCandidates("a follow up plan", "a follow-up plan"),
              (Candidates{{"follow up", "follow-up"}}));
    // A two-word correction is a phrase worth keeping even without capitals.
    EXPECT_EQ(CorrectionLearning::extractCandidates("we met at the cafe", "we met at the corner shop"),
              (Candidates{{"cafe", "corner shop"}}));
}

TEST(ExtractCandidates, NothingFromPlainWordsCaseChangesInsertionsOrDeletions) {
    // One capital at the start does not make a single word interesting, so this replacement is
    // dropped.
    EXPECT_TRUE(CorrectionLearning::extractCandidates("we use post gress", "we use Postgres").empty());
    EXPECT_TRUE(CorrectionLearning::extractCandidates("john smith", "John Smith").empty());
    // The added words stand against nothing that was heard, so there is no pair even though SQL
    // would qualify as a term.
    EXPECT_TRUE(CorrectionLearning::extractCandidates("send it", "send it to SQL").empty());
    EXPECT_TRUE(CorrectionLearning::extractCandidates("send it to SQL now", "send it").empty());
    EXPECT_TRUE(CorrectionLearning::extractCandidates("", "SQL").empty());
}

TEST(ExtractCandidates, EachPairOnceIgnoringCaseTheFirstSpellingWins) {
    // Both replacements are the same pair apart from case; the result keeps "Sequel" because it
    // came first.
    EXPECT_EQ(CorrectionLearning::extractCandidates("Sequel then sequel", "SQL then SQL"),
              (Candidates{{"Sequel", "SQL"}}));
}

TEST(IsAcceptableCandidate, Filters) {
    struct Case {
        const char* heard;
        const char* corrected;
        bool accepted;
    };
    // One character over the limit. The string must outlive the table below, which stores only its
    // c_str() pointer.
    const std::string sixtyOne(61, 'A');
    // Several rows sit on both sides of a limit: one word against four is refused but against
    // three accepted, and five digits in a row are refused but four accepted. Spaces and line
    // breaks around a side do not count.
    const Case cases[] = {
        {"sequel", "SQL", true},
        {"  sequel ", " SQL\n", true},
        {"sq", "SQL", false},                                   // a side under three characters
        {"sequel", sixtyOne.c_str(), false},                    // a side over sixty
        {"one two three four five", "ONE", false},              // more than four words
        {"one", "ONE TWO THREE FOUR", false},                   // words differ by three
        {"one", "ONE TWO THREE", true},
        {"sequel", "SEQUEL", false},                            // only the letter case differs
        {"my site", "https://x.io", false},                     // a link
        {"my site", "www.example", false},
        {"mail bob", "bob@x.io", false},                        // an address
        {"the code", "CODE 12345", false},                      // a long number
        {"the code", "CODE 1234", true},
        {"some thing", "something", false},                     // one plain word
        {"JS", "JavaScript", false},                            // heard too short
        {"java script", "JavaScript", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CorrectionLearning::isAcceptableCandidate(c.heard, c.corrected), c.accepted)
            << c.heard << " -> " << c.corrected;
}

TEST(IsInterestingTerm, AcronymsCamelCaseNamesAndHyphens) {
    EXPECT_TRUE(CorrectionLearning::isInterestingTerm("SQL"));
    EXPECT_TRUE(CorrectionLearning::isInterestingTerm("GitHub"));
    EXPECT_TRUE(CorrectionLearning::isInterestingTerm("John Smith"));
    EXPECT_TRUE(CorrectionLearning::isInterestingTerm("state-of-the-art"));
    EXPECT_FALSE(CorrectionLearning::isInterestingTerm("Postgres"));
    EXPECT_FALSE(CorrectionLearning::isInterestingTerm("plain words"));
    // Nine capitals in a row are not taken as an acronym, while the three of SQL are.
    EXPECT_FALSE(CorrectionLearning::isInterestingTerm("ABCDEFGHI"));
}

// "a" and "c" match, so "b" against "x", "y" must come back as one replaced run, not as a pair
// plus a separate insertion.
TEST(AlignTokens, TiesTakeTheEditedTokenFirst) {
    const auto pairs = CorrectionLearning::alignTokens({"a", "b", "c"}, {"a", "x", "y", "c"});
    // Asserted, because the next lines index the first pair.
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].first, std::vector<std::string>{"b"});
    EXPECT_EQ(pairs[0].second, (std::vector<std::string>{"x", "y"}));
    // Tokens match regardless of case, so these two lists have no difference.
    EXPECT_TRUE(CorrectionLearning::alignTokens({"A", "b"}, {"a", "B"}).empty());
}

// The comma and the exclamation mark at word ends are dropped; a dot, apostrophe, underscore or
// hyphen inside a word stays.
TEST(TokenizeForCorrections, KeepsInnerPunctuationOfTerms) {
    EXPECT_EQ(CorrectionLearning::tokenizeForCorrections("use node.js, it's v2_final-rc!"),
              (std::vector<std::string>{"use", "node.js", "it's", "v2_final-rc"}));
}

// Each side has 1502 words and differs only at w700, with 700 equal words before it and 801 after.
// The one expected pair shows that a long text neither loses the change nor adds neighbouring
// words to it.
TEST(ExtractCandidates, ALongEditIsAlignedAroundItsChange) {
    std::string before, after;
    for (int i = 0; i < 1500; ++i) {
        before += "w" + std::to_string(i) + " ";
        after += (i == 700 ? std::string("SQL ") : "w" + std::to_string(i) + " ");
    }
    before += "the end";
    after += "the end";
    EXPECT_EQ(CorrectionLearning::extractCandidates(before, after), (Candidates{{"w700", "SQL"}}));
}

}  // namespace
