/*
 * Finds the instruction text for a rewrite action id, passing it through RewriteAction first so
 * that an unknown id becomes fixWriting before the table is searched.
 */
#include "ai/PolishInstructions.h"

#include "rewrite/actions/RewriteAction.h"

namespace vantrel {

std::string_view polishInstruction(const std::optional<std::string>& actionId) {
    const RewriteAction action =
        actionId ? rewriteActionFromRawValue(*actionId).value_or(RewriteAction::fixWriting) : RewriteAction::fixWriting;
    const std::string_view id = rawValue(action);
    for (const auto& entry : kPolishInstructions)
        if (entry.actionId == id) return entry.text;
    // Reached only when no entry carries the action's id.
    return kPolishInstructions[0].text;
}

}  // namespace vantrel
