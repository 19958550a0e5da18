#include "dictation/session/TextRoad.h"

#include "dictation/session/SafetyNet.h"
#include "polish/RuleBasedPolisher.h"
#include "polish/Stage1Normalization.h"

namespace vantrel {

VoiceCommandResult TextRoad::applyCommands(std::string_view transcript) {
    // The rule polish's sources: the commands and the polish read clauses alike.
    return VoiceCommand::applyCommands(transcript, &spokenSentenceEnds, RuleBasedPolisher::shared().english());
}

PolishOutcome TextRoad::polishAndCheck(const std::string& edited, FocusedFieldKind fieldKind, const Checking& checking,
                                       const std::function<PolishOutcome()>& polish) {
    PolishOutcome outcome = polish();
    if (isProtected(fieldKind)) return outcome;
    const SafetyNet::Input in{.polishedText = outcome.text,
                              .providerId = outcome.providerId,
                              .forcePreviewReason = outcome.forcePreviewReason,
                              .transcript = edited,
                              .autoCorrectHesitations = checking.autoCorrectHesitations,
                              .cleanupContext = checking.cleanupContext};
    auto out = SafetyNet::apply(in, SafetyNet::standardChecks());
    outcome.text = std::move(out.text);
    outcome.providerId = std::move(out.providerId);
    outcome.forcePreviewReason = std::move(out.forcePreviewReason);
    return outcome;
}

TextRoad::Result TextRoad::run(std::string_view transcript, PolishRequest request, const Checking& checking,
                               const PolishRouter& router) {
    Result result{applyCommands(transcript), {}};
    request.text = result.edited.text;
    result.pasted = polishAndCheck(request.text, request.fieldKind, checking, [&] { return router.polish(request); });
    return result;
}

}  // namespace vantrel
