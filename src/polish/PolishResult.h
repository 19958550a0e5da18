#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

// What the rule-based polisher returns: the text and an account of what it did.
struct PolishResult {
    std::string text;
    // In pipeline order: every stage that changed the text, plus "protectRegions(N)" and
    // "protectUserWords(N)" for the protection stages that hid N >= 1 regions.
    std::vector<std::string> appliedRules;
    std::vector<std::string> warnings;
    // Stage label -> wall-clock milliseconds.
    std::map<std::string, double> stageTimings;
    // 0.0 to 1.0.
    double confidence = 1.0;
    // In pipeline order: every stage whose output differed from its input.
    std::vector<std::string> changedStages;
    // Why the polished text was thrown away and the source given back as heard (the facts it lost,
    // in the warnings' words); nothing when it was not.
    std::optional<std::string> keptAsHeard = std::nullopt;

    friend bool operator==(const PolishResult&, const PolishResult&) = default;
};

}  // namespace vantrel
