#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel {

// Which locale recognition uses for the language setting.
struct RecognitionLocale {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> languageToLocaleIdentifier = {{
        {"en", "en-US"},
        {"es", "es-ES"},
        {"fr", "fr-FR"},
        {"de", "de-DE"},
        {"zh", "zh-CN"},
        {"ja", "ja-JP"},
        {"ko", "ko-KR"},
    }};
    static constexpr std::string_view fallbackIdentifier = "en-US";

    // The English variants file transcription tries, in this order.
    static const std::vector<std::string>& englishLocaleVariants();

    // "auto" is the system locale; a language of the table its locale; anything else en-US.
    static std::string preferredLocaleIdentifier(std::string_view selectedLanguage, std::string_view systemLocale);
};

}  // namespace vantrel
