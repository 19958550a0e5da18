#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::ui::settings {

// One entry of the transcription-language picker.
struct LanguageChoice {
    std::string label;
    std::string value;
    bool offered = true;  // false: listed only because it is stored, so the picker still reads it
};

// The transcription-language picker's entries: Auto-detect, and each fixed language whose choice
// recognition here really follows. A language that would be recognised as another is not offered;
// stored (an older document, another computer), it is listed, greyed, naming what it does here.
// `recognizes` answers whether recognition has a recogniser for a locale ("en-GB").
std::vector<LanguageChoice> languageChoices(std::string_view stored,
                                            const std::function<bool(const std::string&)>& recognizes,
                                            std::string_view systemLocale);

// The row's subtitle: what the setting is for, and, where recognition has a single language,
// which one (Auto-detect then means that one too).
std::string languageRowSubtitle(const std::vector<LanguageChoice>& choices);

}  // namespace vantrel::ui::settings
