#pragma once

// Contrast of two colours as the accessibility guidelines measure it (WCAG 2): relative luminance
// and the ratio (lighter + 0.05) / (darker + 0.05), from 1:1 to 21:1.

#include "ui/design/HexColor.h"

#include <vector>

namespace vantrel::ui {

// The least ratio for text, placeholder text included, against what it is drawn on.
inline constexpr double kTextContrast = 4.5;
// The least ratio for what is not body text: a disabled control's label or outline, a mark.
inline constexpr double kGraphicContrast = 3.0;

double relativeLuminance(Rgba color);
// `top` drawn over the opaque `bottom`, by its alpha.
Rgba composite(Rgba top, Rgba bottom);
// The ratio of `foreground` (composited over `background` when translucent) to `background`.
double contrastRatio(Rgba foreground, Rgba background);
// `fill` darkened as little as it takes for light `ink` drawn on it to reach `least` (a status
// colour as the fill of a white-labelled button).
Rgba fillUnderLightInk(Rgba fill, Rgba ink, double least);

// The ink of a keyboard focus ring drawn between `neighbours` (the control's fill under the ring,
// the surface around it): the accent where it holds 3:1 against all of them, else the white of
// text on the accent (a ring on an accent fill), else the appearance's primary text colour.
Rgba focusRingInk(bool dark, const std::vector<Rgba>& neighbours);

}  // namespace vantrel::ui
