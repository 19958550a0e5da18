#include "polish/Stage1Normalization.h"
#include "support/InstalledEnglish.h"

#include "polish/PolishUtilities.h"

#include <gtest/gtest.h>

using namespace vantrel;

namespace {
struct Case {
    std::string input;
    std::string expected;
};

std::string numberedWords(int count, int replaced = -1, const std::string& replacement = "") {
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i > 0) out += ' ';
        out += i == replaced ? replacement : "word" + std::to_string(i);
    }
    return out;
}

// "wordA word(A+1) ... word(B-1)"
std::string wordRange(int from, int to) {
    std::string out;
    for (int i = from; i < to; ++i) out += (i > from ? " word" : "word") + std::to_string(i);
    return out;
}

std::string commas(const std::string& text) {
    Sentence s{" ", text, "?", " ", true};
    const Sentence out = insertSentenceCommas(s);
    EXPECT_EQ(out.leadingWhitespace, " ");
    EXPECT_EQ(out.delimiter, "?");
    EXPECT_EQ(out.trailingWhitespace, " ");
    EXPECT_TRUE(out.isQuestion);
    return out.text;
}
}  // namespace

TEST(InsertSentenceBoundaries, ConnectorsOpenNewSentences) {
    const Case cases[] = {
        // Only the connector's first word is capitalised: it opens the sentence.
        {"I finished the report and then Sarah reviewed it", "I finished the report. And then Sarah reviewed it"},
        {"we finished and then Sarah left", "we finished. And then Sarah left"},
        {"the review finished after that Sarah left early", "the review finished. After that Sarah left early"},
        {"I like it however it is expensive", "I like it. However it is expensive"},
        {"I like it however, it is expensive", "I like it. However, it is expensive"},
        {"we checked the numbers thus we know", "we checked the numbers. Thus we know"},
        {"the build failed as a result we waited", "the build failed. As a result we waited"},
        {"we need three things first, the budget", "we need three things. First, the budget"},
        {"we covered the budget anyway let us move on", "we covered the budget. let us move on"},
        {"we covered the budget anyway, let us move on", "we covered the budget. let us move on"},
        {"we went to the store early in the morning and we bought some milk and the bread was fresh",
         "we went to the store early in the morning and we bought some milk. And the bread was fresh"},
    };
    for (const auto& c : cases) EXPECT_EQ(insertSentenceBoundaries(c.input, vantrel::test_support::installedEnglish()), c.expected) << c.input;
}

TEST(InsertSentenceBoundaries, ConnectorsInsideAClauseStay) {
    const std::string unchanged[] = {
        "we did it and then Sarah reviewed it",          // word before the connector too short
        "I finished the report and then sarah reviewed it",  // no capitalised name follows
        "the meeting went well and then Sarah",          // no word after the name
        "I finished the report and Then Sarah left",     // connector not in lower case
        "It works. However, it fails",
        "do it however you like",
        "we therefore decided to wait",
        "the delay came as a result of the storm",
        "the first, second, and third",
        "she came in first, then left",
        "we are moving on to the next topic",
        "I'll do it anyway",
        numberedWords(25),                               // not more than 25 words
        numberedWords(40) + "?",                         // has a sentence mark
    };
    for (const auto& text : unchanged) EXPECT_EQ(insertSentenceBoundaries(text, vantrel::test_support::installedEnglish()), text);
}

TEST(InsertSentenceBoundaries, LongUnpunctuatedTextIsCutAtTheLikeliestSentenceEndNearItsMiddle) {
    const auto& english = vantrel::test_support::installedEnglish();
    // Not "at the hotel. A little after nine": the model hears the end after "long", where a clause
    // stands on both sides.
    EXPECT_EQ(insertSentenceBoundaries("hi anna my flight lands at eight thirty so i will be at the hotel a little after "
                                       "nine unless the taxi line is long we can meet in the lobby for breakfast and go "
                                       "over the slides together",
                                       english),
              "hi anna my flight lands at eight thirty so i will be at the hotel a little after nine unless the taxi "
              "line is long. we can meet in the lobby for breakfast and go over the slides together");
    // Words no source knows hold no clause it can see: no cut, however long.
    EXPECT_EQ(insertSentenceBoundaries(numberedWords(30), english), numberedWords(30));
    EXPECT_EQ(insertSentenceBoundaries(numberedWords(30, 13, "and"), english), numberedWords(30, 13, "and"));
}

// A cut never parts words from what they lead into: a correction cue the text keeps, a joiner, or a
// clause a subordinator opened that has no verb yet. The case above is the twin: "unless the taxi line is
// long" has its verb, and the cut after it stays.
TEST(InsertSentenceBoundaries, NoCutRightAfterACueOrInsideAClauseStillWaitingForItsVerb) {
    const auto& english = vantrel::test_support::installedEnglish();
    const Case cases[] = {
        {"we should clear out the spare room before the weekend i mean clear it out properly with the old boxes "
         "taken to the tip because the carpet fitter needs the whole floor on monday",
         "i mean clear"},
        {"please move the team lunch to the small hall actually move it out to the garden if the weather holds "
         "since the small hall gets far too warm by noon in july",
         "actually move"},
        {"we ordered extra chairs for the quiz night because last year we ran short by ten and half the guests had "
         "to stand at the back of the hall all evening long",
         "last year we"},
        {"the shop will close early on friday unless next week the stock count moves to thursday and then we can "
         "open as normal for the whole of the weekend again",
         "next week the"},
        // A joiner leads into the clause after it: a cut right after "and then" leaves it dangling.
        {"we finished the first coat of paint on the fence this morning and then we cleaned the brushes and put "
         "everything back in the shed before the rain came",
         "and then we"},
        {"can you print the seating plan sorry print it on the big paper so the guests can read it from the door "
         "and then stick it on the easel in the hall",
         "then stick"},
    };
    for (const auto& c : cases) {
        const std::string out = insertSentenceBoundaries(c.input, english);
        // Only where the words stand as said is nothing cut between them.
        EXPECT_NE(out.find(c.expected), std::string::npos) << out;
    }
}

// A split never leaves two marks: the pause a clause ends with becomes the full stop, and a clause
// that ends a sentence already is not split again.
TEST(InsertSentenceBoundaries, ASplitAfterAPauseLeavesOneMark) {
    const Case cases[] = {
        {"we went to the store early in the morning, and we bought some milk",
         "we went to the store early in the morning. And we bought some milk"},
        {"we went to the store early in the morning , and we bought some milk",
         "we went to the store early in the morning. And we bought some milk"},
        {"we went to the store early in the morning; and we bought some milk",
         "we went to the store early in the morning. And we bought some milk"},
        {"we went to the store early in the morning - and we bought some milk",
         "we went to the store early in the morning. And we bought some milk"},
        {"we went to the store early in the morning. and we bought some milk",
         "we went to the store early in the morning. and we bought some milk"},
        {"did we go to the store early in the morning? and we bought some milk",
         "did we go to the store early in the morning? and we bought some milk"},
    };
    for (const auto& c : cases) EXPECT_EQ(insertSentenceBoundaries(c.input, vantrel::test_support::installedEnglish()), c.expected) << c.input;
}

TEST(InsertSentenceCommas, CommasInsideOneSentence) {
    const Case cases[] = {
        {"I wanted to go but he said no", "I wanted to go, but he said no"},
        {"I said no but he said yes", "I said no, but he said yes"},
        {"I was tired so I went home", "I was tired, so I went home"},
        {"I wanted to go but it was raining", "I wanted to go, but it was raining"},
        {"I stayed home for I was sick", "I stayed home, for I was sick"},
        {"Sarah the manager will call", "Sarah, the manager, will call"},
        {"apples, pears and plums", "apples, pears, and plums"},
        {"Yes We can", "Yes, We can"},
        {"It is nice isn't it", "It is nice, isn't it"},
        {"It's great don't you think", "It's great, don't you think"},
        {"We meet at noon right", "We meet at noon, right"},
    };
    for (const auto& c : cases) EXPECT_EQ(commas(c.input), c.expected) << c.input;
}

TEST(InsertSentenceCommas, OrdinaryClausesStay) {
    const std::string unchanged[] = {
        "I went home, and he stayed",
        "we go but he stays",
        "I said a but he left",
        "yes we can",
        "That is right",
        "you're right",
        "Then turn right",
        "you did it right",
        "I looked for it",
        "I asked for help",
        "we paid for this",
        "I bought milk and the bread",
        "Today the team will meet",
        "in Paris the weather is nice",
        "After lunch, Bob and Sue left",
        "Why don't you",
        "Well that isn't it",
        "",
    };
    for (const auto& text : unchanged) EXPECT_EQ(commas(text), text);
}

TEST(InsertSentenceCommas, LineBreaksAreKept) {
    // "." does not cross a line break: the clause before the conjunction must be on its line.
    EXPECT_EQ(commas("one two three\nx but he left"), "one two three\nx but he left");
    // A break before the conjunction already separates the clauses; the others get commas.
    EXPECT_EQ(commas("we were tired\nbut we left and they stayed but he slept"),
              "we were tired\nbut we left, and they stayed, but he slept");
    EXPECT_EQ(commas("Yes\nWe can"), "Yes\nWe can");
    EXPECT_EQ(commas("apples,\npears and plums"), "apples,\npears and plums");
}

TEST(InsertSentenceBoundaries, LineBreaksAreKept) {
    EXPECT_EQ(insertSentenceBoundaries("the report is finished\n\nhowever it is late", vantrel::test_support::installedEnglish()),
              "the report is finished\n\nhowever it is late");
    EXPECT_EQ(insertSentenceBoundaries("I finished the report\nand then Sarah reviewed it", vantrel::test_support::installedEnglish()),
              "I finished the report\nand then Sarah reviewed it");
}
