#pragma once

#include "speech/RecognitionSources.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The contextual strings every recognition request carries: words the recognizer should favour.
struct RecognitionHints {
    static constexpr std::array<std::string_view, 5> fixedHints = {"Vantrel", "SaaS", "founders", "developers",
                                                                  "operators"};
    static constexpr int correctionVocabularyLimit = 50;

    struct Inputs {
        RecognitionSettings settings;
        std::optional<std::string> frontmostAppName;
        std::vector<std::string> recentTerms;
        std::vector<std::string> correctionVocabulary;
    };

    // Each distinct string once (canonically equivalent spellings count as one), sorted by code
    // point.
    static std::vector<std::string> contextualStrings(const Inputs& inputs);
};

}  // namespace vantrel
