#pragma once

#include <string>

namespace vantrel {

struct AppSettings;

// The seven optional rules of the rule-based polisher, switchable per request.
struct PolishToggles {
    bool activeVoiceRewrite = true;
    bool emailComposition = true;
    bool hedgingRemoval = true;
    bool runOnSplitting = true;
    bool toneVocabularySwap = true;
    bool jargonSimplify = true;
    bool shortenLongSentences = true;

    // The seven "polishEnable..." flags of the settings, in field order.
    static PolishToggles fromSettings(const AppSettings& settings);

    // "PolishToggles(activeVoiceRewrite: true, emailComposition: true, ...)", as the polisher logs it.
    std::string description() const;

    friend bool operator==(const PolishToggles&, const PolishToggles&) = default;
};

}  // namespace vantrel
