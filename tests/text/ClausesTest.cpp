#include "text/Clauses.h"

#include "support/TableEnglish.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace vantrel::text;
using Kind = ClauseStart::Kind;

namespace {

using Form = LexicalSenses::VerbForm;

// The verbs these dictations hold, as a lexicon gives them, and the gaps where the model hears a
// sentence end; every other word is a word of content.
vantrel::test_support::TableEnglish english() {
    vantrel::test_support::TableEnglish table;
    for (const char* verb : {"send", "ask", "move", "help", "make", "work", "call", "love", "like", "go", "bring",
                             "guess", "text", "land", "intend", "mop", "visit", "check"})
        table.lexicon[verb] = {5, 1, 0, Form::base};
    for (const char* past : {"done", "checked", "sent", "signed", "tried", "fixed", "booked", "passed", "met", "restarted"})
        table.lexicon[past] = {5, 0, 0, Form::past};
    table.lexicon["visits"] = {5, 2, 0, Form::thirdPerson};
    table.lexicon["lands"] = {5, 6, 0, Form::thirdPerson};
    table.lexicon["running"] = {9, 2, 0, Form::presentParticiple};
    table.lexicon["keeps"] = {5, 2, 0, Form::thirdPerson};
    table.endsAfter = {"done", "server", "morning", "booked", "passed", "guess"};
    table.startsBefore = {"send", "it", "call", "i", "please"};
    return table;
}

const vantrel::test_support::TableEnglish& sources() {
    static const vantrel::test_support::TableEnglish table = english();
    return table;
}

// "the files are ready, we sent them": words split on blanks, a comma after a word marks the next.
std::vector<DictatedWord> dictated(const std::string& text) {
    std::vector<DictatedWord> words;
    std::istringstream in(text);
    bool mark = false;
    for (std::string w; in >> w;) {
        const bool comma = w.back() == ',';
        if (comma) w.pop_back();
        words.push_back({w, mark});
        mark = comma;
    }
    return words;
}

std::vector<std::string> plain(const std::string& text) {
    std::vector<std::string> words;
    for (const DictatedWord& w : dictated(text)) words.push_back(w.word);
    return words;
}

std::vector<std::pair<std::size_t, Kind>> startsOf(const std::string& text) {
    std::vector<std::pair<std::size_t, Kind>> found;
    for (const ClauseStart& s : clauseStarts(dictated(text), sources())) found.emplace_back(s.word, s.kind);
    return found;
}

}  // namespace

TEST(Clauses, BeginAfterAFinishedClauseAndNowhereInsideOne) {
    using Starts = std::vector<std::pair<std::size_t, Kind>>;
    EXPECT_EQ(startsOf("the notes are in the folder and the slides are done send them at noon"),
              (Starts{{0, Kind::first}, {6, Kind::joined}, {11, Kind::instruction}}));
    EXPECT_EQ(startsOf("i checked the server it is running fine"), (Starts{{0, Kind::first}, {4, Kind::subject}}));
    EXPECT_EQ(startsOf("hi sam comma the files are ready"), (Starts{{0, Kind::first}, {3, Kind::afterMark}}));
    EXPECT_EQ(startsOf("hi sam, the files are ready"), (Starts{{0, Kind::first}, {2, Kind::afterMark}}));
    // No verb of its own after a list's comma; a verb after "to", a modal alone, a pronoun as the
    // object of a verb that a bare verb follows: no clause begins.
    EXPECT_EQ(startsOf("bring the cake, the drinks"), (Starts{{0, Kind::first}}));
    EXPECT_EQ(startsOf("could you ask the team to move the review to monday"), (Starts{{0, Kind::first}}));
    EXPECT_EQ(startsOf("please help me send them"), (Starts{{0, Kind::first}}));
    EXPECT_EQ(startsOf("make it work"), (Starts{{0, Kind::first}}));
    EXPECT_EQ(startsOf("i sent it this morning call me"), (Starts{{0, Kind::first}, {5, Kind::instruction}}));
    // A modal before its subject waits for its verb; after a verb and its object a bare verb still
    // opens an instruction.
    EXPECT_EQ(startsOf("we are having the neighbors over so could you pick up charcoal and ice"),
              (Starts{{0, Kind::first}}));
    EXPECT_EQ(startsOf("the slides are done i will call you send them tonight"),
              (Starts{{0, Kind::first}, {4, Kind::subject}, {8, Kind::instruction}}));
    EXPECT_TRUE(startsOf("").empty());
}

TEST(Clauses, ATakeBackRemovesTheClauseSaidAgainOrElseTheLast) {
    const auto notes = dictated("the notes are in the folder and the slides are done send them at noon");
    const auto reach = [](const std::vector<DictatedWord>& words, const std::vector<std::string>& said) {
        return takeBackReach(words, said, sources()).value();
    };
    const TakeBackReach again = reach(notes, plain("send them tonight"));
    EXPECT_EQ(again.from, 11u);
    EXPECT_TRUE(again.endSentence);
    // A clause said again further back takes what follows it too; a joiner not said again stays.
    EXPECT_EQ(reach(notes, plain("the slides are almost done")).from, 7u);
    EXPECT_EQ(reach(notes, plain("and the slides are almost done")).from, 6u);
    // Nothing said again: the last clause, and the mark before it only when nothing follows.
    const auto sam = dictated("hi sam, the files are ready");
    EXPECT_EQ(reach(sam, {}).from, 2u);
    EXPECT_TRUE(reach(sam, {}).markToo);
    EXPECT_FALSE(reach(sam, plain("thanks")).markToo);
    EXPECT_EQ(reach(dictated("hi sam comma the files are ready"), {}).from, 2u);
    // One word of function said again ("i like" for "i love") restates nothing.
    EXPECT_EQ(reach(dictated("the slides are done i love it"), plain("i like it")).from, 4u);
    EXPECT_EQ(reach(dictated("call me at five"), plain("call me tomorrow")).from, 0u);
}

TEST(Clauses, WordsMakeAClauseWithASubjectAndItsVerb) {
    EXPECT_TRUE(makesClause(plain("that was the price"), sources()));
    EXPECT_TRUE(makesClause(plain("the client signed the contract"), sources()));
    EXPECT_TRUE(makesClause(plain("we just tried"), sources()));
    EXPECT_TRUE(makesClause(plain("don't go"), sources()));
    EXPECT_FALSE(makesClause(plain("the blue one"), sources()));
    EXPECT_FALSE(makesClause(plain("five hundred copies"), sources()));
    EXPECT_FALSE(makesClause({}, sources()));
}

TEST(Clauses, ASentenceOfItsOwnNeedsTheModelsEndAndAVerbOnBothSides) {
    using Starts = std::vector<std::pair<std::size_t, Kind>>;
    // The model hears an end after "passed" and after "guess"; a verb with only its subject before
    // takes the clause after it as its object.
    EXPECT_EQ(startsOf("the test passed it is fixed"), (Starts{{0, Kind::first}, {3, Kind::subject}}));
    EXPECT_EQ(startsOf("i guess it is fixed"), (Starts{{0, Kind::first}}));
    // A verb the lexicon holds opens a clause after a joiner; one it does not hold cannot.
    EXPECT_EQ(startsOf("the dishes are done and i intend to mop the floor"),
              (Starts{{0, Kind::first}, {4, Kind::joined}}));
    EXPECT_EQ(startsOf("the dishes are done and i purpose to mop the floor"), (Starts{{0, Kind::first}}));
    // No end heard: no clause of its own begins without a joiner or a mark.
    EXPECT_EQ(startsOf("the test failed it is fixed"), (Starts{{0, Kind::first}}));
}

TEST(Clauses, AQuestionEndsWhereAClauseOfItsOwnBeginsAfterIt) {
    const auto end = [](const std::string& text) { return questionEnd(dictated(text), sources()); };
    // The model hears an end after "server" and after "morning"; "i restarted this morning" only
    // tells which server, "it keeps crashing" says something of its own.
    EXPECT_EQ(end("could you check the server i restarted this morning it keeps crashing"), 9u);
    EXPECT_EQ(end("could you check the server i restarted it this morning"), 5u);
    EXPECT_FALSE(end("could you check the server i restarted this morning").has_value());
    EXPECT_FALSE(end("could you check the server i restarted").has_value());
    // No question in question order, or no clause after it: nothing to end.
    EXPECT_FALSE(end("the test passed it is fixed").has_value());
    EXPECT_FALSE(end("could you check the server").has_value());
    EXPECT_FALSE(end("").has_value());
}

TEST(Clauses, ATakeBackNeverEmptiesWhatItCannotTell) {
    const auto reach = [](const std::string& words, const std::string& said) {
        return takeBackReach(dictated(words), plain(said), sources());
    };
    EXPECT_EQ(reach("the dishes are done and i intend to mop the floor", "")->from, 4u);
    EXPECT_EQ(reach("i guess it is fixed", "")->from, 0u);
    // Two verbs and no clause start seen: what the take-back takes cannot be told; one verb, one
    // clause, which goes whole, or the phrase in it the words after name again.
    EXPECT_FALSE(reach("the dishes are done and i purpose to mop the floor", "").has_value());
    EXPECT_EQ(reach("i purpose to mop the floor", "")->from, 0u);
    EXPECT_EQ(reach("please send some milk and bread and some coffee for the morning", "we still have coffee")->from,
              6u);
    EXPECT_EQ(reach("please send some milk and bread and some coffee for the morning", "we still have tea")->from, 0u);
    // The restatement's opening said before, where the model heard no end: from there, and what
    // stays is a sentence of its own where a clause opens there; never before the last sentence end.
    const auto sister = reach("our landlord fixed the heater my sister visits next week", "my sister visits in june");
    EXPECT_EQ(sister->from, 5u);
    EXPECT_TRUE(sister->endSentence);
    const auto week = reach("our landlord fixed the heater my sister visits next week", "next month");
    EXPECT_EQ(week->from, 8u);
    EXPECT_FALSE(week->endSentence);
    EXPECT_EQ(reach("we met the client this morning call me at noon", "the client is fine")->from, 6u);
    // Nothing said again and the last clause found holds two verbs: which one it takes back
    // cannot be told.
    EXPECT_FALSE(reach("we met the client this morning call me my sister visits", "the client is fine").has_value());
    // A clause that hangs on the one before goes with it.
    EXPECT_EQ(reach("my flight lands at nine and the taxi is booked please call me when you land",
                    "please text me when you land")->from, 10u);
    EXPECT_EQ(reach("the taxi is booked please call me when you land", "")->from, 4u);
}

TEST(Clauses, ATakeBackSaidLastTakesTheWholeOfItsClause) {
    const auto reach = [](const std::string& words, const std::string& said) {
        return takeBackReach(dictated(words), plain(said), sources());
    };
    // A time between two clauses may end the first as well as open the last ("should arrive by friday
    // | we will also", "home on tuesday evening | i think"): it stays, so no kept word is lost.
    const auto opened = reach("the room was booked yesterday at nine we met the client", "");
    EXPECT_EQ(opened->from, 7u);
    EXPECT_TRUE(opened->endSentence);
    EXPECT_EQ(reach("the meeting was yesterday at nine we met the client", "")->from, 6u);
    EXPECT_EQ(reach("the room was booked at nine we met the client", "")->from, 6u);
    EXPECT_EQ(reach("the room was booked for nine we met the client", "")->from, 6u);
    // "is not checked" is one run of verbs: the clause "but" joins goes whole.
    EXPECT_EQ(reach("the taxi is booked but the driver is not checked", "")->from, 4u);
    EXPECT_EQ(reach("the taxi is booked but the driver is checked", "")->from, 4u);
}

TEST(Clauses, AClauseSaidAgainWithAnotherSubjectTakesBackItsOwnFromTheSubject) {
    const auto reach = [](const std::string& words, const std::string& said) {
        return takeBackReach(dictated(words), plain(said), sources());
    };
    const auto sarah = reach("next week i will visit the client", "sarah will visit the client");
    EXPECT_EQ(sarah->from, 2u);
    EXPECT_FALSE(sarah->endSentence);
    EXPECT_EQ(sarah->saidSkipped, 0u);
    // Another verb after the modal is no restatement of this clause's.
    EXPECT_NE(reach("next week i will visit the client", "sarah will call the client")->from, 2u);
}
