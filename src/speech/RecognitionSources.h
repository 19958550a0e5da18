#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

// The settings fields recognition reads, as they are at the moment of a request.
struct RecognitionSettings {
    std::string selectedLanguage = "auto";
    std::vector<std::string> protectedWords;
    std::vector<std::string> customKeywords;
    std::map<std::string, std::string> customReplacements;
};

// Where recognition reads what it needs of the rest of the application. The application wires
// these at launch (settings from the application state, the frontmost application's name from
// the smart context, the learned corrections' vocabulary from the correction memory); an unset
// source reads as nothing.
struct RecognitionSources {
    std::function<RecognitionSettings()> settings;
    std::function<std::optional<std::string>()> frontmostAppName;
    // The stored recent terms (read on the memory's own queue).
    std::function<std::vector<std::string>()> recentTerms;
    // The corrected forms of up to `limit` learned corrections (read on the memory's own queue).
    std::function<std::vector<std::string>(int limit)> contextualVocabulary;
};

}  // namespace vantrel
