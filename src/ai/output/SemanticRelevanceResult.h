#pragma once

#include <optional>
#include <string>

namespace vantrel {

// Whether a model's output may stand in for its source, and how close the call was.
struct SemanticRelevanceResult {
    bool isValid = true;
    // Set exactly when the output is rejected: "empty_output", "prompt_or_example_leakage",
    // "protected_terms_dropped", "no_short_input_content_retained", "low_content_overlap",
    // "unrelated_content_introduced" or "rewrite_unrelated_substitution".
    std::optional<std::string> reason;
    // Share of the source's important words that the output kept.
    double retainedImportantRatio = 1.0;
    // The output's important words that the source does not have.
    int introducedImportantCount = 0;
    // Valid, but close to rejection (polish mode only).
    bool isNearThreshold = false;

    friend bool operator==(const SemanticRelevanceResult&, const SemanticRelevanceResult&) = default;
};

}  // namespace vantrel
