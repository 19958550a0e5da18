#include "ui/rewrite/model/PaletteContentModel.h"

#include "text/Unicode.h"
#include "ui/rewrite/model/PalettePresentation.h"

namespace vantrel {

PaletteContentModel::PaletteContentModel(std::vector<RewriteAction> visibleActions, std::vector<RewriteMode> modes,
                                         Handlers handlers)
    : actions_(std::move(visibleActions)), modes_(std::move(modes)), handlers_(std::move(handlers)) {}

void PaletteContentModel::notify() const {
    if (changed_) changed_();
}

void PaletteContentModel::setActionHovered(RewriteAction action, bool inside) {
    hoveredAction_ = inside ? std::optional(action) : std::nullopt;
    notify();
}

void PaletteContentModel::setModeHovered(std::size_t index, bool inside) {
    hoveredMode_ = inside ? std::optional(index) : std::nullopt;
    notify();
}

bool PaletteContentModel::clickAction(RewriteAction action) {
    if (processing_) return false;
    processing_ = true;
    hoveredAction_ = action;
    notify();
    if (handlers_.onAction) handlers_.onAction(action);
    return true;
}

bool PaletteContentModel::clickMode(std::size_t index) {
    if (processing_ || index >= modes_.size()) return false;
    processing_ = true;
    hoveredMode_ = index;
    notify();
    if (handlers_.onMode) handlers_.onMode(modes_[index]);
    return true;
}

void PaletteContentModel::close() {
    if (handlers_.onDismiss) handlers_.onDismiss();
}

std::string PaletteContentModel::actionLabel(RewriteAction action) {
    return std::string(displayName(action)) + ": " + std::string(palettePresentation(action).description);
}

std::string PaletteContentModel::actionHint(RewriteAction action) {
    const auto lowered = text::toUtf8(text::lowercased(text::fromUtf8(displayName(action))));
    return "Applies the " + lowered + " rewrite action to the selected text";
}

std::string PaletteContentModel::modeLabel(const RewriteMode& mode) { return mode.name + ": rewrite mode"; }

std::string PaletteContentModel::modeHint(const RewriteMode& mode) {
    return "Applies the " + mode.name + " rewrite mode to the selected text";
}

std::string PaletteContentModel::valueFor(bool hovered) const {
    if (processing_) return "Processing";
    return hovered ? "Hovered" : "Available";
}

std::string PaletteContentModel::actionValue(RewriteAction action) const { return valueFor(isActionHovered(action)); }

std::string PaletteContentModel::modeValue(std::size_t index) const { return valueFor(isModeHovered(index)); }

std::string PaletteContentModel::modeExcerpt(const RewriteMode& mode) {
    return promptExcerpt(mode.prompt, palette_layout::kModeExcerptLength);
}

}  // namespace vantrel
