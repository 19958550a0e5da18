#include "ui/settings/model/LanguageChoices.h"

#include "speech/RecognitionLocale.h"
#include "ui/settings/model/SettingsChoices.h"

namespace vantrel::ui::settings {
namespace {

constexpr std::string_view kAuto = "auto";

std::string_view labelOf(std::string_view value) {
    for (const auto& choice : kLanguageChoices)
        if (choice.value == value) return choice.label;
    return value;
}

}  // namespace

std::vector<LanguageChoice> languageChoices(std::string_view stored,
                                            const std::function<bool(const std::string&)>& recognizes,
                                            std::string_view systemLocale) {
    // The locale recognition ends up with: the one the setting asks for, or US English where
    // recognition has no recogniser for that one.
    auto used = [&](std::string_view value) {
        const std::string wanted = RecognitionLocale::preferredLocaleIdentifier(value, systemLocale);
        return recognizes && recognizes(wanted) ? wanted : std::string(RecognitionLocale::fallbackIdentifier);
    };
    std::vector<LanguageChoice> out;
    for (const auto& choice : kLanguageChoices) {
        LanguageChoice entry{std::string(choice.label), std::string(choice.value)};
        if (choice.value != kAuto) {
            const std::string locale = used(choice.value);
            entry.offered = locale == choice.value;
            if (!entry.offered) {
                if (choice.value != stored) continue;
                entry.label += " (recognised as " + std::string(labelOf(locale)) + ")";
            }
        }
        out.push_back(std::move(entry));
    }
    return out;
}

std::string languageRowSubtitle(const std::vector<LanguageChoice>& choices) {
    const std::string base = "Language used for speech recognition";
    std::vector<std::string_view> languages;
    for (const auto& choice : choices)
        if (choice.offered && choice.value != kAuto) languages.push_back(choice.label);
    if (languages.size() != 1) return base;
    return base + ". Only " + std::string(languages.front()) + " can be recognised here.";
}

}  // namespace vantrel::ui::settings
