// The space a dictation takes before it, by what stands before the cursor and how the text begins.
// The session's delivery tests run the common cases through the real services; these are the
// characters in between.
#include "dictation/LeadingSpace.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(LeadingSpace, ByTheLastCharacterBeforeTheCursorAndTheFirstOfTheText) {
    struct Case {
        const char* before;
        const char* text;
        bool space;
    };
    const Case cases[] = {
        {"caf\u00e9", "Next.", true},   // a letter with its accent composed
        {"cafe\u0301", "Next.", true},  // and as a combining mark
        {"\u00fcber", "Next.", true},
        {"x\u00b2", "Next.", true},  // a number that is no decimal digit
        {"wait\u2026", "Next.", true},
        {"'", "Next.", false},         // a straight quote alone opens
        {"it's 'no'", "Next.", true},  // after a word it closes
        {"say '", "Next.", false},
        {"(\"", "Next.", false},             // after an opening bracket it opens
        {"\u00abnon\u00bb", "Next.", true},  // guillemets close
        {"\u00ab", "Next.", false},
        {"done.\u00a0", "Next.", false},   // a no-break space is white space
        {"100 %", "Next.", true},  // any character one sees takes the space after it
        {"Great job \U0001F44D", "Next.", true},
        {"Great job \U0001F44D\U0001F3FD", "Next.", true},  // with its skin tone
        {"\u2764\uFE0F", "Next.", true},                   // with its variation selector
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467", "Next.", true},  // a family, joined
        {"\U0001F1EB\U0001F1F7", "Next.", true},                        // a flag
        {"5\u20AC", "Next.", true},
        {"x \u2192", "Next.", true},
        {"see @", "Next.", true},
        {"\u00bf", "Next.", false},  // opening marks
        {"\u00a1", "Next.", false},
        {"see \u2018", "Next.", false},
        {"self-", "Next.", false},  // joining marks
        {"and then \u2014", "Next.", false},
        {"my_", "Next.", false},
        {"done.\u200B", "Next.", false},  // a zero-width space
        {"report.", ", and then", false},  // the text finishes the sentence before it
        {"report.", "...", false},
        {"report.", ") too", false},
        {"report.", "\nNext.", false},  // the text brings its own separation
        {"report.", " Next.", false},
        {"report.", "(Aside.)", true},
        {"report.", "\"Quoted.\"", true},
        {"report.", "", false},
        {"", "Next.", false},
    };
    for (const auto& c : cases) EXPECT_EQ(LeadingSpace::wanted(c.before, c.text), c.space) << c.before << "|" << c.text;
}

TEST(LeadingSpace, TheTailKeepsTheLastCharactersWhole) {
    EXPECT_EQ(LeadingSpace::tail("a"), "a");
    EXPECT_EQ(LeadingSpace::tail("the quarterly report."), "t.");
    EXPECT_EQ(LeadingSpace::tail("cafe\u0301"), "fe\u0301");
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
    EXPECT_EQ(LeadingSpace::tail("Great work " + family), " " + family);
    EXPECT_TRUE(LeadingSpace::wanted(LeadingSpace::tail("Great work " + family), "Next."));
    EXPECT_TRUE(LeadingSpace::wanted(LeadingSpace::tail("she said 'no'"), "Next."));
}

}  // namespace
}  // namespace vantrel
