/*
 * Checks how typed search text becomes a LIKE pattern: trimmed, with wildcards and backslashes
 * escaped, wrapped in percent signs and held to a byte limit; blank text gives no pattern.
 */
#include "history/HistorySearchPattern.h"

#include <gtest/gtest.h>

using vantrel::HistorySearchPattern;

namespace {

TEST(HistorySearchPattern, EscapesWildcardsAndTheEscapeCharacter) {
    struct Case {
        const char* in;
        std::optional<std::string> out;
    };
    const Case cases[] = {
        {"  ", std::nullopt},
        {"plain", "%plain%"},
        {"100%", "%100\\%%"},
        {"snake_case", "%snake\\_case%"},
        {"C:\\temp", "%C:\\\\temp%"},
        {"'quoted' \"text\"", "%'quoted' \"text\"%"},
        {" ünï 日本 ", "%ünï 日本%"},
    };
    for (const auto& c : cases) EXPECT_EQ(HistorySearchPattern::likePattern(c.in, 50000), c.out) << c.in;
}

TEST(HistorySearchPattern, CutsAtAWholeCharacterWithinTheLimit) {
    // "é" is two bytes, an escaped "%" two: neither may be split.
    EXPECT_EQ(HistorySearchPattern::likePattern("abé", 4), "%ab%");
    EXPECT_EQ(HistorySearchPattern::likePattern("abé", 5), "%ab%");
    EXPECT_EQ(HistorySearchPattern::likePattern("abé", 6), "%abé%");
    EXPECT_EQ(HistorySearchPattern::likePattern("a%b", 4), "%a%");
    // The limit counts the outer wildcards and the escapes: one letter, one escaped pair and two
    // wildcards make 5 bytes, leaving none for b.
    EXPECT_EQ(HistorySearchPattern::likePattern("a%b", 5), "%a\\%%");
    const auto longest = HistorySearchPattern::likePattern(std::string(70000, 'x'), 50000);
    ASSERT_TRUE(longest);
    // Two wildcards and 49 998 letters fill the limit exactly.
    EXPECT_EQ(longest->size(), 50000u);
}

}  // namespace
