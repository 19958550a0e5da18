#include "polish/PolishUtilities.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace vantrel;

namespace {
std::u16string utf16(const std::string& s) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(s);
    return std::u16string(u.getBuffer(), static_cast<std::size_t>(u.length()));
}
}  // namespace

TEST(PlaceholderToken, FiveCharactersFromKindAndIndex) {
    EXPECT_EQ(utf16(placeholderToken(1, 0)), (std::u16string{0xE000, 0xE101, 0xE200, 0xE300, 0xE001}));
    EXPECT_EQ(utf16(placeholderToken(8, 123)), (std::u16string{0xE000, 0xE108, 0xE201, 0xE317, 0xE001}));
    EXPECT_EQ(placeholderToken(1, 0).size(), 15u);
    EXPECT_EQ(placeholderToken(3, 9900), placeholderToken(3, 10000));
    EXPECT_EQ(placeholderToken(3, -5), placeholderToken(3, 0));
    std::set<std::string> distinct;
    for (int i = 0; i < 10000; ++i) distinct.insert(placeholderToken(2, i));
    EXPECT_EQ(distinct.size(), 10000u);
    EXPECT_NE(placeholderToken(1, 4), placeholderToken(2, 4));
}

TEST(ContainsPlaceholder, AnyPrivateUseCharacter) {
    EXPECT_TRUE(containsPlaceholder(std::string_view(placeholderToken(5, 7))));
    EXPECT_TRUE(containsPlaceholder(std::string_view("icon \uF8FF here")));  // not a token character
    EXPECT_TRUE(containsPlaceholder(std::string_view("\uE000")));
    EXPECT_FALSE(containsPlaceholder(std::string_view("")));
    EXPECT_FALSE(containsPlaceholder(std::string_view("plain text \uF900 \uD7FF")));  // just outside the area
}

TEST(EnsureTerminalPeriod, AddsAPeriodOnlyToPlainProse) {
    const std::pair<std::string, std::string> cases[] = {
        {"Hello", "Hello."},
        {"Hello!", "Hello!"},
        {"We cut costs by 12%", "We cut costs by 12%."},  // signs of the word before close nothing
        {"It fell by 3‰", "It fell by 3‰."},
        {"I code in C#", "I code in C#."},
        {"Wait -", "Wait -"},
        {"Say (hello)", "Say (hello)"},
        {"Done]", "Done]"},
        {"a | b |", "a | b |"},
        {"", ""},
        {"Is it “quoted”", "Is it “quoted”"},  // a closing quote is punctuation
        {"Shopping:\n- milk\n- eggs", "Shopping:\n- milk\n- eggs"},
        {"Intro line\n• last bullet", "Intro line\n• last bullet"},
        {"trailing blank ", "trailing blank ."},  // callers trim first
        {"Party 🎉", "Party 🎉."},
        {"e\u0301", "e\u0301."},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ensureTerminalPeriod(in), out) << in;
}

TEST(IsNegationRephrase, NothingBecomingNotAnything) {
    EXPECT_TRUE(isNegationRephrase("Nobody came", "There wasn't anybody"));
    EXPECT_TRUE(isNegationRephrase("There was nothing and nobody there", "There wasn't anything or anybody there"));
    EXPECT_FALSE(isNegationRephrase("Nobody came", "Anybody came"));
    EXPECT_FALSE(isNegationRephrase("Somebody came", "There wasn't anybody"));
    EXPECT_FALSE(isNegationRephrase("NOTHING happened", "Something happened"));
}

TEST(LikelyNames, CapitalisedWordsThatAreNotCommonOpeners) {
    EXPECT_EQ(likelyNames("Then Alice met Bob and Alice"), (std::vector<std::string>{"Alice", "Bob", "Alice"}));
    EXPECT_TRUE(likelyNames("On Monday Al said Hello to Thanks").empty());
    EXPECT_EQ(likelyNames("McDonald and ACME and Zoë"),
              (std::vector<std::string>{}));  // not [A-Z][a-z]{2,} whole words
}

TEST(SplitSentences, PiecesDelimitersAndWhitespace) {
    const auto s = splitSentences("Hi there! How are you?");
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0], (Sentence{"", "Hi there", "!", " ", false}));
    EXPECT_EQ(s[1], (Sentence{"", "How are you", "?", "", false}));
    EXPECT_EQ(joinSentences(s), "Hi there! How are you?");
}

TEST(SplitSentences, NewlineOpensTheNextPieceAndComesBackOnce) {
    const auto s = splitSentences("First.\nSecond one.  Third");
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].trailingWhitespace, "\n");
    EXPECT_EQ(s[1].text, "Second one");
    EXPECT_EQ(s[1].trailingWhitespace, "  ");
    EXPECT_EQ(s[2], (Sentence{"", "Third", "", "", false}));
    EXPECT_EQ(joinSentences(s), "First.\nSecond one.  Third");
}

// A spoken "new line" or "new paragraph" ends what was said before it, mark or no mark: the words
// after it are a sentence of their own, and the break stays after the sentence it ends.
TEST(SplitSentences, ALineBreakEndsASentenceWithoutAMark) {
    const auto s = splitSentences("we ship today \n\n is it ready\n");
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0], (Sentence{"", "we ship today", "", " \n\n ", false}));
    EXPECT_EQ(s[1], (Sentence{"", "is it ready", "", "\n", false}));
    for (const char* text :
         {"we ship today \n\n is it ready\n", "\n\nhello", "hello.\n\n. world", "a\n", "\n", "one\r\ntwo?\n three"})
        EXPECT_EQ(joinSentences(splitSentences(text)), text) << text;
}

TEST(SplitSentences, EdgeCases) {
    EXPECT_TRUE(splitSentences("").empty());
    const auto plain = splitSentences("  no marks here ");
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0], (Sentence{"  ", "no marks here", "", "", false}));
    EXPECT_EQ(joinSentences(splitSentences("Hello . World")), "Hello. World");
    EXPECT_EQ(joinSentences(splitSentences("Wait?! Really... Yes… ok")), "Wait?! Really... Yes… ok");
    const auto stray = splitSentences("...");
    ASSERT_EQ(stray.size(), 1u);
    EXPECT_EQ(stray[0].text, "...");
    EXPECT_EQ(stray[0].delimiter, "");
    EXPECT_EQ(joinSentences(splitSentences(". Lost stray")), "Lost stray");
    EXPECT_EQ(joinSentences({}), "");
}

TEST(NonEmptyStageOutput, ABlankResultForWordsFallsBackToTheInput) {
    EXPECT_EQ(nonEmptyStageOutput("right right", std::string("  ")), "right right");
    EXPECT_EQ(nonEmptyStageOutput("right right", std::string("right")), "right");
    EXPECT_EQ(nonEmptyStageOutput(" , ", std::string("")), "");
    // Marks alone are no text of words either.
    EXPECT_EQ(nonEmptyStageOutput("okay .", std::string(" . ")), "okay .");
    EXPECT_EQ(nonEmptyStageOutput("honestly !", std::string("!")), "honestly !");
}
