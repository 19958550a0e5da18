/*
 * Turns the user's settings into the owned, per-request value a polisher works from, with the tone
 * passed in separately because it varies by application.
 */
#include "polish/IntelligenceContext.h"

#include "app/AppSettings.h"

namespace vantrel {

IntelligenceContext IntelligenceContext::fromSettings(const AppSettings& settings, RefinementTone tone) {
    IntelligenceContext context;
    context.tone = tone;
    context.autoCorrectHesitations = settings.autoCorrectHesitations;
    context.conciseness = settings.conciseness;
    context.jargonHandling = settings.jargonHandling;
    context.protectedWords = settings.protectedWords;
    context.customKeywords = settings.customKeywords;
    context.customReplacements = settings.customReplacements;
    // Already the default; written out because settings hold no event, so a caller that has one
    // must assign it after this returns.
    context.calendarEventName = std::nullopt;
    context.punctuationMode = settings.punctuationMode;
    context.polishRewriteActionId = settings.defaultPolishRewriteActionId;
    context.polishToggles = PolishToggles::fromSettings(settings);
    return context;
}

}  // namespace vantrel
