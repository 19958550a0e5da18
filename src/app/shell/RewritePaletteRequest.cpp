#include "app/shell/RewritePaletteRequest.h"

#include "text/Whitespace.h"

namespace vantrel {

std::optional<RewritePaletteRequest> RewritePaletteRequest::decide(
    const std::optional<platform::RunningApplication>& front, const std::optional<std::string>& selection,
    const std::string& lastPolishedText, const AppSettings& settings, std::string_view ownApplicationId,
    bool selectionUnreadable, bool selectionNotCopied, std::optional<platform::WindowId> window) {
    std::optional<std::string> selected;
    if (selection) {
        auto text = text::trimmed(*selection);
        if (!text.empty()) selected = std::move(text);
    }
    RewritePaletteRequest request;
    request.selectionUnreadable = selectionUnreadable;
    request.selectionNotCopied = selectionNotCopied;
    if (!selected && lastPolishedText.empty()) {
        if (!selectionUnreadable && !selectionNotCopied) return std::nullopt;
        return request;
    }

    request.previewText = selected.value_or(lastPolishedText);
    request.selectedText = std::move(selected);
    for (const auto& mode : settings.rewriteModes)
        if (mode.isEnabled) request.modes.push_back(mode);
    request.hiddenActions = settings.paletteHiddenRewriteActions;
    // A missing front application counts as this one: there is nothing to rewrite in.
    const auto frontId = front ? front->bundleIdentifier : std::nullopt;
    if (front && frontId != std::optional<std::string>(std::string(ownApplicationId))) {
        request.target = front;
        request.targetWindow = window;
    }
    return request;
}

}  // namespace vantrel
