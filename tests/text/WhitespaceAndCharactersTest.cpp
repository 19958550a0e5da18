/*
 * Holds the UTF-8 and ICU versions of the text helpers to one definition of white space and of a
 * character. A shared table drives trimming, blank checks, word counts, word splits and prefixes,
 * so helpers that drift apart fail on the same named row. A sweep over the code points then ties
 * the predicates to ICU's general categories. The remaining tests cover malformed bytes, what
 * trimming removes at each end, and single-pass normalisation.
 */
#include "text/Unicode.h"
#include "text/Whitespace.h"
#include "text/Words.h"

#include <gtest/gtest.h>

#include <unicode/uchar.h>

#include <string>

using namespace vantrel;

namespace {

// One input with the result expected from each helper; the name labels failures through
// SCOPED_TRACE.
struct Case {
    const char* name;
    std::string input;
    std::string trimmed;
    // Split on U+0020 alone, so a lone CR LF counts as one word here and as none in
    // whitespaceWords.
    std::size_t spaceWords;
    std::size_t whitespaceWords;
    // Grapheme clusters: "a", CR LF, "b" makes 3, though the string holds four bytes.
    std::size_t characters;
    std::string firstTwoCharacters;
};

// U+0020 is the only blank that separates "space words"; every Unicode white space character,
// line breaks included, trims and separates "white-space words"; characters are grapheme clusters.
const Case kCases[] = {
    {"empty", "", "", 0, 0, 0, ""},
    {"no-break spaces", "\u00A0hello\u00A0", "hello", 1, 1, 7, "\u00A0h"},
    {"ideographic space", "\u3000word\u3000", "word", 1, 1, 6, "\u3000w"},
    {"tabs", "\tone\ttwo\t", "one\ttwo", 1, 2, 9, "\to"},
    {"CR LF is one character", "a\r\nb", "a\r\nb", 1, 2, 3, "a\r\n"},
    {"only a line break", "\r\n", "", 1, 0, 1, "\r\n"},
    {"line separator", "line\u2028next", "line\u2028next", 1, 2, 9, "li"},
    {"line and paragraph separators", "\u2028 \u2029", "", 2, 0, 3, "\u2028 "},
    {"next line and vertical tab", "\u0085x\u000B", "x", 1, 1, 3, "\u0085x"},
    {"zero-width space is not white space", "\u200B", "\u200B", 1, 1, 1, "\u200B"},
    {"blank runs", "  two  words  ", "two  words", 2, 2, 14, "  "},
    {"combining marks", "e\u0301\u0302 x", "e\u0301\u0302 x", 2, 2, 3, "e\u0301\u0302 "},
    {"emoji ZWJ sequence", "\U0001F468\u200D\U0001F469\u200D\U0001F467 hi", "\U0001F468\u200D\U0001F469\u200D\U0001F467 hi",
     2, 2, 4, "\U0001F468\u200D\U0001F469\u200D\U0001F467 "},
    {"flags", "\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA\U0001F1EE\U0001F1F9",
     "\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA\U0001F1EE\U0001F1F9", 1, 1, 3, "\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA"},
};

}  // namespace

TEST(WhitespaceAndCharacters, OneRuleForEveryTextHelper) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text::trimmed(c.input), c.trimmed);
        // The ICU overload must trim exactly what the UTF-8 one does.
        EXPECT_EQ(text::toUtf8(text::trimmed(text::fromUtf8(c.input))), c.trimmed);
        EXPECT_EQ(text::isBlank(c.input), c.trimmed.empty());
        EXPECT_EQ(text::spaceWordCount(c.input), c.spaceWords);
        // The counter and the splitter are checked against the same number, so neither may yield
        // an empty word that the other skips.
        EXPECT_EQ(text::spaceWords(c.input).size(), c.spaceWords);
        EXPECT_EQ(text::whitespaceWordCount(c.input), c.whitespaceWords);
        EXPECT_EQ(text::whitespaceWords(c.input).size(), c.whitespaceWords);
        EXPECT_EQ(text::characterCount(c.input), c.characters);
        EXPECT_EQ(static_cast<std::size_t>(text::graphemeCount(text::fromUtf8(c.input))), c.characters);
        EXPECT_EQ(text::prefix(c.input, 2), c.firstTwoCharacters);
        // A limit beyond the end returns the whole input; the longest row has 14 characters.
        EXPECT_EQ(text::prefix(c.input, 100), c.input);
    }
}

TEST(WhitespaceAndCharacters, BytesThatAreNotUtf8AreKeptAndCountedAsOneCharacter) {
    // The byte 0xFF can never occur in valid UTF-8.
    const std::string bad = "\xFF a ";
    EXPECT_EQ(text::trimmed(bad), "\xFF a");
    // The raw byte comes back unchanged, not as the U+FFFD that fromUtf8 puts in its place.
    EXPECT_EQ(text::spaceWords(bad), (std::vector<std::string>{"\xFF", "a"}));
    // The bad byte, a blank, the letter and a blank.
    EXPECT_EQ(text::characterCount(bad), 4u);
    EXPECT_FALSE(text::isBlank(bad));
}

// The patterns' `\s`, the trims and the word splits must mean the same set: White_Space is exactly
// the separators (Z) plus tab, U+000A to U+000D and U+0085.
TEST(WhitespaceAndCharacters, WhiteSpaceIsTheSeparatorsPlusControlBreaks) {
    // The range takes in surrogates and unassigned code points too, which must count as not white.
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        const auto type = u_charType(c);
        const bool separatorOrBreak = type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR ||
                                      type == U_PARAGRAPH_SEPARATOR || (c >= 0x09 && c <= 0x0D) || c == 0x85;
        // ASSERT ends the test at the first mismatch, where EXPECT could report one for each of
        // over a million code points.
        ASSERT_EQ(text::isWhitespaceOrNewline(c), separatorOrBreak) << std::hex << c;
        // Line and paragraph separators are left out, so a horizontal trim stops at them.
        ASSERT_EQ(text::isHorizontalWhitespace(c), c == 0x09 || type == U_SPACE_SEPARATOR) << std::hex << c;
    }
}

TEST(WhitespaceAndCharacters, TrimsUnicodeWhiteSpaceAtBothEndsOnly) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"", ""},
        {"  \t\r\n", ""},
        {" word ", "word"},
        {"\u00a0\u2003two words\u3000\u2028", "two words"},
        {"\nline one\nline two\n", "line one\nline two"},
        {"ünï ", "ünï"},
        {"\xff bad byte \xfe", "\xff bad byte \xfe"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::trimmed(c.in), c.out) << c.in;
        const std::string_view in(c.in);
        // The two ends and the trimmed middle must rebuild the input. For an input of nothing but
        // white space, this means that just one of the two functions may claim it; if both did,
        // the text would double.
        EXPECT_EQ(std::string(text::leadingWhitespace(in)) + c.out + std::string(text::trailingWhitespace(in)), in) << c.in;
    }
}

TEST(WhitespaceAndCharacters, HorizontalTrimKeepsLineBreaks) {
    // The final line break stays and shields the blank before it.
    EXPECT_EQ(text::trimmedHorizontalWhitespace("\u00A0\t x \n"), "x \n");
    EXPECT_EQ(text::trimmedHorizontalWhitespace("\u3000"), "");
}

TEST(WhitespaceAndCharacters, NormalisesInOnePass) {
    EXPECT_EQ(text::normalizedWhitespace("  hello\nworld \n"), "hello world");
    EXPECT_EQ(text::normalizedWhitespace("a    b"), "a  b");  // one pass: four spaces leave two
    // Pairs are replaced from the left: of three blanks, the first two become one and the third
    // stays, leaving two.
    EXPECT_EQ(text::normalizedWhitespace("  hello\nthere   friend \n"), "hello there  friend");
    // Here runs shrink fully, three blanks to one, but the ends are not trimmed and a no-break
    // space does not join a run.
    EXPECT_EQ(text::collapsedBlankRuns("  a   b\u00A0 c  "), " a b\u00A0 c ");
    // The recognizer's trimming rule: Unicode spaces go too, so both sides agree on empty text.
    EXPECT_EQ(text::trimmed("\u00A0\u2003 word\u00A0\n"), "word");
    EXPECT_EQ(text::trimmed("\u00A0"), "");
    // The words are "one" and "two\nthree", as the line break does not separate.
    EXPECT_EQ(text::spaceWordCount(" one  two\nthree "), 2u);
    EXPECT_EQ(text::whitespaceWordCount("one\ntwo\tthree"), 3u);
    EXPECT_EQ(text::prefix("héllo", 2), "hé");
}
