/*
 * Exercises the ICU-string text helpers: cutting by grapheme cluster, converting to and from
 * UTF-8, trimming by different sets of blanks, and replacing patterns. Inputs are decoded with
 * fromUtf8 and results encoded with toUtf8 before comparing, so a fault in either conversion can
 * surface in an unrelated check. The last test repeats the collapsing and replacing on a text of
 * 200000 words.
 */
#include "text/Unicode.h"
#include "text/Whitespace.h"

#include <gtest/gtest.h>

using namespace vantrel;

TEST(UnicodeText, CharactersAreGraphemeClusters) {
    EXPECT_EQ(text::graphemeCount(text::fromUtf8("abc")), 3);
    // Four clusters: e with its accent, the emoji, the flag's two regional indicators, and CR LF.
    EXPECT_EQ(text::graphemeCount(text::fromUtf8("e\u0301🎉🇫🇷\r\n")), 4);
    const icu::UnicodeString t = text::fromUtf8("🎉🎉 Done");
    // The offset is in UTF-16 units: two emoji of two units give 4.
    EXPECT_EQ(text::toUtf8(icu::UnicodeString(t, text::offsetAfterGraphemes(t, 2))), " Done");
    EXPECT_EQ(text::toUtf8(text::lastGrapheme(text::fromUtf8("ok e\u0301"))), "e\u0301");
    EXPECT_EQ(text::toUtf8(text::firstGrapheme(icu::UnicodeString())), "");
    EXPECT_EQ(text::offsetOfLastGraphemes(t, 100), 0);
}

TEST(UnicodeText, InvalidBytesBecomeReplacementCharacters) {
    // The literal is split because the b would otherwise be read as part of the hex escape.
    EXPECT_EQ(text::toUtf8(text::fromUtf8("a\xFF" "b")), "a\uFFFD" "b");
    EXPECT_EQ(text::toUtf8(text::fromUtf8(std::string("a\0b", 3))), std::string("a\0b", 3));
}

TEST(UnicodeText, TrimmingSets) {
    const icu::UnicodeString t = text::fromUtf8("\u00A0\t x \n");
    EXPECT_EQ(text::toUtf8(text::trimmed(t)), "x");
    EXPECT_EQ(text::toUtf8(text::trimmedHorizontalWhitespace(t)), "x \n");
    EXPECT_EQ(text::toUtf8(text::trimmedSpacesAndTabs(t)), "\u00A0\t x \n");
    EXPECT_EQ(text::toUtf8(text::collapsingRuns(text::fromUtf8("a     b"), u"  ", u" ")), "a b");
    // Three or more line breaks become two, so the pair and the single one stay.
    EXPECT_EQ(text::toUtf8(text::collapsingRuns(text::fromUtf8("a\n\n\n\n\nb\n\nc\n"), u"\n\n\n", u"\n\n")),
              "a\n\nb\n\nc\n");
    EXPECT_EQ(text::toUtf8(text::replacingEvery(text::fromUtf8("a ,b ,, c"), u" ,", u",")), "a,b,, c");
    // Matches do not overlap: the first two letters become b and the third is left.
    EXPECT_EQ(text::toUtf8(text::replacingEvery(text::fromUtf8("aaa"), u"aa", u"b")), "ba");
    EXPECT_EQ(text::toUtf8(text::uppercasedFirstCharacter(text::fromUtf8("éa"))), "Éa");
}

// Text of every removed word leaves a run of blanks at each; a long dictation is handled in one pass
// with the same result as a short one.
TEST(UnicodeText, RunsAndReplacementsOverALongTextKeepEveryOtherCharacter) {
    icu::UnicodeString text;
    icu::UnicodeString expected;
    for (int i = 0; i < 200000; ++i) {
        text.append(u"word    ,");
        expected.append(u"word ,");
    }
    EXPECT_EQ(text::collapsingRuns(text, u"  ", u" "), expected);
    EXPECT_EQ(text::replacingEvery(expected, u" ,", u","), text::replacingEvery(text::collapsingRuns(text, u"  ", u" "), u" ,", u","));
    EXPECT_EQ(text::replacingEvery(expected, u" ,", u",").length(), 200000 * 5);
}
