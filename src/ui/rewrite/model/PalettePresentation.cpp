#include "ui/rewrite/model/PalettePresentation.h"

#include "text/Unicode.h"

#include <algorithm>

namespace vantrel {

const PaletteActionPresentation& palettePresentation(RewriteAction action) {
    return kPaletteActionPresentations[static_cast<std::size_t>(action)];
}

std::vector<RewriteAction> visiblePaletteActions(const std::vector<std::string>& hiddenIds) {
    std::vector<RewriteAction> visible;
    for (auto action : allRewriteActions())
        if (std::find(hiddenIds.begin(), hiddenIds.end(), rawValue(action)) == hiddenIds.end()) visible.push_back(action);
    return visible;
}

int paletteHeight(std::size_t visibleActions, std::size_t modes) {
    using namespace palette_layout;
    const int rows = visibleActions == 0 ? 1 : static_cast<int>((visibleActions + kColumns - 1) / kColumns);
    const int modeRows = std::min(static_cast<int>((modes + kModeColumns - 1) / kModeColumns), kVisibleModeRows);
    const int modesHeight = modeRows == 0 ? 0 : kModesSection + (modeRows - 1) * kModeRowStep;
    return kCardHeight * rows + kGridSpacing * (rows - 1) + kChrome + modesHeight + kBottomInset;
}

std::string promptExcerpt(std::string_view prompt, int limit) {
    const icu::UnicodeString text = text::fromUtf8(prompt);
    if (text::graphemeCount(text) <= limit) return std::string(prompt);
    return text::toUtf8(text.tempSubString(0, text::offsetAfterGraphemes(text, limit))) + "...";
}

}  // namespace vantrel
