#pragma once

// The one visual vocabulary of every window: named colours (some follow the dark or light
// appearance), gradients, springs and the text sizes that follow the user's text-size setting.
// Views name these members; none builds its own copy of a colour or a curve.

#include "ui/design/HexColor.h"
#include "ui/design/ThemeTables.h"

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QRadialGradient>

#include <initializer_list>
#include <optional>

class QPalette;
class QWidget;

namespace vantrel::ui::Theme {

enum class Appearance { dark, light };

// Qt has no colour-scheme hint here: the appearance is read from the palette's window colour.
Appearance appearanceOf(const QPalette& palette);
// The widget's own appearance (its palette), or the application's when `widget` is null.
Appearance appearanceOf(const QWidget* widget);

QColor toQColor(Rgba rgba);
QColor colorFromHex(std::string_view text);
// `color` with its alpha multiplied by `opacity`.
QColor withOpacity(QColor color, double opacity);

// A colour with a dark and a light value, resolved each time it is drawn so a change of the
// appearance needs no rebuild.
class AdaptiveColor {
public:
    constexpr explicit AdaptiveColor(AdaptiveHex hex) : hex_(hex) {}
    QColor resolve(Appearance appearance) const;
    // Resolved for the appearance `widget` is drawn in (the application's when null).
    QColor on(const QWidget* widget) const { return resolve(appearanceOf(widget)); }
    constexpr AdaptiveHex hex() const { return hex_; }

private:
    AdaptiveHex hex_;
};

// A colour that is the same in both appearances.
class FixedColor {
public:
    constexpr explicit FixedColor(std::string_view hex) : hex_(hex) {}
    QColor color() const { return colorFromHex(hex_); }
    QColor operator()(double opacity = 1.0) const { return withOpacity(color(), opacity); }
    operator QColor() const { return color(); }  // NOLINT: a fixed colour is a colour
    constexpr std::string_view hex() const { return hex_; }

private:
    std::string_view hex_;
};

// Any of the above, or a plain colour, as a control's input: resolved when drawn.
class ThemeColor {
public:
    ThemeColor(AdaptiveColor color, double opacity = 1.0) : adaptive_(color), opacity_(opacity) {}  // NOLINT
    ThemeColor(FixedColor color, double opacity = 1.0) : fixed_(color.color()), opacity_(opacity) {}  // NOLINT
    ThemeColor(QColor color) : fixed_(color) {}  // NOLINT
    QColor on(const QWidget* widget) const;
    ThemeColor withOpacity(double opacity) const {
        ThemeColor c = *this;
        c.opacity_ *= opacity;
        return c;
    }

private:
    std::optional<AdaptiveColor> adaptive_;
    QColor fixed_;
    double opacity_ = 1.0;
};

inline constexpr AdaptiveColor background{palette::background};
inline constexpr AdaptiveColor panelBackground{palette::panelBackground};
inline constexpr AdaptiveColor surface{palette::surface};
inline constexpr AdaptiveColor surfaceSecondary{palette::surfaceSecondary};
inline constexpr AdaptiveColor surfaceElevated{palette::surfaceElevated};
inline constexpr AdaptiveColor controlBackground{palette::controlBackground};
inline constexpr AdaptiveColor textPrimary{palette::textPrimary};
inline constexpr AdaptiveColor textSecondary{palette::textSecondary};
inline constexpr AdaptiveColor textDisabled{palette::textDisabled};
inline constexpr AdaptiveColor accentText{palette::accentText};
inline constexpr AdaptiveColor border{palette::border};
inline constexpr AdaptiveColor destructiveInk{palette::destructiveInk};
inline constexpr AdaptiveColor successInk{palette::successInk};
inline constexpr AdaptiveColor warningInk{palette::warningInk};
inline constexpr AdaptiveColor sheetBackground{palette::sheetBackground};
inline constexpr AdaptiveColor scrollHandle{palette::scrollHandle};
inline constexpr AdaptiveColor scrollHandlePressed{palette::scrollHandlePressed};

inline constexpr FixedColor accent{palette::accent};
inline constexpr FixedColor accentLight{palette::accentLight};
inline constexpr FixedColor accentFill{palette::accentFill};
inline constexpr FixedColor accentDeep{palette::accentDeep};
inline constexpr FixedColor textOnAccent{palette::textOnAccent};
inline constexpr FixedColor white{palette::white};
inline constexpr FixedColor gray{palette::gray};
inline constexpr FixedColor destructive{palette::destructive};
inline constexpr FixedColor error{palette::error};
inline constexpr FixedColor warning{palette::warning};
inline constexpr FixedColor success{palette::success};

// The keyboard focus ring's colour on `widget` between `neighbours` (see focusRingInk): with
// none, between the surfaces a control lies on.
QColor focusRingColor(const QWidget* widget, std::initializer_list<QColor> neighbours = {});

// The toolkit's palette for `appearance`, from these colours: what Qt draws itself (text in
// fields, their placeholder, selections, disabled controls) reads as the views do.
QPalette qtPalette(Appearance appearance);

// Gradients in the coordinates of `rect`: the accent gradient runs from the left edge to the
// right edge at mid-height; the glows are centred radial fades (150 pt and 100 pt).
QLinearGradient accentGradient(const QRectF& rect);
QRadialGradient accentGlow(const QRectF& rect);
QRadialGradient accentLightGlow(const QRectF& rect);

inline constexpr Spring springQuick = motion::springQuick;
inline constexpr Spring springSmooth = motion::springSmooth;
inline constexpr Spring springGentle = motion::springGentle;

// Text sizes are in points as the views specify them; one point is one device-independent pixel.
using vantrel::ui::scaledFontSize;
// The system font (DejaVu Sans here) at `points`, not following the setting.
QFont font(double points, QFont::Weight weight = QFont::Normal);
// The system font at `base` scaled by the user's text-size setting.
QFont scaledFont(double base, FontSizeScale scale, QFont::Weight weight = QFont::Normal);
// Letter tracking in points, as the small upper-case labels use (0.05).
QFont tracked(QFont font, double tracking);

}  // namespace vantrel::ui::Theme
