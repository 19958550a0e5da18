/*
 * Pins down the step that decides whether a sentence is a question, and the step that raises its
 * first letter, a lone "i" and the names of days and months. Both take a Sentence and hand one
 * back, and the checks read what comes back. The question rows are plain data that four suites
 * feed into one parameterised test, so a new phrase needs only a new row. Capitals are checked by
 * loops over pairs of input and expected text. Many rows come as near twins, a question beside a
 * statement with a similar opening, so loosening a rule for one can fail the other.
 */
#include "polish/SentenceFinishing.h"

#include <gtest/gtest.h>

using namespace vantrel;

namespace {

// In each row the expected delimiter is "?" exactly when question is true; otherwise it equals the
// delimiter passed in. A new row has to keep the two in step.
struct QuestionCase {
    const char* text;
    // May be empty, for speech that ended without a mark: "what's the plan" with "" still gains
    // "?".
    const char* delimiter;
    const char* expectedDelimiter;
    bool question;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// QuestionCase. A failed row is then shown by its text instead of as the raw bytes of the struct.
void PrintTo(const QuestionCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

// Holds no state of its own; it only ties the rows to the test body, which runs once for each row
// of each suite.
class QuestionCases : public ::testing::TestWithParam<QuestionCase> {};

TEST_P(QuestionCases, RecognisesQuestionsByTheirForm) {
    const auto& c = GetParam();
    // The flag goes in as false, so a true result can only come from detectQuestion. The single
    // trailing space is there to show that the field passes through untouched.
    const Sentence out = detectQuestion(Sentence{"", c.text, c.delimiter, " ", false});
    EXPECT_EQ(out.delimiter, c.expectedDelimiter);
    EXPECT_EQ(out.isQuestion, c.question);
    // The new mark belongs in the delimiter alone. If it were also appended to the text, joining
    // the two would write it twice.
    EXPECT_EQ(out.text, c.text);
    EXPECT_EQ(out.trailingWhitespace, " ");
}

// The first macro argument becomes a prefix of the test names and must be unique for this fixture.
// These rows show that a question replaces whatever mark was there: "Is it ready" loses its
// ellipsis and "where is it" its exclamation mark. A closing "right" counts as a question in "You
// finished it, right" but not in "That's right" or "He is right".
INSTANTIATE_TEST_SUITE_P(Documented, QuestionCases, ::testing::Values(
    QuestionCase{"can we meet tomorrow", ".", "?", true},
    QuestionCase{"I don't know what happened", ".", ".", false},
    QuestionCase{"how are you doing today", ".", ".", false},
    QuestionCase{"You finished it, right", ".", "?", true},
    QuestionCase{"That's right", ".", ".", false},
    QuestionCase{"He is right", ".", ".", false},
    QuestionCase{"The report is done, isn't it", ".", "?", true},
    QuestionCase{"Is it ready", "\u2026", "?", true},
    QuestionCase{"where is it", "!", "?", true}));

// Statements that merely begin like a question stay statements.
INSTANTIATE_TEST_SUITE_P(StatementsKept, QuestionCases, ::testing::Values(
    QuestionCase{"Amazing work", ".", ".", false},
    QuestionCase{"Island life is great", ".", ".", false},
    QuestionCase{"Cancel the meeting", ".", ".", false},
    QuestionCase{"However we shipped it", ".", ".", false},
    QuestionCase{"Whatever you want", ".", ".", false},
    QuestionCase{"When I got home I slept", ".", ".", false},
    QuestionCase{"What I mean is simple", ".", ".", false},
    QuestionCase{"What a day", "!", "!", false},
    QuestionCase{"Don't forget the milk", ".", ".", false},
    QuestionCase{"Can't wait to see you", ".", ".", false},
    QuestionCase{"Have a nice day", ".", ".", false},
    QuestionCase{"Do the dishes", ".", ".", false},
    QuestionCase{"Will do", ".", ".", false},
    QuestionCase{"Should be fine", ".", ".", false},
    QuestionCase{"Turn right", ".", ".", false},
    QuestionCase{"Everything is alright", ".", ".", false},
    QuestionCase{"I can tell you how it works", ".", ".", false},
    // Commands with an auxiliary that also opens questions.
    QuestionCase{"Do it now", ".", ".", false},
    QuestionCase{"Have it ready by Monday", ".", ".", false},
    QuestionCase{"Do your homework", ".", ".", false},
    QuestionCase{"Have everyone sign the form", ".", ".", false},
    QuestionCase{"What the team did there was wrong", ".", ".", false},
    QuestionCase{"What kind of car I drive is my business", ".", ".", false},
    QuestionCase{"Do 2 things first", ".", ".", false},
    QuestionCase{"Have 3 copies ready", ".", ".", false}));

// A greeting, and the name of the one spoken to, before the question proper; each beside a
// statement that opens the same way.
INSTANTIATE_TEST_SUITE_P(AfterAGreeting, QuestionCases, ::testing::Values(
    QuestionCase{"hey jo are you free for dinner on friday", "", "?", true},
    QuestionCase{"Hi anna, can you send me the report", ".", "?", true},
    QuestionCase{"hey team did you see the email", ".", "?", true},
    QuestionCase{"hello is anyone there", ".", "?", true},
    QuestionCase{"hey can we move the call", ".", "?", true},
    QuestionCase{"hey jo how are you", ".", ".", false},
    QuestionCase{"hey jo the car is ready", ".", ".", false},
    QuestionCase{"hey sam did it again", ".", ".", false},
    QuestionCase{"hey there is a problem with the build", ".", ".", false},
    QuestionCase{"hi jo", ".", ".", false},
    QuestionCase{"hey", ".", ".", false}));

INSTANTIATE_TEST_SUITE_P(QuestionsFound, QuestionCases, ::testing::Values(
    QuestionCase{"What do you think", ".", "?", true},
    QuestionCase{"what's the plan", "", "?", true},
    QuestionCase{"Who wants coffee", ".", "?", true},
    QuestionCase{"What time is it", ".", "?", true},
    QuestionCase{"How much does it cost", ".", "?", true},
    QuestionCase{"Why not", ".", "?", true},
    QuestionCase{"Don't you think so", ".", "?", true},
    QuestionCase{"Isn't it nice", ".", "?", true},
    QuestionCase{"Have you seen it", ".", "?", true},
    QuestionCase{"Is the build green", ".", "?", true},
    QuestionCase{"Did John call", ".", "?", true},
    QuestionCase{"Am I late", ".", "?", true},
    QuestionCase{"Could you send it", ".", "?", true},
    QuestionCase{"Do you know what time it is", ".", "?", true},
    QuestionCase{"can you let me know what you think", ".", "?", true},
    // A question phrase before the auxiliary, or an auxiliary dropped in speech.
    QuestionCase{"What kind of car do you drive", ".", "?", true},
    QuestionCase{"Which one of them did she pick", ".", "?", true},
    QuestionCase{"Where you going", ".", "?", true},
    QuestionCase{"what we doing tonight", "", "?", true},
    QuestionCase{"Do you have it", ".", "?", true},
    // A number, a day or a month is what the auxiliary asks about.
    QuestionCase{"Is 3:30 ok", ".", "?", true},
    QuestionCase{"is three thirty ok", "", "?", true},
    QuestionCase{"are 20 people enough", "", "?", true},
    QuestionCase{"Would 2,010 be better", ".", "?", true},
    QuestionCase{"is friday okay", "", "?", true},
    QuestionCase{"will monday work", "", "?", true},
    QuestionCase{"is may fifth a holiday", "", "?", true},
    QuestionCase{"is march 3 free", "", "?", true}));

TEST(DetectQuestion, AQuestionMarkInTheTextMovesToTheDelimiter) {
    // The two spaces inside the text are dropped, not moved into the leading whitespace, which
    // keeps its own single space. The delimiter starts empty, so the "?" can only have come from
    // the text.
    const Sentence out = detectQuestion(Sentence{" ", "  is it ready?", "", "", false});
    EXPECT_EQ(out.text, "is it ready");
    EXPECT_EQ(out.delimiter, "?");
    EXPECT_TRUE(out.isQuestion);
    EXPECT_EQ(out.leadingWhitespace, " ");
}

TEST(CapitalizeSentence, FirstLetterAndThePronounI) {
    // Only a standalone "i" is raised: in "iris and i left" the first word gets its capital from
    // opening the sentence. The accented row needs case mapping beyond ASCII, and its later
    // accented letter stays small. A sentence that opens with a digit has no letter to raise, so
    // "is" in "42 is the answer" stays small, and empty text comes back empty.
    const std::pair<const char*, const char*> cases[] = {
        {"i think i'm late", "I think I'm late"},
        {"how are you doing today", "How are you doing today"},
        {"\u00f1and\u00fa runs", "\u00d1and\u00fa runs"},
        {"iris and i left", "Iris and I left"},
        {"42 is the answer", "42 is the answer"},
        {"", ""},
    };
    for (const auto& [in, expected] : cases) {
        Sentence s{"", in, ".", "", false};
        // EXPECT_EQ lets the loop go on after a failure, and the streamed input tells which row
        // failed.
        EXPECT_EQ(capitalizeSentence(s).text, expected) << in;
    }
}

// Days and months are names; "may" and "march" are the month only where the words around say so,
// and a name already written otherwise keeps its form.
TEST(CapitalizeSentence, NamesOfDaysAndMonths) {
    // The neighbours of the word decide. In "they march in march" the first follows a subject and
    // stays a verb, while the second follows "in" and is the month. A number alone is not enough:
    // "send it by may 5" is a date, "you may 5 times try" is not. Names match as whole words, so
    // "mayday" gets no more than its opening capital, and "FRIDAY" keeps its form.
    const std::pair<const char*, const char*> cases[] = {
        {"move the meeting to friday afternoon", "Move the meeting to Friday afternoon"},
        {"see you monday or tuesday", "See you Monday or Tuesday"},
        {"I work mondays and thursdays", "I work Mondays and Thursdays"},
        {"the deadline is june's last day", "The deadline is June's last day"},
        {"from january to december", "From January to December"},
        {"we go in may", "We go in May"},
        {"the first of may works", "The first of May works"},
        {"we met on march 3rd", "We met on March 3rd"},
        {"send it by may 5", "Send it by May 5"},
        {"early march or late may", "Early March or late May"},
        {"may 2024 was busy", "May 2024 was busy"},
        // Left as they are.
        {"we may go", "We may go"},
        {"they march in march", "They march in March"},
        {"the march was long", "The march was long"},
        {"you may 5 times try", "You may 5 times try"},
        {"it may help the march", "It may help the march"},
        {"her Sunday best dress", "Her Sunday best dress"},
        {"a FRIDAY release", "A FRIDAY release"},
        {"mayday and marching orders", "Mayday and marching orders"},
        {"sundays", "Sundays"},
        // A verb before a number that counts what follows, an adjective: words.
        {"we had to march 2 miles", "We had to march 2 miles"},
        {"we had to march 1 mile", "We had to march 1 mile"},
        {"they may march 2 miles", "They may march 2 miles"},
        {"the band will march 3 blocks", "The band will march 3 blocks"},
        {"the soldiers march 20 miles a day", "The soldiers march 20 miles a day"},
        {"let us march 2 blocks", "Let us march 2 blocks"},
        {"you may first check the logs", "You may first check the logs"},
        {"an august institution", "An august institution"},
        {"the most august body", "The most august body"},
        // No date meant: the words as said.
        {"our august host greeted everyone", "Our august host greeted everyone"},
        {"the august numbers", "The august numbers"},
        {"soldiers march 2 abreast", "Soldiers march 2 abreast"},
        {"this may take a while", "This may take a while"},
        // The month, by a date or by the words before it.
        {"is may fifth", "Is May fifth"},
        {"the deadline is march first", "The deadline is March first"},
        {"push it to may 5", "Push it to May 5"},
        {"we met in august", "We met in August"},
        {"see you this august", "See you this August"},
        {"an august 5 launch", "An August 5 launch"},
    };
    // The opening letter is raised whatever the word is, so a new row tests a month best when the
    // month is not the first word.
    for (const auto& [in, expected] : cases) {
        Sentence s{"", in, ".", "", false};
        EXPECT_EQ(capitalizeSentence(s).text, expected) << in;
    }
}

}  // namespace
