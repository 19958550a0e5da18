/*
 * Turns the language setting into a locale identifier through a small table, and keeps the list of
 * English variants.
 */
#include "speech/RecognitionLocale.h"

namespace vantrel {

const std::vector<std::string>& RecognitionLocale::englishLocaleVariants() {
    static const std::vector<std::string> variants = {"en-US", "en-IN", "en-GB", "en-AU", "en-CA"};
    return variants;
}

std::string RecognitionLocale::preferredLocaleIdentifier(std::string_view selectedLanguage,
                                                         std::string_view systemLocale) {
    if (selectedLanguage == "auto") return std::string(systemLocale);
    // The match is exact and case-sensitive: "fr" gives "fr-FR", but "FR" falls through to
    // "en-US".
    for (const auto& [language, identifier] : languageToLocaleIdentifier)
        if (language == selectedLanguage) return std::string(identifier);
    return std::string(fallbackIdentifier);
}

}  // namespace vantrel
