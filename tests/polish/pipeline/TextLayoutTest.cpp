/*
 * Checks the steps that lay out finished text: lists, paragraph breaks, punctuation, whitespace,
 * and the test that tells structured lines from prose. They work on plain strings, not on Sentence
 * values, and line breaks in the result carry the layout.
 */
#include "polish/TextLayout.h"

#include <gtest/gtest.h>

using namespace vantrel;

namespace {

TEST(FormatListsAndStructure, SpokenOrdinalsBecomeANumberedList) {
    // Running the cleanup first means stray spaces around the inserted breaks do not count. The
    // commas and the "and" between items disappear.
    EXPECT_EQ(finalWhitespaceCleanup(formatListsAndStructure("We will firstly plan, secondly build, and thirdly test.")),
              "We will\n1. plan\n2. build\n3. test.");
    // Without the "-ly" forms the sentence stays prose.
    EXPECT_EQ(formatListsAndStructure("First plan, second build, third test."),
              "First plan, second build, third test.");
}

TEST(FormatListsAndStructure, NeedsBecomeBulletsAndTheFollowingOpensALine) {
    EXPECT_EQ(formatListsAndStructure("I need to shop, cook, and clean today."),
              "I need to:\n\u2022 shop\n\u2022 cook\n\u2022 clean today.");
    // The run of spaces after the colon becomes one line break, and two items joined by "and" are
    // not split.
    EXPECT_EQ(formatListsAndStructure("Bring the following:   tea and cake"), "Bring the following:\ntea and cake");
    // "kneed to" contains "need to", so the phrase must match only at a word boundary.
    EXPECT_EQ(formatListsAndStructure("they kneed to go, run, and hide"), "they kneed to go, run, and hide");
}

TEST(InsertParagraphBreaks, BlankLineBeforeATransitionThatOpensASentence) {
    EXPECT_EQ(insertParagraphBreaks("We shipped it. However, the tests failed."),
              "We shipped it.\n\nHowever, the tests failed.");
    EXPECT_EQ(insertParagraphBreaks("we shipped it however the tests failed"), "we shipped it however the tests failed");
    // The word that opens the new paragraph is capitalised as well.
    EXPECT_EQ(insertParagraphBreaks("Done. i said no."), "Done.\n\nI said no.");
    EXPECT_EQ(insertParagraphBreaks("Done!   Meanwhile we wait.\n\n\n\nEnd."), "Done!\n\nMeanwhile we wait.\n\nEnd.");
}

TEST(PolishPunctuation, Table) {
    const std::pair<const char*, const char*> cases[] = {
        {"wait... what", "wait\u2026what"},
        {"a - b", "a\u2014b"},
        {"x--y", "x\u2014y"},
        {"( note )", "(note)"},
        {"[ a ] { b }", "[a] {b}"},
        {"Really?? Yes!!", "Really? Yes!"},
        {"what???", "what??"},
        {"a , b ; c : d .", "a, b; c: d."},
        {"one,, two", "one, two"},
        {"End.  Next?  Yes!  No", "End. Next? Yes! No"},
    };
    for (const auto& [in, expected] : cases) EXPECT_EQ(polishPunctuation(in), expected) << in;
}

TEST(FinalWhitespaceCleanup, CollapsesAndTrimsEveryLine) {
    EXPECT_EQ(finalWhitespaceCleanup("  a  b \n\n\n\n c  "), "a b\n\nc");
    // Indentation goes too, so a line that isStructuredLine knows by its four spaces loses that
    // sign here.
    EXPECT_EQ(finalWhitespaceCleanup("intro\n    code"), "intro\ncode");
    EXPECT_EQ(finalWhitespaceCleanup("\u00a0text\u00a0\n- item\t"), "text\n- item");
    EXPECT_EQ(finalWhitespaceCleanup(""), "");
}

TEST(IsStructuredLine, Table) {
    // A list marker needs a space or the end of the line after it: "-" and "1." count, "-item" and
    // "1.x" do not.
    const std::pair<const char*, bool> cases[] = {
        {"```swift", true}, {"> quoted", true}, {"    code", true}, {"- item", true}, {"-", true},
        {"* item", true},   {"+ item", true},   {"-item", false},   {"1. one", true}, {"12) x", true},
        {"1.", true},       {"1.x", false},     {"a. b", false},    {"", false},      {"   ", false},
        {"plain text", false},
    };
    for (const auto& [line, expected] : cases) EXPECT_EQ(isStructuredLine(line), expected) << '"' << line << '"';
}

}  // namespace
