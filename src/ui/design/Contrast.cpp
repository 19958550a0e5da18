#include "ui/design/Contrast.h"

#include "ui/design/ThemeTables.h"

#include <algorithm>
#include <cmath>

namespace vantrel::ui {
namespace {

double linear(std::uint8_t channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::uint8_t mix(std::uint8_t top, std::uint8_t bottom, double alpha) {
    return static_cast<std::uint8_t>(std::lround(top * alpha + bottom * (1 - alpha)));
}

}  // namespace

double relativeLuminance(Rgba c) { return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue); }

Rgba composite(Rgba top, Rgba bottom) {
    const double a = top.alpha / 255.0;
    return {mix(top.red, bottom.red, a), mix(top.green, bottom.green, a), mix(top.blue, bottom.blue, a), 255};
}

double contrastRatio(Rgba foreground, Rgba background) {
    background.alpha = 255;
    const double a = relativeLuminance(composite(foreground, background));
    const double b = relativeLuminance(background);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

Rgba fillUnderLightInk(Rgba fill, Rgba ink, double least) {
    fill.alpha = 255;
    for (int step = 0; step < 60 && contrastRatio(ink, fill) < least; ++step)
        fill = {static_cast<std::uint8_t>(fill.red * 0.95), static_cast<std::uint8_t>(fill.green * 0.95),
                static_cast<std::uint8_t>(fill.blue * 0.95), 255};
    return fill;
}

Rgba focusRingInk(bool dark, const std::vector<Rgba>& neighbours) {
    const Rgba candidates[] = {opaqueColorFromHex(palette::accent), opaqueColorFromHex(palette::textOnAccent),
                               opaqueColorFromHex(dark ? palette::textPrimary.dark : palette::textPrimary.light)};
    const auto weakest = [&](Rgba ink) {
        double least = 21;
        for (const Rgba& n : neighbours) least = std::min(least, contrastRatio(ink, n));
        return least;
    };
    for (const Rgba& ink : candidates)
        if (weakest(ink) >= kGraphicContrast) return ink;
    const Rgba* best = &candidates[0];
    for (const Rgba& ink : candidates)
        if (weakest(ink) > weakest(*best)) best = &ink;
    return *best;
}

}  // namespace vantrel::ui
