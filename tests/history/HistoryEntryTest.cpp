#include "history/HistoryDateFormatter.h"
#include "history/HistoryEntry.h"

#include "HistoryTestSupport.h"

#include <unicode/locid.h>

#include <gtest/gtest.h>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

TEST(HistoryEntry, ProviderDisplayNames) {
    const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
        {std::nullopt, std::nullopt},
        {"apple_intelligence", "System language model"},
        {"local_llm", "Local LLM"},
        {"mlx_tamrin", "Vantrel AI"},
        {"rule_based", "Built-in polishing"},
        {"snippet", "Snippet"},
        {"future_provider", "future_provider"},
        {"", ""},
    };
    for (const auto& [provider, label] : cases) {
        HistoryEntry e;
        e.polishProvider = provider;
        EXPECT_EQ(e.providerDisplayName(), label) << provider.value_or("(none)");
    }
}

TEST(HistoryEntry, DisplayTextPrefersProcessedTextThatIsNotBlank) {
    HistoryEntry e;
    e.originalText = "original";
    EXPECT_EQ(e.displayText(), "original");
    e.processedText = "";
    EXPECT_EQ(e.displayText(), "original");
    e.processedText = " \n\u00a0";
    EXPECT_EQ(e.displayText(), "original");
    e.processedText = " x ";
    EXPECT_EQ(e.displayText(), " x ");
    e.processedText = "Polished.";
    EXPECT_EQ(e.displayText(), "Polished.");
}

TEST(HistoryEntry, SharedFormatterUsesShortDateAndTime) {
    // The formatter takes the locale when it is first used (here: the only use in this program),
    // so the test does not depend on the LANG of the machine it runs on. ctest sets TZ=UTC.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    const std::string text = HistoryEntry::dateFormatter().string(utc(2026, 3, 14, 9, 5));
    EXPECT_NE(text.find("3/14/26"), std::string::npos) << text;
    EXPECT_NE(text.find("9:05"), std::string::npos) << text;
    EXPECT_EQ(&HistoryEntry::dateFormatter(), &HistoryEntry::dateFormatter());
}

}  // namespace
