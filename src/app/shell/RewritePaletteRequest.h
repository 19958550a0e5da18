#pragma once

#include "app/AppSettings.h"
#include "platform/Workspace.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// What the rewrite palette opens with, decided from the front application, the selection read
// from it and the last delivered dictation.
struct RewritePaletteRequest {
    std::optional<std::string> selectedText;  // trimmed, never empty
    std::string previewText;                  // the selection, else the last delivered text
    // The application holding the selection did not answer, so the selection is not known: the
    // palette says so. With no last text either, there is nothing to rewrite (previewText empty)
    // and that is all it does.
    bool selectionUnreadable = false;
    // The copy keys could not be sent, so the selection is not known either: the palette says
    // so, and that it works on the last delivered text instead when there is one.
    bool selectionNotCopied = false;
    std::vector<RewriteMode> modes;  // the enabled ones, in stored order
    std::vector<std::string> hiddenActions;
    // The application to rewrite in; none when it was this application or there was none.
    std::optional<platform::RunningApplication> target;
    // Its window whose selection was read (the one in front when it was read), when the desktop
    // said; only with a target.
    std::optional<platform::WindowId> targetWindow;

    // Nothing when there is no text at all (no selection, nothing dictated yet) and nothing to say.
    static std::optional<RewritePaletteRequest> decide(const std::optional<platform::RunningApplication>& front,
                                                       const std::optional<std::string>& selection,
                                                       const std::string& lastPolishedText, const AppSettings& settings,
                                                       std::string_view ownApplicationId,
                                                       bool selectionUnreadable = false,
                                                       bool selectionNotCopied = false,
                                                       std::optional<platform::WindowId> window = std::nullopt);
};

}  // namespace vantrel
