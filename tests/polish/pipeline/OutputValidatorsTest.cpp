#include "polish/OutputValidators.h"

#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace vantrel;

namespace {

std::string words(int count, const std::string& prefix = "word") {
    std::ostringstream out;
    for (int i = 0; i < count; ++i) out << (i ? " " : "") << prefix << i;
    return out.str();
}

class OutputValidators : public ::testing::Test {
protected:
    platform::memory::MemoryPlatform platform;
};

TEST_F(OutputValidators, ALostLinkGivesTheSourceBack) {
    const std::string source = "see https://example.com/a?b=c for " + words(9);
    ASSERT_EQ(validatorWordCount(source), 12u);
    const auto result = validateSemanticPreservation("see the page for " + words(9), source);
    EXPECT_TRUE(result.reverted);
    EXPECT_EQ(result.text, source);
    EXPECT_EQ(result.warnings, std::vector<std::string>{"URL not preserved: https://example.com/a?b=c"});
}

TEST_F(OutputValidators, ALinkIsComparedWithoutTheMarksAfterIt) {
    // Spoken punctuation after a link puts a full stop or comma right after it.
    const auto kept = validateSemanticPreservation("Upload it to https://example.com/upload. Then call me",
                                                   "upload it to https://example.com/upload period then call me");
    EXPECT_FALSE(kept.reverted);
    EXPECT_TRUE(kept.warnings.empty());
    const auto changed = validateSemanticPreservation("see https://example.com/uploads.", "see https://example.com/upload,");
    EXPECT_TRUE(changed.reverted);
}

TEST_F(OutputValidators, EachLostItemIsOneWarning) {
    const std::string source = "mail a.b@example.org or https://x.io and https://x.io about 42 items";
    const auto result = validateSemanticPreservation("mail them about items", source);
    EXPECT_TRUE(result.reverted);
    EXPECT_EQ(result.warnings, (std::vector<std::string>{"URL not preserved: https://x.io",
                                                         "URL not preserved: https://x.io",
                                                         "Email not preserved: a.b@example.org",
                                                         "Number not preserved: 42"}));
}

// What the speaker took back with a spoken correction is no lost fact; the rest still is.
TEST_F(OutputValidators, FactsAreThoseTheSpeakerKept) {
    const auto corrected = validateSemanticPreservation("Send it Tuesday at 6.", "Send it Monday, wait, no, Tuesday at 5 actually 6",
                                                        std::string_view("Send it Tuesday at 6"));
    EXPECT_FALSE(corrected.reverted);
    EXPECT_EQ(corrected.text, "Send it Tuesday at 6.");
    const auto lost = validateSemanticPreservation("Ask Sofia.", "ask Maria i mean Sofia at 5", std::string_view("ask Sofia at 5"));
    EXPECT_TRUE(lost.reverted);
    EXPECT_EQ(lost.warnings, (std::vector<std::string>{"Number not preserved: 5"}));
}

TEST_F(OutputValidators, ShrinkageWarnsAndOnlyACollapseReverts) {
    const std::string source = words(20);
    auto five = validateSemanticPreservation("word0 word1 word2 word3 word4", source);
    EXPECT_FALSE(five.reverted);
    EXPECT_EQ(five.text, "word0 word1 word2 word3 word4");
    EXPECT_EQ(five.warnings, std::vector<std::string>{"Semantic shrinkage exceeded safe threshold"});

    auto three = validateSemanticPreservation("word0 word1 word2", source);
    EXPECT_TRUE(three.reverted);
    EXPECT_EQ(three.text, source);
}

TEST_F(OutputValidators, AShrunkCandidateThatLostANumberIsNeverReturned) {
    const std::string source = "we need 42 " + words(17);
    const auto result = validateSemanticPreservation("we need word0 word1 word2", source);
    EXPECT_TRUE(result.reverted);
    EXPECT_EQ(result.text, source);
    EXPECT_EQ(result.warnings, (std::vector<std::string>{"Number not preserved: 42",
                                                         "Semantic shrinkage exceeded safe threshold"}));
}

TEST_F(OutputValidators, NegationsAndTheirRephrasing) {
    auto rephrased = validateSemanticPreservation("There wasn't anything or anybody there",
                                                  "There was nothing and nobody there");
    EXPECT_TRUE(rephrased.warnings.empty());
    EXPECT_FALSE(rephrased.reverted);

    auto lost = validateSemanticPreservation("I saw something", "I saw nothing");
    EXPECT_EQ(lost.warnings, std::vector<std::string>{"Negation count dropped from 1 to 0"});
    EXPECT_TRUE(lost.reverted);
    EXPECT_EQ(lost.text, "I saw nothing");
}

TEST_F(OutputValidators, NamesPlaceholdersAndNumbersTheTextStillHolds) {
    EXPECT_TRUE(validateSemanticPreservation("then alice came", "then Alice came").warnings.empty());
    auto name = validateSemanticPreservation("then she came", "then Alice came");
    EXPECT_EQ(name.warnings, std::vector<std::string>{"Likely name not preserved: Alice"});

    auto token = validateSemanticPreservation("hello \xee\x80\x80 world", "hello world");
    EXPECT_EQ(token.warnings, std::vector<std::string>{"Opaque placeholder remained in output"});
    EXPECT_TRUE(token.reverted);

    // The polisher's own number formats keep every digit.
    for (const auto& [candidate, source] : std::vector<std::pair<std::string, std::string>>{
             {"at 3:30 pm", "at 3:30pm"}, {"10% off", "10 percent off"}, {"5,000 users", "5 thousand users"},
             {"at 3:00", "at 3 o'clock"}, {"$7", "7 dollars"}})
        EXPECT_TRUE(validateSemanticPreservation(candidate, source).warnings.empty()) << source;
    EXPECT_EQ(validateSemanticPreservation("8 apples", "7 apples").warnings,
              std::vector<std::string>{"Number not preserved: 7"});
}

TEST_F(OutputValidators, WordsAreCountedAtBlanksOnly) {
    EXPECT_EQ(validatorWordCount("a\nb\tc d  e"), 3u);
    EXPECT_EQ(validatorWordCount(""), 0u);
}

TEST_F(OutputValidators, SelfValidateGuardsACollapse) {
    const std::string source = words(20);
    EXPECT_EQ(selfValidate("word0 word1", source), source);
    EXPECT_TRUE(platform.log->contains("[WARNING] Self-validation: word count dropped substantially (20 \u2192 2)"));

    platform.log->clear();
    EXPECT_EQ(selfValidate("word0 word1 word2", source), "Word0 word1 word2");
    EXPECT_TRUE(platform.log->contains("(20 \u2192 3)"));

    platform.log->clear();
    EXPECT_EQ(selfValidate("word0 word1 word2", words(11)), "Word0 word1 word2");
    EXPECT_TRUE(platform.log->lines().empty());
}

// A number said in words is written as one: its words shrink to one, and that is no collapse.
TEST_F(OutputValidators, ANumberSaidInWordsCountsAsOneWord) {
    const std::string phone = "dial one eight eight eight five five five one two one two";
    EXPECT_EQ(selfValidate("dial 1-888-555-1212", phone), "Dial 1-888-555-1212");
    const auto checked = validateSemanticPreservation("Dial 1-888-555-1212.", phone);
    EXPECT_FALSE(checked.reverted);
    EXPECT_TRUE(checked.warnings.empty());
    EXPECT_TRUE(platform.log->lines().empty());
    // Words around the number still count each.
    EXPECT_EQ(selfValidate("word0", words(10) + " one two three"), words(10) + " one two three");
}

TEST_F(OutputValidators, SelfValidateDropsAStrayLetterButKeepsTheSentenceEnd) {
    EXPECT_EQ(selfValidate("Done. a . Next", "Done. a . Next"), "Done. Next");
    EXPECT_EQ(selfValidate("hello there", "hello there"), "Hello there");
    selfValidate("hello \xee\x80\x80", "hello");
    EXPECT_TRUE(platform.log->contains("[WARNING] Self-validation: un-removed placeholders found"));
}

}  // namespace
