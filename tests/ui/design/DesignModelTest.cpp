#include "ui/design/Contrast.h"

#include "ui/design/FlowArrangement.h"
#include "ui/design/HexColor.h"
#include "ui/design/SpringMotion.h"
#include "ui/design/SymbolTint.h"
#include "ui/design/ThemeTables.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <string>
#include <utility>
#include <vector>

namespace vantrel::ui {
namespace {

TEST(Contrast, RatiosOfKnownPairs) {
    struct Case {
        Rgba foreground;
        Rgba background;
        double ratio;
    };
    const Case cases[] = {
        {{0, 0, 0, 255}, {255, 255, 255, 255}, 21.0},
        {{255, 255, 255, 255}, {0, 0, 0, 255}, 21.0},  // the same either way round
        {{119, 119, 119, 255}, {255, 255, 255, 255}, 4.48},
        {{128, 128, 128, 255}, {128, 128, 128, 255}, 1.0},
        {{0, 0, 0, 0}, {255, 255, 255, 255}, 1.0},        // transparent text does not show at all
        {{0, 0, 0, 128}, {255, 255, 255, 255}, 4.0},      // half black over white is mid grey
    };
    for (const auto& c : cases) EXPECT_NEAR(contrastRatio(c.foreground, c.background), c.ratio, 0.01);
}

// Every text colour of the theme against every surface it is drawn on, in both appearances:
// text (placeholder text is secondary text) at least 4.5:1, a disabled label at least 3:1 and
// dimmer than secondary text so it does not read as enabled.
TEST(Contrast, ThemeTextOnEverySurfaceInBothAppearances) {
    const std::pair<const char*, AdaptiveHex> surfaces[] = {
        {"background", palette::background},   {"panelBackground", palette::panelBackground},
        {"surface", palette::surface},         {"surfaceSecondary", palette::surfaceSecondary},
        {"surfaceElevated", palette::surfaceElevated}, {"controlBackground", palette::controlBackground},
        {"sheetBackground", palette::sheetBackground},
    };
    struct Text {
        const char* name;
        AdaptiveHex color;
        double least;
    };
    const Text texts[] = {
        {"textPrimary", palette::textPrimary, kTextContrast},
        {"textSecondary", palette::textSecondary, kTextContrast},
        {"accentText", palette::accentText, kTextContrast},
        {"textDisabled", palette::textDisabled, kGraphicContrast},
        // Status words ("Ready", a limit reached, an error) and a pill's label.
        {"successInk", palette::successInk, kTextContrast},
        {"warningInk", palette::warningInk, kTextContrast},
        {"destructiveInk", palette::destructiveInk, kTextContrast},
    };
    for (const bool dark : {true, false}) {
        auto pick = [dark](AdaptiveHex c) { return opaqueColorFromHex(dark ? c.dark : c.light); };
        for (const auto& [surfaceName, surface] : surfaces) {
            for (const auto& text : texts) {
                SCOPED_TRACE(std::string(dark ? "dark " : "light ") + text.name + " on " + surfaceName);
                EXPECT_GE(contrastRatio(pick(text.color), pick(surface)), text.least);
            }
            EXPECT_LT(contrastRatio(pick(palette::textDisabled), pick(surface)),
                      contrastRatio(pick(palette::textSecondary), pick(surface)))
                << surfaceName;
        }
    }
    // White text on the deep accent (a selection) and on an accent-filled button.
    for (const auto fill : {palette::accentDeep, palette::accentFill})
        EXPECT_GE(contrastRatio(opaqueColorFromHex(palette::textOnAccent), opaqueColorFromHex(fill)), kTextContrast) << fill;
}

// Symbols are graphics (3:1): each ink on every surface and on its own faint fill over each
// surface (the delete button's 8%, a status pill's 12%, whose label is text and needs 4.5:1), in
// both appearances.
TEST(Contrast, SymbolsOnEverySurfaceAndTheirOwnFillInBothAppearances) {
    const AdaptiveHex surfaces[] = {palette::background,       palette::panelBackground, palette::surface,
                                    palette::surfaceSecondary, palette::surfaceElevated, palette::controlBackground,
                                    palette::sheetBackground};
    struct Symbol {
        const char* name;
        AdaptiveHex ink;
        std::optional<AdaptiveHex> tint;  // a faint fill of this colour under the symbol
        double tintOpacity = 0;
        double least = kGraphicContrast;
    };
    constexpr AdaptiveHex red{palette::destructive, palette::destructive};
    const Symbol symbols[] = {
        {"destructiveInk", palette::destructiveInk, std::nullopt},
        {"destructiveInk on its red fill", palette::destructiveInk, red, 0.08},
        {"textSecondary", palette::textSecondary, std::nullopt},
        {"textPrimary", palette::textPrimary, std::nullopt},
        {"accent", {palette::accent, palette::accent}, std::nullopt},
        {"successInk", palette::successInk, std::nullopt},
        {"warningInk", palette::warningInk, std::nullopt},
        {"successInk pill", palette::successInk, palette::successInk, 0.12, kTextContrast},
        {"warningInk pill", palette::warningInk, palette::warningInk, 0.12, kTextContrast},
        {"destructiveInk pill", palette::destructiveInk, palette::destructiveInk, 0.12, kTextContrast},
    };
    for (const bool dark : {true, false}) {
        auto pick = [dark](AdaptiveHex c) { return opaqueColorFromHex(dark ? c.dark : c.light); };
        for (const auto& surface : surfaces) {
            for (const auto& symbol : symbols) {
                Rgba under = pick(surface);
                if (symbol.tint) {
                    Rgba tint = pick(*symbol.tint);
                    tint.alpha = static_cast<std::uint8_t>(symbol.tintOpacity * 255);
                    under = composite(tint, under);
                }
                SCOPED_TRACE(std::string(dark ? "dark " : "light ") + symbol.name + " on " +
                             std::string(dark ? surface.dark : surface.light));
                EXPECT_GE(contrastRatio(pick(symbol.ink), under), symbol.least);
            }
        }
    }
}

// White labels on status colours (a grey, green or amber button) get a fill dark enough to read.
TEST(Contrast, StatusFillsUnderWhiteTextAreDarkenedUntilTheyRead) {
    const Rgba white{255, 255, 255, 255};
    for (const std::string_view fill : {palette::textSecondary.dark, palette::textSecondary.light, palette::success,
                                        palette::warning, palette::destructive, palette::accentFill}) {
        const Rgba original = opaqueColorFromHex(fill);
        const Rgba shown = fillUnderLightInk(original, white, kTextContrast);
        EXPECT_GE(contrastRatio(white, shown), kTextContrast) << fill;
        if (contrastRatio(white, original) >= kTextContrast) {
            EXPECT_EQ(shown, original) << fill << " already reads";
        }
    }
}

// The keyboard focus ring, computed from the theme's colours: on every control that draws one it
// holds 3:1 against what lies on either side of it, in both appearances. A ring on a neutral
// control runs along its edge, between the control's fill and the surface around it; on a control
// filled to its edge with a colour (a primary button, a checked switch or chip) it runs inside the
// fill. The old rings (accent at 60 % on a selected chip, the light accent on a primary button)
// gave 1.2:1 and 1.7:1.
TEST(Contrast, FocusRingsHoldThreeToOneAgainstTheirSurroundingsInBothAppearances) {
    const AdaptiveHex surfaces[] = {palette::background, palette::panelBackground, palette::surface,
                                    palette::surfaceElevated, palette::sheetBackground};
    struct Control {
        const char* name;
        std::optional<AdaptiveHex> neutralFill;      // the control's own fill where the ring meets it
        std::optional<std::string_view> colourFill;  // or an accent fill the ring runs inside
    };
    const Control controls[] = {
        {"secondary button, unchecked chip or switch", palette::controlBackground, std::nullopt},
        {"card, row or text field", palette::surface, std::nullopt},
        {"transparent tool button", std::nullopt, std::nullopt},
        {"primary button", std::nullopt, palette::accentFill},
        {"selected chip, checked switch", std::nullopt, palette::accent},
        {"selection", std::nullopt, palette::accentDeep},
    };
    for (const bool dark : {true, false}) {
        auto pick = [dark](AdaptiveHex c) { return opaqueColorFromHex(dark ? c.dark : c.light); };
        for (const auto& control : controls) {
            std::vector<std::vector<Rgba>> sides;  // the neighbours the ring is drawn between
            if (control.colourFill) {
                sides.push_back({opaqueColorFromHex(*control.colourFill)});
            } else {
                for (const auto surface : surfaces) {
                    std::vector<Rgba> around{pick(surface)};
                    if (control.neutralFill) around.push_back(pick(*control.neutralFill));
                    sides.push_back(around);
                }
            }
            for (const auto& neighbours : sides) {
                const Rgba ink = focusRingInk(
                    dark, control.colourFill
                              ? neighbours
                              : std::vector<Rgba>{pick(palette::background), pick(palette::surface),
                                                  pick(palette::panelBackground), pick(palette::surfaceElevated),
                                                  pick(palette::controlBackground)});
                for (const Rgba& n : neighbours) {
                    SCOPED_TRACE(std::string(dark ? "dark " : "light ") + control.name);
                    EXPECT_GE(contrastRatio(ink, n), kGraphicContrast);
                }
            }
        }
    }
}

// Scroll bar handles, at rest and dragged, against every surface a scroll area lies on: 3:1 in
// both appearances, in the appearance's own greys (dark handles on a dark page).
TEST(Contrast, ScrollBarHandlesHoldThreeToOneOnEverySurfaceInBothAppearances) {
    const AdaptiveHex surfaces[] = {palette::background,       palette::panelBackground, palette::surface,
                                    palette::surfaceSecondary, palette::surfaceElevated, palette::sheetBackground};
    for (const bool dark : {true, false}) {
        auto pick = [dark](AdaptiveHex c) { return opaqueColorFromHex(dark ? c.dark : c.light); };
        for (const auto handle : {palette::scrollHandle, palette::scrollHandlePressed}) {
            for (const auto surface : surfaces) {
                SCOPED_TRACE(std::string(dark ? "dark " : "light ") + std::string(dark ? handle.dark : handle.light) +
                             " on " + std::string(dark ? surface.dark : surface.light));
                EXPECT_GE(contrastRatio(pick(handle), pick(surface)), kGraphicContrast);
            }
            // A dark page's handle is a grey darker than its light text, not a light control.
            if (dark)
                EXPECT_LT(relativeLuminance(pick(palette::scrollHandle)),
                          relativeLuminance(pick(palette::textSecondary)));
        }
    }
}

TEST(HexColor, ReadsTheThreeSixAndEightDigitForms) {
    struct Case {
        std::string text;
        Rgba expected;
    };
    const Case cases[] = {
        {"7c5cff", {124, 92, 255, 255}},
        {"#7c5cff", {124, 92, 255, 255}},
        {"  7c5cff \n", {124, 92, 255, 255}},
        {"fff", {255, 255, 255, 255}},
        {"f0a", {255, 0, 170, 255}},
        {"80ff0000", {255, 0, 0, 128}},           // alpha first
        {"0x7c5cff", {124, 92, 255, 0}},          // eight characters: read as AARRGGBB, alpha 0
        {"12345", {1, 1, 0, 1}},                  // unknown length: practically transparent
        {"", {1, 1, 0, 1}},
        {"zzzzzz", {0, 0, 0, 255}},               // six characters, no digit read: black
        {"7c5czz", {0, 0x7c, 0x5c, 255}},         // the scan stops at the first non-digit
    };
    for (const auto& c : cases) EXPECT_EQ(colorFromHex(c.text), c.expected) << '"' << c.text << '"';
}

TEST(HexColor, AdaptiveReadingIsAlwaysOpaqueRrggbb) {
    EXPECT_EQ(opaqueColorFromHex("1c1c1e"), (Rgba{0x1c, 0x1c, 0x1e, 255}));
    EXPECT_EQ(opaqueColorFromHex("#f5f5f7"), (Rgba{0xf5, 0xf5, 0xf7, 255}));
    EXPECT_EQ(opaqueColorFromHex("fff"), (Rgba{0, 0x0f, 0xff, 255}));
}

TEST(ThemeTables, ScaledFontSizesFollowTheSetting) {
    struct Case {
        FontSizeScale scale;
        double base14;
        double base11;
    };
    const Case cases[] = {{FontSizeScale::small, 11.9, 9.35},
                          {FontSizeScale::standard, 14, 11},
                          {FontSizeScale::large, 16.1, 12.65},
                          {FontSizeScale::extraLarge, 21, 16.5}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(scaledFontSize(14, c.scale), c.base14);
        EXPECT_DOUBLE_EQ(scaledFontSize(11, c.scale), c.base11);
    }
}

TEST(SpringMotion, SettlesNearItsTargetWithinItsSettleTime) {
    for (const Spring& s : {motion::springQuick, motion::springSmooth, motion::springGentle}) {
        const double settle = springSettleSeconds(s);
        EXPECT_GT(settle, s.response * 0.5);
        EXPECT_LT(settle, s.response * 2.0);
        EXPECT_NEAR(springProgress(s, settle), 1.0, 0.01);
        EXPECT_DOUBLE_EQ(springProgress(s, 0), 0.0);
    }
    // The quicker spring is further along at the same moment.
    EXPECT_GT(springProgress(motion::springQuick, 0.1), springProgress(motion::springGentle, 0.1));
}

TEST(SymbolTint, KnownNamesOnlyExactly) {
    EXPECT_EQ(symbolTintCategory("globe"), SymbolTint::blue);
    EXPECT_EQ(symbolTintCategory("mic.fill"), SymbolTint::red);
    EXPECT_EQ(symbolTintCategory("sparkles"), SymbolTint::purple);
    EXPECT_EQ(symbolTintCategory("laptopcomputer"), SymbolTint::gray);
    EXPECT_EQ(symbolTintCategory("Globe"), std::nullopt);
    EXPECT_EQ(symbolTintCategory("globe "), std::nullopt);
    EXPECT_EQ(symbolTintCategory("not.a.symbol"), std::nullopt);
    ASSERT_TRUE(symbolTintRgb(SymbolTint::pink).has_value());
    EXPECT_DOUBLE_EQ(symbolTintRgb(SymbolTint::pink)->blue, 0.55);
    EXPECT_FALSE(symbolTintRgb(SymbolTint::primary).has_value());
}

std::vector<FlowSize> widths(std::initializer_list<double> w, double height = 20) {
    std::vector<FlowSize> out;
    for (double x : w) out.push_back({x, height});
    return out;
}

TEST(FlowArrangement, WrapsRowsAtTheWidth) {
    const auto a = arrangeFlow(widths({50, 50, 50}), 120, 8);
    EXPECT_EQ(a.positions, (std::vector<FlowPosition>{{0, 0}, {58, 0}, {0, 28}}));
    EXPECT_DOUBLE_EQ(a.height, 48);
}

TEST(FlowArrangement, OverwideChildOverflowsItsOwnRow) {
    const auto a = arrangeFlow(widths({200, 30}), 120, 8);
    EXPECT_EQ(a.positions, (std::vector<FlowPosition>{{0, 0}, {0, 28}}));
}

TEST(FlowArrangement, RowsAreTopAlignedAndTheNextStartsBelowTheTallest) {
    const std::vector<FlowSize> children{{40, 10}, {40, 30}, {40, 10}};
    const auto a = arrangeFlow(children, 90, 5);
    EXPECT_EQ(a.positions, (std::vector<FlowPosition>{{0, 0}, {45, 0}, {0, 35}}));
    EXPECT_DOUBLE_EQ(a.height, 45);
}

TEST(FlowArrangement, SizeThatFits) {
    EXPECT_DOUBLE_EQ(flowSizeThatFits({}, 120.0, 8).width, 120);
    EXPECT_DOUBLE_EQ(flowSizeThatFits({}, 120.0, 8).height, 0);
    // No proposed width: one child per row, width 0.
    const auto column = flowSizeThatFits(widths({10, 10, 10}), std::nullopt, 4);
    EXPECT_DOUBLE_EQ(column.width, 0);
    EXPECT_DOUBLE_EQ(column.height, 3 * 20 + 2 * 4);
}

}  // namespace
}  // namespace vantrel::ui
