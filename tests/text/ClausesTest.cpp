#include "text/Clauses.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace vantrel::text;
using Kind = ClauseStart::Kind;

namespace {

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
    for (const ClauseStart& s : clauseStarts(dictated(text))) found.emplace_back(s.word, s.kind);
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
    EXPECT_TRUE(startsOf("").empty());
}

TEST(Clauses, ATakeBackRemovesTheClauseSaidAgainOrElseTheLast) {
    const auto notes = dictated("the notes are in the folder and the slides are done send them at noon");
    const TakeBackReach again = takeBackReach(notes, plain("send them tonight"));
    EXPECT_EQ(again.from, 11u);
    EXPECT_TRUE(again.endSentence);
    // A clause said again further back takes what follows it too; a joiner not said again stays.
    EXPECT_EQ(takeBackReach(notes, plain("the slides are almost done")).from, 7u);
    EXPECT_EQ(takeBackReach(notes, plain("and the slides are almost done")).from, 6u);
    // Nothing said again: the last clause, and the mark before it only when nothing follows.
    const auto sam = dictated("hi sam, the files are ready");
    EXPECT_EQ(takeBackReach(sam, {}).from, 2u);
    EXPECT_TRUE(takeBackReach(sam, {}).markToo);
    EXPECT_FALSE(takeBackReach(sam, plain("thanks")).markToo);
    EXPECT_EQ(takeBackReach(dictated("hi sam comma the files are ready"), {}).from, 2u);
    // One word of function said again ("i like" for "i love") restates nothing.
    EXPECT_EQ(takeBackReach(dictated("the slides are done i love it"), plain("i like it")).from, 4u);
    EXPECT_EQ(takeBackReach(dictated("call me at five"), plain("call me tomorrow")).from, 0u);
}

TEST(Clauses, WordsMakeAClauseWithASubjectAndItsVerb) {
    EXPECT_TRUE(makesClause(plain("that was the price")));
    EXPECT_TRUE(makesClause(plain("the client signed the contract")));
    EXPECT_TRUE(makesClause(plain("we just tried")));
    EXPECT_TRUE(makesClause(plain("don't go")));
    EXPECT_FALSE(makesClause(plain("the blue one")));
    EXPECT_FALSE(makesClause(plain("five hundred copies")));
    EXPECT_FALSE(makesClause({}));
}
