#pragma once

#include "rewrite/actions/RewriteAction.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The theme colours the rewrite views name; the widgets map them onto the theme.
enum class ThemeTint { accent, accentLight, success, warning, destructive, textPrimary, textSecondary };

struct PaletteActionPresentation {
    RewriteAction action;
    std::string_view description;  // also the card's tooltip
    std::string_view symbol;
    ThemeTint tint;
};

inline constexpr std::array<PaletteActionPresentation, 9> kPaletteActionPresentations{{
    {RewriteAction::fixWriting, "Fix grammar, spelling, and punctuation", "checkmark.circle", ThemeTint::accent},
    {RewriteAction::makeShorter, "Shorten while keeping key points", "text.badge.minus", ThemeTint::warning},
    {RewriteAction::makeLonger, "Expand into a fuller version", "text.badge.plus", ThemeTint::accentLight},
    {RewriteAction::soundProfessional, "Clear, polished, work-ready tone", "briefcase", ThemeTint::accent},
    {RewriteAction::soundFriendly, "Warm, natural, conversational tone", "face.smiling", ThemeTint::success},
    {RewriteAction::soundConfident, "Direct tone with less hedging", "bolt.circle", ThemeTint::warning},
    {RewriteAction::bulletPoints, "Turn into concise bullets", "list.bullet", ThemeTint::accentLight},
    {RewriteAction::keyTakeaways, "Extract the important points", "text.badge.star", ThemeTint::accent},
    {RewriteAction::keepOriginal, "Light punctuation only", "lock", ThemeTint::textSecondary},
}};

const PaletteActionPresentation& palettePresentation(RewriteAction action);

namespace palette_layout {
inline constexpr int kWidth = 540;
inline constexpr int kColumns = 3;
inline constexpr int kCardHeight = 150;
inline constexpr int kGridSpacing = 8;
inline constexpr int kSideInset = 28;      // the cards' margin from the panel's sides
inline constexpr int kModeSpacing = 8;     // between mode cards, across and down
inline constexpr int kChrome = 142;        // header, paddings and privacy note
inline constexpr int kModesSection = 132;  // "Your Modes" and its first row
inline constexpr int kModeColumns = 2;     // mode cards wrap two to a row
inline constexpr int kModeRowStep = 80;    // each further row of mode cards
inline constexpr int kVisibleModeRows = 2;  // more rows scroll
inline constexpr int kBottomInset = 48;
// Room kept free between the palette and the edges of the free area: a laptop screen is shorter
// than the palette, which then keeps this much clear rather than touching the panels and edges.
inline constexpr int kScreenMargin = 24;
inline constexpr int kModeCardWidth = 220;
inline constexpr int kModeExcerptLength = 60;
inline constexpr double kFadeSeconds = 0.2;
}  // namespace palette_layout

// Every action whose id is not hidden, in display order; unknown and repeated ids change nothing.
std::vector<RewriteAction> visiblePaletteActions(const std::vector<std::string>& hiddenIds);
// The panel's height for that many action cards (one row is kept even for none) and mode cards.
int paletteHeight(std::size_t visibleActions, std::size_t modes);

// The first `limit` user-perceived characters, with "..." when the text is longer.
std::string promptExcerpt(std::string_view prompt, int limit);

}  // namespace vantrel
