#include "ui/design/Theme.h"

#include "ui/design/Contrast.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace vantrel::ui::Theme {
namespace {

// A Qt point is 1/72 inch at 96 dpi; the views' points are device-independent pixels.
constexpr double kQtPointsPerPixel = 72.0 / 96.0;

QColor glowColor(const GlowStyle& style) { return withOpacity(colorFromHex(style.hex), style.opacity); }

QRadialGradient glow(const QRectF& rect, const GlowStyle& style) {
    QRadialGradient g(rect.center(), style.endRadius);
    g.setColorAt(0, glowColor(style));
    QColor clear = glowColor(style);
    clear.setAlpha(0);
    g.setColorAt(1, clear);
    return g;
}

}  // namespace

Appearance appearanceOf(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128 ? Appearance::dark : Appearance::light;
}

Appearance appearanceOf(const QWidget* widget) {
    if (widget) return appearanceOf(widget->palette());
    return appearanceOf(QApplication::palette());
}

QColor toQColor(Rgba c) { return QColor(c.red, c.green, c.blue, c.alpha); }

QColor colorFromHex(std::string_view text) { return toQColor(ui::colorFromHex(text)); }

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(std::clamp(color.alphaF() * opacity, 0.0, 1.0));
    return color;
}

QColor AdaptiveColor::resolve(Appearance appearance) const {
    return toQColor(opaqueColorFromHex(appearance == Appearance::dark ? hex_.dark : hex_.light));
}

QColor ThemeColor::on(const QWidget* widget) const {
    return Theme::withOpacity(adaptive_ ? adaptive_->on(widget) : fixed_, opacity_);
}

QColor focusRingColor(const QWidget* widget, std::initializer_list<QColor> neighbours) {
    const Appearance a = appearanceOf(widget);
    const auto rgba = [](const QColor& c) {
        return Rgba{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                    static_cast<std::uint8_t>(c.blue()), 255};
    };
    std::vector<Rgba> around;
    for (const QColor& c : neighbours) around.push_back(rgba(c));
    if (around.empty())
        for (const AdaptiveColor& c : {background, surface, panelBackground, surfaceElevated, controlBackground})
            around.push_back(rgba(c.resolve(a)));
    return toQColor(focusRingInk(a == Appearance::dark, around));
}

QPalette qtPalette(Appearance a) {
    QPalette p;
    const auto set = [&p](QPalette::ColorRole role, const QColor& color) { p.setColor(role, color); };
    set(QPalette::Window, background.resolve(a));
    set(QPalette::WindowText, textPrimary.resolve(a));
    set(QPalette::Base, surface.resolve(a));
    set(QPalette::AlternateBase, surfaceSecondary.resolve(a));
    set(QPalette::Text, textPrimary.resolve(a));
    set(QPalette::PlaceholderText, textSecondary.resolve(a));
    set(QPalette::Button, controlBackground.resolve(a));
    set(QPalette::ButtonText, textPrimary.resolve(a));
    set(QPalette::BrightText, white.color());
    set(QPalette::ToolTipBase, surfaceElevated.resolve(a));
    set(QPalette::ToolTipText, textPrimary.resolve(a));
    set(QPalette::Highlight, accentDeep.color());
    set(QPalette::HighlightedText, textOnAccent.color());
    set(QPalette::Link, accentText.resolve(a));
    set(QPalette::LinkVisited, accentText.resolve(a));
    set(QPalette::Light, surfaceElevated.resolve(a).lighter(120));
    set(QPalette::Midlight, surfaceElevated.resolve(a));
    set(QPalette::Mid, border.resolve(a));
    set(QPalette::Dark, border.resolve(a).darker(130));
    set(QPalette::Shadow, QColor(0, 0, 0));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
        p.setColor(QPalette::Disabled, role, textDisabled.resolve(a));
    p.setColor(QPalette::Disabled, QPalette::Highlight, controlBackground.resolve(a));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, textDisabled.resolve(a));
    return p;
}

QLinearGradient accentGradient(const QRectF& rect) {
    QLinearGradient g(QPointF(rect.left(), rect.center().y()), QPointF(rect.right(), rect.center().y()));
    g.setColorAt(0, accent.color());
    g.setColorAt(1, accentLight.color());
    return g;
}

QRadialGradient accentGlow(const QRectF& rect) { return glow(rect, glows::accentGlow); }
QRadialGradient accentLightGlow(const QRectF& rect) { return glow(rect, glows::accentLightGlow); }

QFont font(double points, QFont::Weight weight) {
    QFont f = QApplication::font();
    // Qt refuses a size of zero or less with a warning and keeps the old one: keep the
    // application's size without asking (a size derived from an empty layout, say).
    if (points > 0) f.setPointSizeF(points * kQtPointsPerPixel);
    f.setWeight(weight);
    return f;
}

QFont scaledFont(double base, FontSizeScale scale, QFont::Weight weight) {
    return font(scaledFontSize(base, scale), weight);
}

QFont tracked(QFont f, double tracking) {
    f.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return f;
}

}  // namespace vantrel::ui::Theme
