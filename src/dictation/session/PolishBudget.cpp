/*
 * Decides whether a polish needs a time limit, and looks that limit up by provider and word count.
 */
#include "dictation/session/PolishBudget.h"

#include "text/Words.h"

namespace vantrel::PolishBudget {

bool shouldPolishWithoutTimeout(const AppSettings& settings, bool veryLowConfidence, PostProcessProvider effective) {
    return veryLowConfidence || !settings.postProcessEnabled || settings.polishLevel != PolishLevel::full ||
           effective == PostProcessProvider::ruleBased;
}

std::uint64_t polishTimeout(std::string_view text, std::optional<PostProcessProvider> provider) {
    const int words = text::whitespaceWordCount(text);
    const std::string_view id = rawValue(provider.value_or(PostProcessProvider::systemModel));
    const Row* row = &kBudgetTable[0];
    for (const auto& r : kBudgetTable)
        if (r.providerId == id) row = &r;
    // Both bounds are inclusive: with the system model 20 words get 2.0 s, 21 get 4.0 s and 81 get
    // 6.0 s.
    const double seconds = words <= 20 ? row->upTo20Words : words <= 80 ? row->upTo80Words : row->moreWords;
    // The cast truncates, so adding 0.5 rounds to the nearest nanosecond.
    return static_cast<std::uint64_t>(seconds * 1'000'000'000.0 + 0.5);
}

}  // namespace vantrel::PolishBudget
