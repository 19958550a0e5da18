#include "ai/output/LLMOutputSanitizer.h"

#include <gtest/gtest.h>

using namespace vantrel;
namespace S = vantrel::LLMOutputSanitizer;

namespace {
struct Case {
    std::string input;
    std::string expected;
};
}  // namespace

TEST(StripPreamble, RemovesWrappersAroundTheText) {
    const Case cases[] = {
        {"Sure, here's the polished transcript:\n\"Meet me at noon.\"", "Meet me at noon."},
        {"\"Meet me at noon.\"", "\"Meet me at noon.\""},  // quotes stay without a preamble
        {"Here's the polished version:", ":"},
        {"Sure, here is the final version", "Sure, here is the final version"},
        {"Certainly, here is the final version — Meet me at noon.", "Meet me at noon."},
        {"Here is the revised transcript: “Curly quotes stay.”", "“Curly quotes stay.”"},
        {"Polished text:\nShip it Friday.", "Ship it Friday."},
        {"Meet me at noon.\n\nLet me know if you need anything else!", "Meet me at noon."},
        {"Meet me at noon. Let me know if that works for you", "Meet me at noon."},
        {"Hope this helps!", ""},
        {"I'll be late. Let me know if you need me", "I'll be late."},  // the model's, as far as known
        {"🎉🎉🎉 Done. Let me know what you think", "🎉🎉🎉 Done."},
        {"Let me know\nwhen you arrive.", "Let me know\nwhen you arrive."},
        {"   ", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(S::stripPreamble(c.input), c.expected) << c.input;
}

TEST(StripPreamble, ASignOffTheUserSaidStays) {
    struct WithSource {
        std::string output;
        std::string source;
        std::string expected;
    };
    const WithSource cases[] = {
        {"I'll send it tonight. Let me know if that works.", "ill send it tonight let me know if that works",
         "I'll send it tonight. Let me know if that works."},
        {"I'll be late. Let me know if you need me", "i'll be late, let me know if you need me",
         "I'll be late. Let me know if you need me"},
        {"Call me. Let me know if you have any questions.", "call me let me know if you have any questions",
         "Call me. Let me know if you have any questions."},
        // Added by the model: gone, whatever else the user said.
        {"I'll be late.\n\nLet me know if you need anything else!", "i'll be late let me know", "I'll be late."},
        {"Meet me at noon. Let me know what you think", "meet me at noon", "Meet me at noon."},
    };
    for (const auto& c : cases) EXPECT_EQ(S::stripPreamble(c.output, c.source), c.expected) << c.output;
}

TEST(StripPreamble, TheUsersOwnOpeningWordsStay) {
    // A preamble ends in a colon, dash or line break; text that merely starts with such words is
    // the user's.
    EXPECT_EQ(S::stripPreamble("Final version approved by the team."), "Final version approved by the team.");
    EXPECT_EQ(S::stripPreamble("Final version of the contract is ready."), "Final version of the contract is ready.");
    EXPECT_EQ(S::stripPreamble("Revised text - see below."), "see below.");
}

TEST(AssistantReplyAndRefusal, RecogniseNonAnswers) {
    EXPECT_TRUE(S::isAssistantReply("Step 1: open the settings"));
    EXPECT_TRUE(S::isAssistantReply("Sure! I can do that."));
    EXPECT_TRUE(S::isAssistantReply("Okay. Please provide the transcript."));
    EXPECT_FALSE(S::isAssistantReply("\ni can help you"));  // line breaks are not trimmed
    EXPECT_FALSE(S::isAssistantReply("Meet me at noon."));

    EXPECT_TRUE(S::isRefusal("As an AI, I cannot do that."));
    EXPECT_TRUE(S::isRefusal("I will not be there tomorrow."));
    std::string longText = "as an ai " + std::string(191, 'x');
    ASSERT_EQ(longText.size(), 200u);
    EXPECT_FALSE(S::isRefusal(longText));
    EXPECT_FALSE(S::isRefusal(""));
}

TEST(SourceMarkers, ConciseSelfCorrectionAndInstruction) {
    EXPECT_TRUE(S::hasConciseRequest("Please summarize the meeting notes for me"));
    EXPECT_FALSE(S::hasConciseRequest("Summarize."));
    EXPECT_TRUE(S::hasSelfCorrection("Meet at five, no, wait, six"));
    EXPECT_TRUE(S::hasSelfCorrection("Send it to Zovi. Actually send it to Ben"));
    EXPECT_FALSE(S::hasSelfCorrection("Send it to Ben"));
    EXPECT_EQ(S::textAfterLastCorrection("Send it to Zovi. Actually send it to Ben"), "send it to Ben");
    EXPECT_EQ(S::textAfterLastCorrection("Meet at five, sorry"), "Meet at five, sorry");
    EXPECT_EQ(S::textAfterLastCorrection("hi meant it"), "t it");  // markers match inside words
    EXPECT_EQ(S::textAfterLastCorrection("no markers"), "no markers");
    EXPECT_TRUE(S::hasInstructionMarker("Write a short note to the team"));
    EXPECT_TRUE(S::hasInstructionMarker("Please do not include the prices"));
    EXPECT_FALSE(S::hasInstructionMarker("Don't"));
}
