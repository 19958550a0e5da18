#include "polish/Stage1Normalization.h"

#include "polish/Stage0RegionProtection.h"

#include <gtest/gtest.h>

using namespace vantrel;

namespace {
struct Case {
    std::string input;
    std::string expected;
};
}  // namespace

TEST(NormalizeShoutingStyleInput, LowerCasesTextWrittenAllInCapitals) {
    const Case cases[] = {
        {"HELLO WORLD", "hello world"},
        {"CALL NASA NOW", "call nasa now"},
        {"NASA", "nasa"},
        {"USA", "USA"},  // fewer than four letters
        {"OK", "OK"},
        {"Hello WORLD", "Hello WORLD"},  // has lower-case letters
        {"", ""},
        {"ÉTÉ À PARIS", "été à paris"},
        {"E\u0301TE\u0301 DONE", "e\u0301te\u0301 done"},  // decomposed accents count as capitals
        {"ABCDEFGHI中", "ABCDEFGHI中"},                   // 9 of 10 letters upper case: exactly 0.9 is not enough
        {"ABCDEFGHIJKLMNOPQRST中", "abcdefghijklmnopqrst中"},
        {"MEET AT 5PM!!", "meet at 5pm!!"},
    };
    for (const auto& c : cases) EXPECT_EQ(normalizeShoutingStyleInput(c.input), c.expected) << c.input;
}

TEST(NormalizeWhitespaceAndSpokenPunctuation, DictatedPunctuationBecomesMarks) {
    const Case cases[] = {
        {"Hello comma how are you question mark", "Hello , how are you ?"},
        {"first point new paragraph second point", "first point \n\n second point"},
        {"wait em dash really", "wait \u2014 really"},
        {"wait dash really", "wait \u2014 really"},
        {"Great Exclamation Point", "Great !"},
        {"stop shouting exclamation mark", "stop shouting !"},
        {"I agree period", "I agree ."},
        {"that is all full stop", "that is all ."},
        {"dear team colon the plan semicolon the budget", "dear team : the plan ; the budget"},
        {"first idea next paragraph second idea", "first idea \n\n second idea"},
        // The sentence after a dictated period may ask.
        {"we are done period is it ready", "we are done . is it ready"},
        // A particle ends its clause; a question or an exclamation often ends on a demonstrative.
        {"sign in period then check the list", "sign in . then check the list"},
        {"where are you from question mark", "where are you from ?"},
        {"what is that question mark", "what is that ?"},
        {"so what exclamation mark", "so what !"},
        // A word that ends many a sentence names a period only after a determiner.
        {"I am busy period", "I am busy ."},
        {"let's get lunch period", "let's get lunch ."},
        // A preposition that ends the dictation ends its sentence; before more words it does not.
        {"that is what i was thinking of period", "that is what i was thinking of ."},
        {"what are you made of question mark", "what are you made of ?"},
        {"I finished the report period", "I finished the report ."},
        // After a finished clause the mark stands before a preposition that opens the next one.
        {"we finished the report period in the meantime we wait period", "we finished the report . in the meantime we wait ."},
        // "no" the answer after "is", "one" the hour, a time unit in the plural, a noun before the mark.
        {"the answer is no comma but thanks", "the answer is no , but thanks"},
        {"we met at one period", "we met at one ."},
        {"we rested for two weeks period", "we rested for two weeks ."},
        {"a two week period period", "a two week period ."},
        // A clause mark said before a sentence end gives way to it.
        {"yes comma period", "yes ."},
        {"really comma question mark", "really ?"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(normalizeWhitespaceAndSpokenPunctuation(c.input), c.expected) << c.input;
}

TEST(NormalizeWhitespaceAndSpokenPunctuation, WordsThatAreContentStay) {
    // The punctuation words are converted only where they are dictated as punctuation.
    const std::string unchanged[] = {
        "please stop the car",       // the verb, not a full stop
        "a period of time",          // after a determiner, before "of"
        "the trial period ends",     //
        "the lunch period is short",  // a verb it is the subject of
        "our quiet period begins monday",
        "the summer period we close",  // a noun modifier
        "during the busy period we hire",
        "the lunch period ended",
        "dressed in period costume",
        "commas and periodic dashes",
        "we use the Oxford comma",
        "what does the question mark mean",
        "add a dash of salt",
        "I have to dash",
        "we dash to the car",
        "the next paragraph explains it",
        "comma-separated values",
        "a colon of text",
        // "period" heading a noun phrase, or with its clause going on after it.
        "my favourite period in history is the renaissance",
        "we need a warm up period",
        "a cooling off period applies",
        "the lead in period matters",
        "wait for the cool down period",
        "there is a break in period for new shoes",
        "the end of period three",
        "the renaissance period fascinates me",  // the subject of a verb with its object
        "a two week period",
        "there is no comma here",
        "there is one period left",
    };
    for (const auto& text : unchanged) EXPECT_EQ(normalizeWhitespaceAndSpokenPunctuation(text), text);
}

// A long dictation is converted whole: no pattern gives up on its length and leaves the words.
TEST(NormalizeWhitespaceAndSpokenPunctuation, ALongDictationIsConvertedWhole) {
    const std::string units[] = {
        "we shipped the release to the customers this morning period is it ready question mark ",
        "we shipped the new release to the customers this morning period the team is happy with it period ",
    };
    for (const std::string& unit : units) {
        std::string text;
        while (text.size() < 320 * 1024) text += unit;
        const std::string out = normalizeWhitespaceAndSpokenPunctuation(text);
        EXPECT_EQ(out.find("period"), std::string::npos) << unit;
        EXPECT_EQ(out.find("question"), std::string::npos) << unit;
        EXPECT_EQ(spokenSentenceEnds(text).size(), 2 * (text.size() / unit.size())) << unit;
    }
}

TEST(SpokenSentenceEnds, AreTheDictatedWordsTheStageMakesSentenceEnds) {
    using Spans = std::vector<std::pair<std::size_t, std::size_t>>;
    // UTF-8 bytes: "café " is six.
    EXPECT_EQ(spokenSentenceEnds("café period is it open question mark"), (Spans{{6, 12}, {24, 37}}));
    EXPECT_EQ(spokenSentenceEnds("the trial period ends, comma and all"), Spans{});
    // Many ends in a long text, each placed after multi-byte text.
    std::string text;
    Spans expected;
    for (int i = 0; i < 2000; ++i) {
        text += "naïve café ";
        expected.emplace_back(text.size(), text.size() + 6);
        text += "period ";
    }
    EXPECT_EQ(spokenSentenceEnds(text), expected);
}

TEST(NormalizeWhitespaceAndSpokenPunctuation, WhiteSpaceIsTidiedFirst) {
    EXPECT_EQ(normalizeWhitespaceAndSpokenPunctuation("a\tb    c"), "a b c");
    EXPECT_EQ(normalizeWhitespaceAndSpokenPunctuation("a\n\n\n\nb"), "a\n\nb");
    EXPECT_EQ(normalizeWhitespaceAndSpokenPunctuation("  \t padded \t "), "padded");
    EXPECT_EQ(normalizeWhitespaceAndSpokenPunctuation("line\n"), "line\n");  // line breaks are not trimmed
}

TEST(NormalizeWhitespaceAndSpokenPunctuation, ProtectedRegionsAreNotConverted) {
    const std::string input = "open \"the period key\" at https://x.io/comma then period";
    const ProtectionResult r = protectRegions(input);
    const std::string out = normalizeWhitespaceAndSpokenPunctuation(r.text);
    EXPECT_EQ(restoreProtectedRegions(out, r.regions, {}), "open \"the period key\" at https://x.io/comma then .");
}
