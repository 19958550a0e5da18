#include "polish/JargonHandler.h"

#include "text/Unicode.h"

#include <gtest/gtest.h>

using namespace vantrel;

namespace {

TEST(HandleJargon, PreserveLeavesEverything) {
    EXPECT_EQ(handleJargon("We need to leverage synergies", JargonHandling::preserve), "We need to leverage synergies");
}

TEST(HandleJargon, SimplifyWhereTheTermIsJargon) {
    const std::pair<const char*, const char*> cases[] = {
        {"We need to leverage our brand", "We need to use our brand"},
        {"Our financial leverage is high", "Our financial leverage is high"},
        {"check the leverage ratio", "check the leverage ratio"},
        {"the sales pipeline is full", "the sales workflow is full"},
        {"the data pipeline broke", "the data pipeline broke"},
        {"our sprint starts Monday", "our sprint starts Monday"},
        {"Bandwidth is tight", "Capacity is tight"},
        {"we are bandwidth constrained", "we are capacity constrained"},
        {"go shopping and iterated twice", "go shopping and iterated twice"},
        {"we need to pivot", "we need to change direction"},
        {"build a pivot table", "build a pivot table"},
        {"iterate over the list", "iterate over the list"},
        {"ping the server", "ping the server"},
        {"ping me later", "contact me later"},
        {"circle back and touch base", "follow up and check in"},
        // Everyday senses keep their words; the business sense needs a word of its own nearby.
        {"The runway at the airport is closed", "The runway at the airport is closed"},
        {"we have six months of runway", "we have six months of time remaining"},
        {"The ecosystem of the forest", "The ecosystem of the forest"},
        {"our app ecosystem is growing", "our app platform ecosystem is growing"},
        {"the app platform ecosystem", "the app platform ecosystem"},
        {"double-click the icon", "double-click the icon"},
        {"our network bandwidth is low", "our network bandwidth is low"},
    };
    for (const auto& [in, expected] : cases) EXPECT_EQ(handleJargon(in, JargonHandling::simplify), expected) << in;
}

TEST(HandleJargon, ExplainTheFirstUseOnly) {
    EXPECT_EQ(handleJargon("touch base today and touch base tomorrow", JargonHandling::explain),
              "touch base (meaning: briefly connect or communicate) today and touch base tomorrow");
    EXPECT_EQ(handleJargon("Deep dive first", JargonHandling::explain),
              "Deep dive (meaning: thorough examination of a topic) first");
    EXPECT_EQ(handleJargon("our sprint starts Monday", JargonHandling::explain), "our sprint starts Monday");
    // A first occurrence that is not jargon keeps the later ones from being explained.
    EXPECT_EQ(handleJargon("the data pipeline and the sales pipeline", JargonHandling::explain),
              "the data pipeline and the sales pipeline");
}

TEST(HandleJargon, ExplanationsAreNotExplainedAgain) {
    // The meaning of "buy-in" mentions stakeholders; the explanation of "stakeholders" belongs to
    // the word the user said.
    EXPECT_EQ(handleJargon("we need buy-in from the stakeholders", JargonHandling::explain),
              "we need buy-in (meaning: support and commitment from stakeholders) from the stakeholders "
              "(meaning: people with an interest or concern in a project)");
}

TEST(JargonContextWindow, WordsOnEachSideSplitAtBlanks) {
    const icu::UnicodeString text = text::fromUtf8("please check the leverage ratio, now");
    const std::int32_t start = text.indexOf(u"leverage");
    EXPECT_EQ(jargonContextWindow(text, start, start + 8, 1), "the leverage ratio,");
    EXPECT_EQ(jargonContextWindow(text, start, start + 8, 2), "check the leverage ratio, now");
    EXPECT_EQ(jargonContextWindow(text, 0, 6, 1), "please check");
}

TEST(ShouldTransformJargon, ContextRules) {
    auto check = [](const char* term, const char* sentence) {
        const icu::UnicodeString text = text::fromUtf8(sentence);
        const icu::UnicodeString t = text::fromUtf8(term);
        const std::int32_t start = text::lowercased(text).indexOf(text::lowercased(t));
        return shouldTransformJargon(term, text, start, start + t.length());
    };
    EXPECT_TRUE(check("leverage", "leverage our brand"));
    EXPECT_FALSE(check("leverage", "high leverage margins"));
    EXPECT_FALSE(check("leverage", "our financial leverage is high"));
    // Plain substring tests: "database" contains "data".
    EXPECT_FALSE(check("pipeline", "database pipeline"));
    EXPECT_FALSE(check("API", "the API works"));
    EXPECT_TRUE(check("synergies", "find synergies"));
}

}  // namespace
