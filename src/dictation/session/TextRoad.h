#pragma once

#include "dictation/FocusedFieldKind.h"
#include "dictation/VoiceCommand.h"
#include "dictation/session/PolishRouter.h"
#include "polish/IntelligenceContext.h"

#include <functional>
#include <string>
#include <string_view>

namespace vantrel {

// The road from a dictation's transcript, once learned corrections are applied, to the text it
// pastes: the spoken editing commands, the polish, the safety net, in that order. The session
// applies the commands as soon as its transcript is chosen and runs the rest on its polish worker
// against its time budget; `vantrel-cli polish` runs the whole road at once. Both go through
// these functions, so what the command line prints is what a dictation with the same settings
// pastes.
class TextRoad {
public:
    // What the safety net needs of the dictation's settings.
    struct Checking {
        bool autoCorrectHesitations = true;
        IntelligenceContext cleanupContext;  // the settings' context without a rewrite action
    };

    // The spoken editing commands, first step of the road. A dictated "period" or "question mark"
    // ends a sentence for them as a typed one does, though the polish writes the mark later.
    // Clauses are read with the installed rule polisher's English sources.
    static VoiceCommandResult applyCommands(std::string_view transcript);

    // `polish`'s text of the edited transcript, through the safety net. The text of a password or
    // card field skips the net: it is pasted as spoken.
    static PolishOutcome polishAndCheck(const std::string& edited, FocusedFieldKind fieldKind, const Checking& checking,
                                        const std::function<PolishOutcome()>& polish);

    struct Result {
        VoiceCommandResult edited;
        PolishOutcome pasted;
    };
    // The whole road, with the router's polish; `request` says everything but its text.
    static Result run(std::string_view transcript, PolishRequest request, const Checking& checking,
                      const PolishRouter& router);
};

}  // namespace vantrel
