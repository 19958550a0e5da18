#pragma once

#include "rewrite/actions/RewriteAction.h"
#include "snippets/RewriteMode.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The keys the palette answers while it is shown. It never takes the keyboard focus from the
// application whose text it rewrites, so these arrive as keys taken system-wide for that time.
enum class PaletteKey { up, down, left, right, next, previous, activate, escape };

// The state behind the palette's cards: what is hovered, and whether a choice was made. The first
// click wins: it marks the palette as processing (every card disabled from then on) and calls the
// handler; this content never leaves that state, the next showing builds a new one.
class PaletteContentModel {
public:
    static constexpr std::string_view kTitle = "Rewrite with Vantrel";
    static constexpr std::string_view kSubtitle = "Choose how you'd like to improve your writing.";
    static constexpr std::string_view kModesLabel = "Your Modes";
    static constexpr std::string_view kPrivacyNote = "All processing is on-device. Your data stays private.";
    static constexpr std::string_view kCloseLabel = "Close rewrite palette";
    static constexpr std::string_view kCloseHint = "Dismisses the rewrite overlay without changing text";
    static constexpr std::string_view kCloseValue = "Palette open";
    static constexpr std::string_view kCloseTooltip = "Close";
    static constexpr std::string_view kPrivacyLabel = "Privacy note";

    struct Handlers {
        std::function<void(RewriteAction)> onAction;
        std::function<void(const RewriteMode&)> onMode;
        std::function<void()> onDismiss;
    };

    PaletteContentModel(std::vector<RewriteAction> visibleActions, std::vector<RewriteMode> modes, Handlers handlers);

    const std::vector<RewriteAction>& visibleActions() const { return actions_; }
    const std::vector<RewriteMode>& modes() const { return modes_; }
    bool isProcessing() const { return processing_; }
    std::optional<RewriteAction> hoveredAction() const { return hoveredAction_; }
    // The keyboard's card: an index over the action cards, then the mode cards; none until the
    // first arrow or Tab.
    std::optional<std::size_t> focusedCard() const { return focused_; }
    std::size_t cardCount() const { return actions_.size() + modes_.size(); }
    bool isActionFocused(RewriteAction a) const;
    bool isModeFocused(std::size_t i) const { return focused_ == actions_.size() + i; }
    // Arrows move through the grid (actions three to a row, then the modes two to a row), Tab and
    // Shift+Tab through every card in order, wrapping; the first move focuses the first card (or
    // the last, going back). False for a key that moves nothing (activate, escape).
    bool moveFocus(PaletteKey key);
    // Runs the focused card as a click does; false when no card has the focus.
    bool activateFocused();
    std::optional<std::size_t> hoveredMode() const { return hoveredMode_; }

    void setActionHovered(RewriteAction action, bool inside);
    void setModeHovered(std::size_t index, bool inside);
    // False when the palette was already processing (the click does nothing).
    bool clickAction(RewriteAction action);
    bool clickMode(std::size_t index);
    void close();

    bool isActionHovered(RewriteAction a) const { return hoveredAction_ == a; }
    bool isModeHovered(std::size_t i) const { return hoveredMode_ == i; }
    bool showsActionSpinner(RewriteAction a) const { return processing_ && isActionHovered(a); }
    bool showsModeSpinner(std::size_t i) const { return processing_ && isModeHovered(i); }

    // Accessibility texts of the cards.
    static std::string actionLabel(RewriteAction action);
    static std::string actionHint(RewriteAction action);
    static std::string modeLabel(const RewriteMode& mode);
    static std::string modeHint(const RewriteMode& mode);
    std::string actionValue(RewriteAction action) const;
    std::string modeValue(std::size_t index) const;
    // The mode card's second line.
    static std::string modeExcerpt(const RewriteMode& mode);

    // Observers (the widget) hear of every state change.
    void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

private:
    std::string valueFor(bool hovered) const;
    std::size_t moved(std::size_t from, PaletteKey key) const;
    void notify() const;

    std::vector<RewriteAction> actions_;
    std::vector<RewriteMode> modes_;
    Handlers handlers_;
    std::optional<RewriteAction> hoveredAction_;
    std::optional<std::size_t> hoveredMode_;
    std::optional<std::size_t> focused_;
    bool processing_ = false;
    std::function<void()> changed_;
};

}  // namespace vantrel
