#include "rewrite/RewriteRequests.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vantrel;

TEST(RewriteRequests, EveryModelActionHasAnInstructionAndKeepOriginalNone) {
    for (auto action : allRewriteActions()) {
        const auto request = rewriteRequest(action);
        EXPECT_EQ(request.has_value(), action != RewriteAction::keepOriginal) << rawValue(action);
        if (request) {
            EXPECT_GT(request->maxLengthRatio, request->minLengthRatio);
        }
    }
    EXPECT_EQ(rewriteRequest(RewriteAction::keyTakeaways)->minLengthRatio, 0.08);
    EXPECT_NE(rewriteRequest(RewriteAction::bulletPoints)->instruction.find("Use \"- \" at the start"),
              std::string_view::npos);
}

TEST(RewriteRequests, InputCapFollowsTheProviders) {
    struct Case {
        bool system;
        int context;
        bool local;
        int cap;
    };
    for (const auto& c : {Case{true, 4096, false, 6792}, Case{true, 0, true, 6792}, Case{true, 4700, false, 8000},
                          Case{true, 4699, false, 7996}, Case{true, 1901, false, 2400}, Case{true, 1902, false, 2404},
                          Case{false, 0, true, 80000}, Case{false, 0, false, 8000}})
        EXPECT_EQ(maxRewriteInputLength(c.system, c.context, c.local), c.cap) << c.context;
}

TEST(RewriteRequests, ComparisonKeyIgnoresCaseBlanksAndFinalPunctuation) {
    EXPECT_EQ(rewriteComparisonKey("We shipped it!!"), rewriteComparisonKey("we shipped it"));
    EXPECT_NE(rewriteComparisonKey("We shipped it."), rewriteComparisonKey("We shipped it,"));
    EXPECT_EQ(rewriteComparisonKey("  Done . "), "done ");
}

TEST(RewriteRequests, CapKeepsTheTailWholeAndSplitsAtAWordBoundary) {
    const auto under = capRewriteInput("short text", 20);
    EXPECT_FALSE(under.isCapped());
    EXPECT_EQ(under.head, "short text");

    const auto capped = capRewriteInput("alpha beta gamma delta", 13);  // the cap falls inside "gamma"
    EXPECT_EQ(capped.head, "alpha beta");
    EXPECT_EQ(capped.tail, " gamma delta");
    EXPECT_EQ(capped.head + capped.tail, "alpha beta gamma delta");
    EXPECT_EQ(capped.totalCharacters, 22);
    EXPECT_EQ(capped.headCharacters, 10);

    const auto noBlank = capRewriteInput("abcdefghij", 4);
    EXPECT_EQ(noBlank.head, "abcd");
    EXPECT_EQ(noBlank.tail, "efghij");

    const auto graphemes = capRewriteInput("e\u0301e\u0301e\u0301", 2);  // combining accents stay whole
    EXPECT_EQ(graphemes.head, "e\u0301e\u0301");
    EXPECT_EQ(graphemes.headCharacters, 2);
}

// Where a long text is cut: the head ends where a sentence or paragraph does, and the separator
// travels with the tail.
TEST(RewriteRequests, CapCutsAtAParagraphOrSentenceAndKeepsTheSeparator) {
    struct Row {
        const char* name;
        const char* text;
        int cap;
        const char* head;
        bool midSentence;
    };
    const std::vector<Row> rows = {
        {"sentence end before the cap", "Ship it on Friday. Then tell the team about it", 30, "Ship it on Friday.",
         false},
        {"question and closing quote", "Did she say \"yes?\" We can go then and", 24, "Did she say \"yes?\"", false},
        {"paragraph in the second half wins over a later sentence",
         "One two three four five.\n\nSix seven. Eight nine ten", 40, "One two three four five.", false},
        {"paragraph too early: the later sentence", "Title\n\nOne two three four five six. Seven eight nine ten", 42,
         "Title\n\nOne two three four five six.", false},
        {"a line break ends a list item", "- milk\n- bread and butter\n- eggs and more", 30,
         "- milk\n- bread and butter", false},
        {"CR LF is one line break", "First line\r\nSecond line goes on and on", 20, "First line", false},
        {"a decimal point is no sentence end", "Version 3.5 ships on friday for everyone", 20, "Version 3.5 ships on",
         true},
        {"no sentence end: between words", "we ship on friday and tell the team", 20, "we ship on friday", true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const auto capped = capRewriteInput(r.text, r.cap);
        ASSERT_TRUE(capped.isCapped());
        EXPECT_EQ(capped.head, r.head);
        EXPECT_EQ(capped.head + capped.tail, r.text) << "nothing lost or added";
        EXPECT_EQ(capped.midSentence, r.midSentence);
        EXPECT_LE(capped.headCharacters, r.cap);
    }
}

TEST(RewriteRequests, JoinPutsTheTailBackAsItBelongs) {
    struct Row {
        const char* name;
        const char* text;
        int cap;
        const char* rewritten;
        const char* joined;
    };
    const std::vector<Row> rows = {
        {"sentence cut keeps its space", "we ship friday. and tell the team", 16, "We ship on Friday.",
         "We ship on Friday. and tell the team"},
        {"paragraph cut keeps its blank line", "we ship friday\n\nthe team knows", 16, "We ship on Friday.",
         "We ship on Friday.\n\nthe team knows"},
        {"mid-sentence cut drops the added period", "we ship on friday and tell the team", 20, "We ship on Friday.",
         "We ship on Friday and tell the team"},
        {"a cut without white space keeps a period the text had", "example.com/a/long/path", 8, "Example.",
         "Example.com/a/long/path"},
        {"bullets: the tail starts its own line", "we ship friday. the team knows", 16,
         "- Ship on Friday\n- Tell the team", "- Ship on Friday\n- Tell the team\nthe team knows"},
        {"numbered list too", "we ship friday. the team knows", 16, "1. Ship on Friday",
         "1. Ship on Friday\nthe team knows"},
        {"bullets after a paragraph cut keep the blank line", "we ship friday\n\nthe team knows", 16,
         "- Ship on Friday", "- Ship on Friday\n\nthe team knows"},
        {"not capped: the rewrite alone", "short", 20, "Short.", "Short."},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(joinRewrittenHead(r.rewritten, capRewriteInput(r.text, r.cap)), r.joined);
    }
}
