#include "ui/rewrite/RewriteTint.h"

#include "ui/design/Theme.h"

namespace vantrel::ui {

QColor tintColor(ThemeTint tint, const QWidget* widget) {
    switch (tint) {
        case ThemeTint::accent: return Theme::accent;
        case ThemeTint::accentLight: return Theme::accentLight;
        case ThemeTint::success: return Theme::successInk.on(widget);
        case ThemeTint::warning: return Theme::warningInk.on(widget);
        case ThemeTint::destructive: return Theme::destructive;
        case ThemeTint::textPrimary: return Theme::textPrimary.on(widget);
        case ThemeTint::textSecondary: return Theme::textSecondary.on(widget);
    }
    return Theme::accent;
}

}  // namespace vantrel::ui
