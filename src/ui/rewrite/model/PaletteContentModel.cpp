#include "ui/rewrite/model/PaletteContentModel.h"

#include "text/Unicode.h"
#include "ui/rewrite/model/PalettePresentation.h"

#include <algorithm>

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

bool PaletteContentModel::isActionFocused(RewriteAction a) const {
    return focused_ && *focused_ < actions_.size() && actions_[*focused_] == a;
}

std::size_t PaletteContentModel::moved(std::size_t from, PaletteKey key) const {
    using namespace palette_layout;
    const std::size_t actions = actions_.size(), count = cardCount();
    const auto columns = static_cast<std::size_t>(kColumns), modeColumns = static_cast<std::size_t>(kModeColumns);
    const bool inModes = from >= actions;
    const std::size_t local = inModes ? from - actions : from;
    switch (key) {
        case PaletteKey::next: return (from + 1) % count;
        case PaletteKey::previous: return (from + count - 1) % count;
        case PaletteKey::right: return std::min(from + 1, count - 1);
        case PaletteKey::left: return from == 0 ? 0 : from - 1;
        case PaletteKey::down:
            if (!inModes && local + columns < actions) return from + columns;
            if (!inModes && !modes_.empty())
                return actions + std::min(local % columns, std::min(modes_.size(), modeColumns) - 1);
            if (inModes && local + modeColumns < modes_.size()) return from + modeColumns;
            return from;
        case PaletteKey::up:
            if (inModes && local >= modeColumns) return from - modeColumns;
            if (inModes && actions > 0) {
                // The action in the last row under this column, or the last action when that row is short.
                const std::size_t lastRowStart = (actions - 1) / columns * columns;
                return std::min(lastRowStart + local % modeColumns, actions - 1);
            }
            if (!inModes && local >= columns) return from - columns;
            return from;
        case PaletteKey::activate:
        case PaletteKey::escape: return from;
    }
    return from;
}

bool PaletteContentModel::moveFocus(PaletteKey key) {
    if (key == PaletteKey::activate || key == PaletteKey::escape || processing_ || cardCount() == 0) return false;
    const bool backwards = key == PaletteKey::up || key == PaletteKey::left || key == PaletteKey::previous;
    focused_ = focused_ ? moved(*focused_, key) : (backwards ? cardCount() - 1 : 0);
    notify();
    return true;
}

bool PaletteContentModel::activateFocused() {
    if (!focused_) return false;
    if (*focused_ < actions_.size()) return clickAction(actions_[*focused_]);
    return clickMode(*focused_ - actions_.size());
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
