/*
 * Checks how terms are picked out of a text, and how they are then kept. Extraction is tested as a
 * plain function from text to a list. The storage tests pair the service with an in-memory
 * platform: learnTerms puts its write on a queue, the test drains the loop, and the terms are read
 * back through the service or looked up in the defaults under its key.
 */
#include "speech/WorkflowMemoryService.h"

#include "platform/memory/MemoryPlatform.h"

#include <nlohmann/json.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vantrel;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

std::string repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

TEST(WorkflowMemoryExtractTerms, PicksNamesAcronymsHyphenatedAndInnerCapitals) {
    struct Case {
        std::string text;
        std::vector<std::string> expected;
    };
    // "a-" counts for two characters, so 38 and 39 more give lengths of 40 and 41, either side of
    // the limit.
    const std::string hyphen40 = "a-" + repeat('b', 38);
    const std::string hyphen41 = "a-" + repeat('b', 39);
    const std::vector<Case> cases = {
        {"Please send the PDF to Zovi Ridi about the e-commerce JavaScript API today",
         {"API", "JavaScript", "PDF", "Zovi Ridi", "e-commerce"}},
        // A two-letter acronym is too short; single capitalised words are no term.
        {"Ok Then we go", {"Ok Then"}},
        {"OK we go Home now", {}},
        // A line break between two capitalised words is white space inside one term.
        {"met Zovi\nRidi there", {"Zovi\nRidi"}},
        // Acronyms need word boundaries: seven capitals give nothing, six give themselves.
        {"ABCDEFG and ABCDEF", {"ABCDEF"}},
        // 40 characters stay, 41 are dropped.
        {hyphen40 + " " + hyphen41, {hyphen40}},
        {"all lower case words", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        auto terms = WorkflowMemoryService::extractTerms(c.text);
        // Both lists are sorted, so the order of extraction is left open, but a repeated term
        // would still fail the comparison.
        std::sort(terms.begin(), terms.end());
        auto expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(terms, expected) << c.text;
    }
}

class WorkflowMemoryStore : public ::testing::Test {
protected:
    // Declared before the service, so it is built first and destroyed last.
    platform::memory::MemoryPlatform platform;
    WorkflowMemoryService memory;

    std::vector<std::string> stored() { return memory.readCurrentTerms(); }
};

TEST_F(WorkflowMemoryStore, LearnsOnTheQueueAndUnitesWithoutDuplicates) {
    memory.learnTerms("ask Zovi Ridi about the API");
    EXPECT_THAT(stored(), UnorderedElementsAre("Zovi Ridi", "API"));  // the read waits for the write
    memory.learnTerms("The API and JavaScript");
    platform.loop->runUntilIdle();
    // "API" was in both texts, and the matcher rejects extra elements, so a second copy would fail
    // here.
    EXPECT_THAT(stored(), UnorderedElementsAre("Zovi Ridi", "API", "JavaScript"));
    EXPECT_TRUE(platform.defaults->value(std::string(WorkflowMemoryService::userDefaultsKey))->is_array());
}

TEST_F(WorkflowMemoryStore, TextWithoutTermsWritesNothing) {
    memory.learnTerms("nothing special here");
    // Checked without running the loop: nothing was even queued, so the missing key below is not
    // just a write still waiting.
    EXPECT_EQ(platform.loop->pendingCount(), 0u);
    EXPECT_FALSE(platform.defaults->value(std::string(WorkflowMemoryService::userDefaultsKey)));
}

TEST_F(WorkflowMemoryStore, KeepsTheTwoHundredMostRecent) {
    std::vector<std::string> initial;
    for (int i = 0; i < 199; ++i) initial.push_back("Term-" + std::to_string(i));
    // sync returns only after the block has run, so capturing the local list by reference is
    // sound.
    memory.queue().sync([&] { memory.storeTerms(initial); });
    ASSERT_EQ(stored().size(), 199u);
    // 199 stored and 5 new make 204, so four must go to come down to 200.
    memory.learnTerms("New-a New-b New-c New-d New-e");
    platform.loop->runUntilIdle();
    const auto terms = stored();
    EXPECT_EQ(terms.size(), 200u);
    // Once full, a term that sorts late is still learned; the oldest terms make room.
    memory.learnTerms("ask Zygmunt Zelenko");
    platform.loop->runUntilIdle();
    const auto after = stored();
    ASSERT_EQ(after.size(), 200u);
    EXPECT_EQ(after.front(), "Zygmunt Zelenko");
    EXPECT_THAT(after, ::testing::Contains("New-e"));
    // The list runs from newest to oldest: one new term at the front pushes out only the last, and
    // the former second to last, index 198, ends the list.
    EXPECT_EQ(after.back(), terms[terms.size() - 2]);
}

TEST_F(WorkflowMemoryStore, ABadElementIsSkippedAndTheRestKept) {
    platform.defaults->setValue(std::string(WorkflowMemoryService::userDefaultsKey),
                                nlohmann::json::array({"Old Term", 42}));
    EXPECT_THAT(stored(), ElementsAre("Old Term"));
    memory.learnTerms("Call the CEO");
    platform.loop->runUntilIdle();
    // Order matters here: the new term stands before the older one.
    EXPECT_THAT(stored(), ElementsAre("CEO", "Old Term"));
    platform.defaults->setValue(std::string(WorkflowMemoryService::userDefaultsKey), "not an array");
    EXPECT_THAT(stored(), IsEmpty());
}

}  // namespace
