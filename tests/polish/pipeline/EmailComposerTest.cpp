#include "polish/EmailComposer.h"

#include <gtest/gtest.h>

using namespace vantrel;

namespace {

TEST(ComposeEmail, OneSentenceWithoutGreetingOrRequests) {
    EXPECT_EQ(composeEmail("The build is green."),
              "Subject: The build is green\n\nHi,\n\nThe build is green.\n\nBest regards");
}

TEST(ComposeEmail, RequestsBecomeActionItems) {
    EXPECT_EQ(composeEmail("Please review the draft. Could you send comments by Monday?"),
              "Subject: Please review the draft\n"
              "\n"
              "Hi,\n"
              "\n"
              "Please review the draft.\n"
              "\n"
              "Could you send comments by Monday?\n"
              "\n"
              "Action Items:\n"
              "- Please review the draft\n"
              "- Could you send comments by Monday?\n"
              "\n"
              "Best regards");
    // Two request phrases in one sentence are enough.
    EXPECT_NE(composeEmail("Please could you call me.").find("Action Items:\n- Please could you call me\n"),
              std::string::npos);
    EXPECT_EQ(composeEmail("Please call me.").find("Action Items:"), std::string::npos);
}

TEST(ComposeEmail, DictatedGreetingAndSignOff) {
    EXPECT_EQ(composeEmail("Hi Sam, the build is ready. Thanks."),
              "Subject: The build is ready\n\nHi Sam, the build is ready.\n\nThanks.\n");
    EXPECT_EQ(composeEmail("Hello team, I wanted to share the numbers."),
              "Subject: Share the numbers\n\nHello team, I wanted to share the numbers.\n\nBest regards");
}

TEST(ComposeEmail, SubjectIsTheFirstSentenceInOnePiece) {
    EXPECT_EQ(composeEmail("follow up on the report").substr(0, 40), "Subject: Follow up on the report\n\nHi,\n\nf");
    const std::string longSentence =
        "the quarterly planning review covers budgets, hiring, roadmaps, vendor contracts and the office move next year";
    const std::string email = composeEmail(longSentence);
    const std::string subject = email.substr(0, email.find('\n'));
    EXPECT_EQ(subject,
              "Subject: The quarterly planning review covers budgets, hiring, roadmaps, vendor...");
}

TEST(ComposeEmail, EmptyTextStaysEmpty) {
    EXPECT_EQ(composeEmail("   \n "), "");
}

TEST(CountRequestPhrases, CountsEachPhraseOnce) {
    EXPECT_EQ(countRequestPhrases("Please, could you and can you"), 3);
    EXPECT_EQ(countRequestPhrases("nothing here"), 0);
}

}  // namespace
