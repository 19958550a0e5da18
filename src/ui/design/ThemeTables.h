#pragma once

// The design system's constants as plain data, readable without the toolkit (tests, tools).
// Theme.h turns them into Qt colours, gradients, fonts and animations.

#include "app/SettingsEnumerations.h"

#include <string_view>

namespace vantrel::ui {

// A colour with one value under a dark appearance and one under a light appearance.
struct AdaptiveHex {
    std::string_view dark;
    std::string_view light;
};

namespace palette {

inline constexpr AdaptiveHex background{"1c1c1e", "f5f5f7"};
inline constexpr AdaptiveHex panelBackground{"121214", "ffffff"};
inline constexpr AdaptiveHex surface{"1a1a1c", "f9f9fb"};
inline constexpr AdaptiveHex surfaceSecondary{"1e1e20", "f0f0f2"};
inline constexpr AdaptiveHex surfaceElevated{"252527", "e8e8ea"};
inline constexpr AdaptiveHex controlBackground{"2c2c2e", "dedee0"};
inline constexpr AdaptiveHex textPrimary{"ffffff", "1a1a1c"};
// Secondary text stays at least 4.5:1 against every surface of its appearance, the control
// background included.
inline constexpr AdaptiveHex textSecondary{"a0a0a5", "5e5e63"};
// A disabled control's label: plainly dimmer than text, still 3:1 against every surface.
inline constexpr AdaptiveHex textDisabled{"8a8a8f", "707075"};
// The accent deep enough for white text on it (4.5:1), as a selection's background.
inline constexpr std::string_view accentDeep = "5f40dc";
// Text in the accent's hue (links): the light accent on dark surfaces, the deep one on light ones.
inline constexpr AdaptiveHex accentText{"a78bfa", accentDeep};
// A delete or discard symbol, and error words: the red darker in light, lighter in dark, so it
// holds 4.5:1 on every surface, on its own faint red fill and on an error pill's.
inline constexpr AdaptiveHex destructiveInk{"fa8a8a", "9f1f15"};
// Success and warning as text or a symbol (a check mark, "Ready", a limit reached, a pill's label):
// the brand green and amber give 2.2:1 on a light surface, these hold 4.5:1 on every surface and
// on their own faint fill. The brand colours stay for fills and glows.
inline constexpr AdaptiveHex successInk{"4ade80", "15602f"};
inline constexpr AdaptiveHex warningInk{"fbbf24", "854010"};
inline constexpr AdaptiveHex border{"48484a", "d1d1d6"};
// A scroll bar's handle at rest and while dragged: a mark that holds 3:1 against every surface a
// scroll area lies on, in the appearance's own greys (a light handle on a dark page stood out as a
// foreign control).
inline constexpr AdaptiveHex scrollHandle{"7c7c81", "76767b"};
inline constexpr AdaptiveHex scrollHandlePressed{"a0a0a5", "5e5e63"};
inline constexpr AdaptiveHex sheetBackground{"1a1a1c", "f5f5f7"};

inline constexpr std::string_view accent = "7c5cff";
inline constexpr std::string_view accentLight = "a78bfa";
// The fill of a control whose label is white: the brand accent itself gives white text 4.35:1,
// this one, a shade deeper, 4.67:1.
inline constexpr std::string_view accentFill = "7756fa";
inline constexpr std::string_view textOnAccent = "ffffff";
inline constexpr std::string_view white = "ffffff";
inline constexpr std::string_view gray = "8e8e93";
inline constexpr std::string_view destructive = "ef4444";
inline constexpr std::string_view error = "ef4444";
inline constexpr std::string_view warning = "f59e0b";
inline constexpr std::string_view success = "22c55e";

}  // namespace palette

// A spring animation: response (seconds), damping fraction, blend duration (seconds).
struct Spring {
    double response;
    double dampingFraction;
    double blendDuration;
};

namespace motion {

inline constexpr Spring springQuick{0.25, 0.8, 0};   // pressed buttons and small state changes
inline constexpr Spring springSmooth{0.35, 0.75, 0};  // windows, popups, onboarding steps
inline constexpr Spring springGentle{0.45, 0.8, 0};   // pulsing and breathing effects

}  // namespace motion

// Glow geometry (points): radial gradients laid behind content.
struct GlowStyle {
    std::string_view hex;
    double opacity;
    double endRadius;
};
namespace glows {
inline constexpr GlowStyle accentGlow{palette::accent, 0.3, 150};
inline constexpr GlowStyle accentLightGlow{palette::accentLight, 0.2, 100};
}  // namespace glows

// Text that follows the user's text-size setting: its size at the standard setting times the
// setting's factor (0.85, 1, 1.15, 1.5).
constexpr double scaledFontSize(double base, FontSizeScale scale) { return base * sizeFactor(scale); }

}  // namespace vantrel::ui
