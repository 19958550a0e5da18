/*
 * Covers the helpers built on top of plain text: tokens and normal forms for comparing, case
 * mapping, number formatting, quoted excerpts, and the test for structured text. The checks are
 * independent of one another and share no state.
 */
#include "text/Format.h"
#include "text/Structure.h"
#include "text/Unicode.h"
#include "text/Words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vantrel;

TEST(Words, ComparisonTokensAndNormalisedText) {
    // "--" has nothing left once its punctuation is stripped, so it gives no token instead of an
    // empty one.
    EXPECT_EQ(text::comparisonTokens("  \"Hello,\" WORLD!\n(again) -- ok\u00A0"),
              (std::vector<std::string>{"hello", "world", "again", "ok"}));
    EXPECT_EQ(text::trimmedToAlphanumerics("«Café»!"), "Café");
    // The combining accent stays with its letter; just the full stop is cut.
    EXPECT_EQ(text::trimmedToAlphanumerics("e\u0301."), "e\u0301");
    EXPECT_EQ(text::normalizedForComparison("  Hello\n\tWORLD  again "), "hello world again");
    EXPECT_EQ(text::normalizedForComparison(" \n "), "");
    EXPECT_EQ(text::normalizedForComparison("A\u00A0\u3000b"), "a b");
    EXPECT_EQ(text::join({"a", "b", "c"}, ", "), "a, b, c");
    EXPECT_EQ(text::join({}, ", "), "");
}

TEST(Characters, CaseLettersAndDigits) {
    EXPECT_EQ(text::lowercased("ÀB İ"), "àb i̇");
    EXPECT_EQ(text::uppercased("straße"), "STRASSE");
    // The result is composed as well, turning e plus accent into one code point.
    EXPECT_EQ(text::lowercasedComposed("E\u0301TE"), "\u00E9te");
    EXPECT_EQ(text::lowercasedComposed("Hello"), "hello");
    EXPECT_TRUE(text::canonicallyEqual("\u00E9", "e\u0301"));
    EXPECT_FALSE(text::canonicallyEqual("\u00E9", "\u00C9"));
    EXPECT_TRUE(text::endsWithLetter("cafe\u0301"));
    EXPECT_FALSE(text::endsWithLetter("done."));
    EXPECT_FALSE(text::endsWithLetter(""));
    EXPECT_TRUE(text::containsDecimalDigit("room \u0663"));  // Arabic-Indic three
    EXPECT_FALSE(text::containsDecimalDigit("room three"));
}

TEST(Format, NumbersAndQuotedExcerpts) {
    EXPECT_EQ(text::fixed(20, 1), "20.0");
    // 0.125 is exact in binary, so this is a true tie, and it goes to the even digit.
    EXPECT_EQ(text::fixed(0.125, 2), "0.12");
    EXPECT_EQ(text::decimal(16000), "16000.0");
    EXPECT_EQ(text::decimal(0.5), "0.5");
    // The limit counts clusters and leaves out the added quotes.
    EXPECT_EQ(text::quotedPrefix("e\u0301tude", 2), "\"e\u0301t\"");
    EXPECT_EQ(text::quotedPrefix("", 5), "\"\"");
}

TEST(Structure, ListsHeadingsAndLabels) {
    EXPECT_TRUE(text::looksStructured("Note: buy milk"));
    EXPECT_FALSE(text::looksStructured("note: buy milk"));
    EXPECT_TRUE(text::looksStructured("1) first"));
    // A digit and a dot do not make a list item by themselves.
    EXPECT_FALSE(text::looksStructured("1.5 kg of flour"));
    EXPECT_TRUE(text::looksStructured("    # Heading"));
    // A marker on a later line is enough, also after CR LF.
    EXPECT_TRUE(text::looksStructured("Intro\r\n• item"));
    EXPECT_FALSE(text::looksStructured(""));
}
