#include "dictation/VoiceCommand.h"
#include "support/InstalledEnglish.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vantrel;
using Kind = VoiceCommand::Kind;

TEST(VoiceCommand, PhraseTableIsSortedLongestFirstKeepingTableOrderForTies) {
    const auto& table = VoiceCommand::phraseTable();
    ASSERT_EQ(table.size(), 33u);
    EXPECT_EQ(table[7].phrase, "number one");
    EXPECT_EQ(table[26].phrase, "number twenty");
    const auto sorted = VoiceCommand::sortPhrasesLongestFirst(table);
    std::vector<std::string> head, tail;
    for (std::size_t i = 0; i < 3; ++i) head.push_back(sorted[i].phrase);
    for (std::size_t i = sorted.size() - 4; i < sorted.size(); ++i) tail.push_back(sorted[i].phrase);
    EXPECT_EQ(head, (std::vector<std::string>{"scratch the last sentence", "new line of thought", "number seventeen"}));
    EXPECT_EQ(tail, (std::vector<std::string>{"new line", "all caps", "newline", "bullet"}));
}

TEST(VoiceCommand, DescriptionNumberWordsAndEquality) {
    EXPECT_EQ(VoiceCommand(Kind::numberedItem, 3).description(), "numberedItem(3)");
    EXPECT_EQ(VoiceCommand(Kind::newLine).description(), "newLine");
    EXPECT_EQ(VoiceCommand::numberWord(13), "thirteen");
    EXPECT_EQ(VoiceCommand::numberWord(21), "21");
    EXPECT_EQ(VoiceCommand(Kind::numberedItem, 3), VoiceCommand(Kind::numberedItem, 3));
    EXPECT_NE(VoiceCommand(Kind::numberedItem, 3), VoiceCommand(Kind::numberedItem, 4));
}

struct CommandCase {
    const char* transcript;
    const char* expected;
    std::vector<VoiceCommand> commands;
    std::vector<std::string> phrases;
};

class AppliedCommands : public testing::TestWithParam<CommandCase> {};

TEST_P(AppliedCommands, EditTheTranscript) {
    const auto& c = GetParam();
    const auto result = VoiceCommand::applyCommands(c.transcript, {}, vantrel::test_support::installedEnglish());
    EXPECT_EQ(result.text, c.expected);
    EXPECT_EQ(result.commands, c.commands);
    EXPECT_EQ(result.phrases, c.phrases);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AppliedCommands,
    testing::Values(
        CommandCase{"Dear team New Line thanks", "Dear team \n thanks", {VoiceCommand(Kind::newLine)}, {"New Line"}},
        CommandCase{
            "ideas new line of thought next", "ideas \n next", {VoiceCommand(Kind::newLine)}, {"new line of thought"}},
        CommandCase{"items number three apples number four pears",
                    "items \n3.  apples \n4.  pears",
                    {VoiceCommand(Kind::numberedItem, 3), VoiceCommand(Kind::numberedItem, 4)},
                    {"number three", "number four"}},
        CommandCase{"milk bullet point eggs bullet point bread",
                    "milk \n-  eggs \n-  bread",
                    {VoiceCommand(Kind::bulletItem), VoiceCommand(Kind::bulletItem)},
                    {"bullet point", "bullet point"}},
        CommandCase{
            "intro new paragraph body", "intro \n\n body", {VoiceCommand(Kind::newParagraph)}, {"new paragraph"}},
        CommandCase{"Hello there. I like cats scratch that I like dogs.",
                    "Hello there. I like dogs.",
                    {VoiceCommand(Kind::scratchThat)},
                    {"scratch that"}},
        // A terminator spoken with the phrase goes with it, so no doubled period is left.
        CommandCase{"Hello there. I like cats scratch that. I like dogs.",
                    "Hello there. I like dogs.",
                    {VoiceCommand(Kind::scratchThat)},
                    {"scratch that"}},
        // At the start of a sentence a take-back takes the sentence before it, with its end.
        CommandCase{"First. Second. scratch the last sentence",
                    "First.",
                    {VoiceCommand(Kind::scratchThat)},
                    {"scratch the last sentence"}},
        CommandCase{"Book the hall for Monday. Scratch that. Book it for Tuesday.",
                    " Book it for Tuesday.",
                    {VoiceCommand(Kind::scratchThat)},
                    {"Scratch that"}},
        // A mark said with the phrase goes with it.
        CommandCase{"Hello there. I like cats scratch that, I like dogs.",
                    "Hello there. I like dogs.",
                    {VoiceCommand(Kind::scratchThat)},
                    {"scratch that"}},
        // Whatever word the restatement begins with.
        CommandCase{"order twelve boxes scratch that order twenty boxes",
                    " order twenty boxes",
                    {VoiceCommand(Kind::scratchThat)},
                    {"scratch that"}},
        CommandCase{"tell mark the launch moved scratch that tell everyone",
                    " tell everyone",
                    {VoiceCommand(Kind::scratchThat)},
                    {"scratch that"}},
        CommandCase{"thank you scratch that thanks a lot",
                    " thanks a lot",
                    {VoiceCommand(Kind::scratchThat)},
                    {"scratch that"}},
        // With nothing before it, the phrase alone is a command with nothing to take back.
        CommandCase{"scratch that", "", {VoiceCommand(Kind::scratchThat)}, {"scratch that"}},
        // Case commands change the next sentence and take their own phrase out.
        CommandCase{"all caps make this loud. next part",
                    "MAKE THIS LOUD. next part",
                    {VoiceCommand(Kind::allCaps)},
                    {"all caps"}},
        CommandCase{"lowercase STOP SHOUTING", "stop shouting", {VoiceCommand(Kind::lowercase)}, {"lowercase"}},
        CommandCase{"all caps. hello there", "HELLO THERE", {VoiceCommand(Kind::allCaps)}, {"all caps"}},
        CommandCase{"say all caps hello", "say HELLO", {VoiceCommand(Kind::allCaps)}, {"all caps"}},
        CommandCase{"numbered seven and a bulletin", "numbered seven and a bulletin", {}, {}},
        CommandCase{"", "", {}, {}},
        // Scratch that never reaches across a paragraph break...
        CommandCase{"intro new paragraph body text scratch that I want more",
                    "intro \n\n I want more",
                    {VoiceCommand(Kind::newParagraph), VoiceCommand(Kind::scratchThat)},
                    {"new paragraph", "scratch that"}},
        // ...and in unpunctuated text (the recognizer gives no punctuation) it reaches back to where
        // a clause begins: a list's comma or a conjunction before a noun begins none, so nothing
        // of the clause is left as a fragment...
        CommandCase{"i need milk and eggs scratch that i need bread",
                    " i need bread",
                    {VoiceCommand(Kind::scratchThat)},
                    {"scratch that"}},
        CommandCase{"bring the cake, the drinks scratch that I will",
                    " I will",
                    {VoiceCommand(Kind::scratchThat)},
                    {"scratch that"}},
        CommandCase{"i want the blue bike this weekend scratch that i want the red one",
                    " i want the red one",
                    {VoiceCommand(Kind::scratchThat)},
                    {"scratch that"}},
        CommandCase{"we went over the budget for the whole next quarter with the finance team scratch that we met",
                    " we met",
                    {VoiceCommand(Kind::scratchThat)},
                    {"scratch that"}},
        // ...while a clause after a finished one does: the one the words after the phrase say
        // again, or the last one; what stays before an instruction is ended as a sentence.
        CommandCase{"the slides are done send them at noon scratch that send them tonight",
                    "the slides are done. send them tonight",
                    {VoiceCommand(Kind::scratchThat)},
                    {"scratch that"}},
        CommandCase{"we fixed the heater, it works again scratch that",
                    "we fixed the heater",
                    {VoiceCommand(Kind::scratchThat)},
                    {"scratch that"}},
        CommandCase{"we fixed the heater, it works again scratch that, it is cold again",
                    "we fixed the heater,  it is cold again",
                    {VoiceCommand(Kind::scratchThat)},
                    {"scratch that"}},
        // The words after the phrase restate: a new clause, a verb with its own object, the
        // sentence's own words said again. The word before it ("on", "her", "for") decides nothing.
        CommandCase{"leave the porch light on scratch that leave it off",
                    "leave the porch light off",
                    {VoiceCommand(Kind::scratchThat)},
                    {"scratch that"}},
        CommandCase{"ask her scratch that ask him", " ask him", {VoiceCommand(Kind::scratchThat)}, {"scratch that"}},
        CommandCase{"what is this for scratch that what is it",
                    " what is it",
                    {VoiceCommand(Kind::scratchThat)},
                    {"scratch that"}},
        CommandCase{"we need to order more paper for the printer scratch that order toner",
                    "we need to  order toner",
                    {VoiceCommand(Kind::scratchThat)},
                    {"scratch that"}},
        // Said last, it takes back the sentence.
        CommandCase{"we can go there tomorrow scratch that", "", {VoiceCommand(Kind::scratchThat)}, {"scratch that"}}));

// A command said right after a take-back applies, a mark said with it goes with it, and breaks
// that meet (around it, or said twice) make one.
INSTANTIATE_TEST_SUITE_P(
    RightAfterATakeBack, AppliedCommands,
    testing::Values(
        CommandCase{"first line scratch that new line second line",
                    " \n second line",
                    {VoiceCommand(Kind::scratchThat), VoiceCommand(Kind::newLine)},
                    {"scratch that", "new line"}},
        CommandCase{"apples comma scratch that comma pears", " pears", {VoiceCommand(Kind::scratchThat)}, {"scratch that"}},
        CommandCase{"intro new paragraph draft scratch that new paragraph final",
                    "intro \n\n final",
                    {VoiceCommand(Kind::newParagraph), VoiceCommand(Kind::scratchThat), VoiceCommand(Kind::newParagraph)},
                    {"new paragraph", "scratch that", "new paragraph"}},
        CommandCase{"milk bullet point eggs scratch that bullet point bread",
                    "milk \n-  bread",
                    {VoiceCommand(Kind::bulletItem), VoiceCommand(Kind::scratchThat), VoiceCommand(Kind::bulletItem)},
                    {"bullet point", "scratch that", "bullet point"}},
        CommandCase{"dear sam new line new line thanks",
                    "dear sam \n\n thanks",
                    {VoiceCommand(Kind::newLine), VoiceCommand(Kind::newLine)},
                    {"new line", "new line"}}));

// Phrases spoken inside ordinary sentences stay speech.
class OrdinarySpeech : public testing::TestWithParam<const char*> {};

TEST_P(OrdinarySpeech, IsLeftAsSpoken) {
    const auto result = VoiceCommand::applyCommands(GetParam(), {}, vantrel::test_support::installedEnglish());
    EXPECT_EQ(result.text, GetParam());
    EXPECT_TRUE(result.commands.empty());
}

INSTANTIATE_TEST_SUITE_P(MustNotFire, OrdinarySpeech,
                         testing::Values("please delete that file", "we have to bite the bullet",
                                         "this is my number one priority", "they launched a new line of products",
                                         "can you delete that draft before lunch", "the text was in all caps",
                                         "write it in lowercase", "that is the new paragraph style",
                                         "he was number one in his class", "I will scratch that itch tomorrow",
                                         "a couple of bullet points", "we could try to scratch that record later",
                                         "could you scratch that record", "I scratch that off my list every week",
                                         "if you delete that it is gone", "let's scratch that plan",
                                         "delete that file now", "make sure you scratch that from the list",
                                         // Nothing before it to take back: the phrase is words of what follows.
                                         "scratch that idea we should wait",
                                         // Its own object, particle or time after it.
                                         "the horses scratch that fence every morning",
                                         "the kittens scratch that chair", "just scratch that line out",
                                         "the cats scratch that every day",
                                         // A verb of the sentence by the word before, and the words
                                         // after do not show it its own object: neither side tells.
                                         "if you delete that it is gone",
                                         "I think we should scratch that we should wait"));

// A clause that still waits for its verb takes the phrase as that verb, also where nothing
// follows it: after "to", a modal, a form of "do", "not", "never", "please", or such a word with
// its subject ("can you", "did the dog").
INSTANTIATE_TEST_SUITE_P(ClauseAwaitingItsVerb, OrdinarySpeech,
                         testing::Values("please do not delete that", "can you delete that", "why did you delete that",
                                         "she wants to delete that", "the cat will scratch that",
                                         "i told him to scratch that", "how do i delete that",
                                         "make sure nobody can delete that", "the puppy keeps trying to scratch that",
                                         "the editor wants to scratch the last sentence", "did the dog scratch that",
                                         "you should never delete that", "don't delete that",
                                         "could you please delete that", "we must not delete that.",
                                         "would they scratch that? yes", "please do not delete that\nthanks",
                                         // Said last after a person, the phrase is that person's verb.
                                         "i always delete that", "make sure you delete that",
                                         "you could just delete that", "i would probably delete that",
                                         "please don't ever scratch that", "does it delete that", "can it delete that",
                                         "she'll delete that", "you'd better delete that", "help me delete that",
                                         "what happens if i delete that", "the button lets you delete that",
                                         "might as well delete that", "we will do it scratch that",
                                         "let the kids scratch that", "what happens when the cat scratch that",
                                         "i never delete that period"));

// With nothing before it, words that go on with the phrase make it a verb of the sentence.
INSTANTIATE_TEST_SUITE_P(Continued, OrdinarySpeech,
                         testing::Values("scratch that and sand it down", "scratch that and start over",
                                         "delete that and the other one", "scratch that for me",
                                         "scratch that but keep the rest", "delete that then restart"));

// The same endings after a finished clause are take-backs.
INSTANTIATE_TEST_SUITE_P(
    AfterAFinishedClause, AppliedCommands,
    testing::Values(
        CommandCase{"send it monday scratch that", "", {VoiceCommand(Kind::scratchThat)}, {"scratch that"}},
        // After a person the words said anew decide: a restatement takes back.
        CommandCase{"we will do it scratch that we will do it tomorrow", " we will do it tomorrow",
                    {VoiceCommand(Kind::scratchThat)}, {"scratch that"}},
        CommandCase{"i will call you scratch that i will text you", " i will text you",
                    {VoiceCommand(Kind::scratchThat)}, {"scratch that"}},
        CommandCase{"i love it scratch that i like it", " i like it", {VoiceCommand(Kind::scratchThat)},
                    {"scratch that"}},
        CommandCase{"i can swim scratch that", "", {VoiceCommand(Kind::scratchThat)}, {"scratch that"}},
        // Opening a sentence of its own, it takes back the one before, whatever that ends on.
        CommandCase{"i like it. scratch that", "", {VoiceCommand(Kind::scratchThat)}, {"scratch that"}},
        CommandCase{"the report is done. we can go home scratch that.",
                    "the report is done.",
                    {VoiceCommand(Kind::scratchThat)},
                    {"scratch that"}}));

// With nothing of the dictation before it, a take-back followed by a new start goes, and what
// follows stays; followed by its own object it is words (see MustNotFire).
INSTANTIATE_TEST_SUITE_P(
    NothingBeforeIt, AppliedCommands,
    testing::Values(
        CommandCase{"scratch that let us begin again", " let us begin again", {VoiceCommand(Kind::scratchThat)},
                    {"scratch that"}},
        CommandCase{"scratch that, send it Monday", " send it Monday", {VoiceCommand(Kind::scratchThat)},
                    {"scratch that"}},
        CommandCase{"scratch that new line hello",
                    " \n hello",
                    {VoiceCommand(Kind::scratchThat), VoiceCommand(Kind::newLine)},
                    {"scratch that", "new line"}},
        CommandCase{"buy some milk scratch that scratch that buy some bread",
                    "  buy some bread",
                    {VoiceCommand(Kind::scratchThat), VoiceCommand(Kind::scratchThat)},
                    {"scratch that", "scratch that"}},
        // Said again at once, whatever follows: the words after it tell nothing then.
        CommandCase{"buy milk scratch that, scratch that buy bread",
                    "  buy bread",
                    {VoiceCommand(Kind::scratchThat), VoiceCommand(Kind::scratchThat)},
                    {"scratch that", "scratch that"}},
        // After a spoken dash the clause broke off: the phrase takes it back.
        CommandCase{"wait dash scratch that go ahead", " go ahead", {VoiceCommand(Kind::scratchThat)},
                    {"scratch that"}}));

// A list item said anew after a take-back replaces the item, the marker stays.
INSTANTIATE_TEST_SUITE_P(
    ListItemsSaidAnew, AppliedCommands,
    testing::Values(CommandCase{"bullet point eggs bullet point milk scratch that butter",
                                "\n-  eggs \n-  butter",
                                {VoiceCommand(Kind::bulletItem), VoiceCommand(Kind::bulletItem),
                                 VoiceCommand(Kind::scratchThat)},
                                {"bullet point", "bullet point", "scratch that"}},
                    CommandCase{"number one apples number two pears scratch that plums",
                                "\n1.  apples \n2.  plums",
                                {VoiceCommand(Kind::numberedItem, 1), VoiceCommand(Kind::numberedItem, 2),
                                 VoiceCommand(Kind::scratchThat)},
                                {"number one", "number two", "scratch that"}},
                    CommandCase{"bullet point eggs bullet point oat milk scratch that whole milk",
                                "\n-  eggs \n-  whole milk",
                                {VoiceCommand(Kind::bulletItem), VoiceCommand(Kind::bulletItem),
                                 VoiceCommand(Kind::scratchThat)},
                                {"bullet point", "bullet point", "scratch that"}}));

// "Scratch that" after a spoken line or list command takes back only what followed it.
INSTANTIATE_TEST_SUITE_P(
    ScratchStopsAtLineAndListCommands, AppliedCommands,
    testing::Values(
        CommandCase{"buy milk new line call mom scratch that",
                    "buy milk \n",
                    {VoiceCommand(Kind::newLine), VoiceCommand(Kind::scratchThat)},
                    {"new line", "scratch that"}},
        CommandCase{"buy milk new line call mom scratch that then call dad",
                    "buy milk \n then call dad",
                    {VoiceCommand(Kind::newLine), VoiceCommand(Kind::scratchThat)},
                    {"new line", "scratch that"}},
        CommandCase{"intro new paragraph call mom scratch that",
                    "intro \n\n",
                    {VoiceCommand(Kind::newParagraph), VoiceCommand(Kind::scratchThat)},
                    {"new paragraph", "scratch that"}},
        CommandCase{"groceries bullet milk bullet call mom scratch that",
                    "groceries \n-  milk \n- ",
                    {VoiceCommand(Kind::bulletItem), VoiceCommand(Kind::bulletItem), VoiceCommand(Kind::scratchThat)},
                    {"bullet", "bullet", "scratch that"}},
        CommandCase{"plan number one call mom scratch that then email dad",
                    "plan \n1.  then email dad",
                    {VoiceCommand(Kind::numberedItem, 1), VoiceCommand(Kind::scratchThat)},
                    {"number one", "scratch that"}},
        // Punctuated text: the sentence after the marker goes, the marker and the line above stay.
        CommandCase{"Buy milk. number two Call mom scratch that",
                    "Buy milk. \n2. ",
                    {VoiceCommand(Kind::numberedItem, 2), VoiceCommand(Kind::scratchThat)},
                    {"number two", "scratch that"}},
        // Right after the command the phrase opens a sentence: it takes back the one before, with
        // the break or the list marker.
        CommandCase{"buy milk new line scratch that",
                    "",
                    {VoiceCommand(Kind::newLine), VoiceCommand(Kind::scratchThat)},
                    {"new line", "scratch that"}},
        CommandCase{"send the deck to anna new paragraph scratch that send it to bob",
                    " send it to bob",
                    {VoiceCommand(Kind::newParagraph), VoiceCommand(Kind::scratchThat)},
                    {"new paragraph", "scratch that"}},
        CommandCase{"groceries bullet milk bullet scratch that eggs",
                    "groceries \n-  eggs",
                    {VoiceCommand(Kind::bulletItem), VoiceCommand(Kind::bulletItem), VoiceCommand(Kind::scratchThat)},
                    {"bullet", "bullet", "scratch that"}}));

TEST(VoiceCommand, TakeBacksApplyInTheOrderSpoken) {
    // Each take-back works on what the ones before it left: the second takes back "I mean two",
    // the first having taken "one".
    auto result = VoiceCommand::applyCommands("one scratch that I mean two scratch that I mean three", {}, vantrel::test_support::installedEnglish());
    EXPECT_EQ(result.text, " I mean three");
    EXPECT_EQ(result.commands, (std::vector{VoiceCommand(Kind::scratchThat), VoiceCommand(Kind::scratchThat)}));
    result = VoiceCommand::applyCommands("Red. Blue. Scratch that. Green. Scratch that. Yellow.", {}, vantrel::test_support::installedEnglish());
    EXPECT_EQ(result.text, "Red. Yellow.");
}

// The polish writes "period" as a full stop after the commands ran; a take-back ends its reach
// where the speaker ended a sentence, as at a typed one. This finder stands for the polish's:
// every "period" is dictated.
std::vector<std::pair<std::size_t, std::size_t>> dictatedPeriods(std::string_view text) {
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (auto at = text.find("period"); at != std::string_view::npos; at = text.find("period", at + 1))
        spans.emplace_back(at, at + 6);
    return spans;
}

TEST(VoiceCommand, ADictatedSentenceEndBoundsTheTakeBack) {
    struct Case {
        const char* said;
        const char* edited;
    };
    for (const Case& c : {
             Case{"book the hall for monday period scratch that book it for tuesday", " book it for tuesday"},
             Case{"first point done period second point pending period scratch the last sentence",
                  "first point done period"},
             // The sentence being spoken goes, whole: the speaker ends sentences, so they are known.
             Case{"done period we went over the budget for the next quarter with the team scratch that we met period",
                  "done period we met period"},
             Case{"red period blue period scratch that green period scratch that yellow period",
                  "red period yellow period"},
         }) {
        const auto result = VoiceCommand::applyCommands(c.said, &dictatedPeriods, vantrel::test_support::installedEnglish());
        EXPECT_EQ(result.text, c.edited) << c.said;
        EXPECT_FALSE(result.commands.empty()) << c.said;
    }
}

TEST(VoiceCommand, LineBreakCleanupDoesNotShiftPendingMatches) {
    // Runs of spaces survive normalisation as pairs; collapsing them while earlier matches of the
    // same phrase are pending would move those matches.
    const auto result = VoiceCommand::applyCommands("x  new line y  new line z", {}, vantrel::test_support::installedEnglish());
    EXPECT_EQ(result.text, "x \n y \n z");
    EXPECT_EQ(result.commands.size(), 2u);
}

TEST(VoiceCommand, MultibyteTextBeforeAPhraseKeepsPositions) {
    const auto result = VoiceCommand::applyCommands("Grüße an das Team new line café", {}, vantrel::test_support::installedEnglish());
    EXPECT_EQ(result.text, "Grüße an das Team \n café");
}

TEST(VoiceCommand, ALongRunOfTakeBacksKeepsWhatWasSaidLast) {
    std::string said;
    for (int i = 0; i < 2000; ++i) said += "we need more paper scratch that ";
    const auto result = VoiceCommand::applyCommands(said + "we need toner", {}, vantrel::test_support::installedEnglish());
    EXPECT_EQ(result.text, " we need toner");
    EXPECT_EQ(result.commands.size(), 2000u);
}
