#pragma once

#include "app/SettingsEnumerations.h"
#include "polish/PolishToggles.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

struct AppSettings;

// What a polisher is told about one request. Built by the dictation session when recording starts
// and by the rewrite service for its rule-based fallbacks; copied freely.
struct IntelligenceContext {
    RefinementTone tone = RefinementTone::professional;
    bool autoCorrectHesitations = true;
    Conciseness conciseness = Conciseness::standard;
    JargonHandling jargonHandling = JargonHandling::preserve;
    std::vector<std::string> protectedWords;
    std::vector<std::string> customKeywords;
    std::map<std::string, std::string> customReplacements;
    std::optional<std::string> calendarEventName;
    PunctuationMode punctuationMode = PunctuationMode::auto_;
    std::optional<std::string> polishRewriteActionId;
    // Absent: the rule-based polisher takes the seven settings flags instead.
    std::optional<PolishToggles> polishToggles;

    // The context of a dictation: the per-application `tone` (from the smart context), everything
    // else from the settings, the toggles always present and no calendar event.
    static IntelligenceContext fromSettings(const AppSettings& settings, RefinementTone tone);

    friend bool operator==(const IntelligenceContext&, const IntelligenceContext&) = default;
};

}  // namespace vantrel
