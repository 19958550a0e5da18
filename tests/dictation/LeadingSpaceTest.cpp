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
        {"100 %", "Next.", false},         // a symbol: nothing is known to follow it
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

TEST(LeadingSpace, TheTailKeepsWholeCharactersFromTheEnd) {
    EXPECT_EQ(LeadingSpace::tail("short"), "short");
    EXPECT_EQ(LeadingSpace::tail("the quarterly report."), " report.");
    EXPECT_EQ(LeadingSpace::tail("\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"),
              "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9");
}

}  // namespace
}  // namespace vantrel
