#include "ui/design/ThemeStyle.h"

#include "ui/design/Theme.h"

#include <QPainter>
#include <QStyleOptionSlider>
#include <QWidget>

#include <algorithm>

namespace vantrel::ui {
namespace {

// The handle's place along a groove of `length`: its start and its length.
std::pair<int, int> handleSpan(const QStyleOptionSlider& s, int length) {
    const int range = s.maximum - s.minimum;
    int handle = length;
    if (range > 0) {
        const double share = static_cast<double>(s.pageStep) / (range + s.pageStep);
        handle = std::clamp(static_cast<int>(length * share), std::min(ThemeStyle::kMinimumHandle, length), length);
    }
    const int start =
        QStyle::sliderPositionFromValue(s.minimum, s.maximum, s.sliderPosition, length - handle, s.upsideDown);
    return {start, handle};
}

}  // namespace

int ThemeStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    if (metric == PM_ScrollBarExtent) return kExtent;
    if (metric == PM_ScrollBarSliderMin) return kMinimumHandle;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int ThemeStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* returnData) const {
    // A click on the track moves the handle there, as no arrow buttons step it.
    if (hint == SH_ScrollBar_LeftClickAbsolutePosition) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QRect ThemeStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                 const QWidget* widget) const {
    const auto* s = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !s) return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect r = s->rect;
    const bool horizontal = s->orientation == Qt::Horizontal;
    const int length = horizontal ? r.width() : r.height();
    const auto [start, handle] = handleSpan(*s, length);
    const auto along = [&](int from, int size) {
        return horizontal ? QRect(r.x() + from, r.y(), size, r.height()) : QRect(r.x(), r.y() + from, r.width(), size);
    };
    switch (sub) {
        case SC_ScrollBarAddLine:
        case SC_ScrollBarSubLine: return {};
        case SC_ScrollBarGroove: return r;
        case SC_ScrollBarSlider: return along(start, handle);
        case SC_ScrollBarSubPage: return along(0, start);
        case SC_ScrollBarAddPage: return along(start + handle, length - start - handle);
        default: return QProxyStyle::subControlRect(control, option, sub, widget);
    }
}

void ThemeStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                    const QWidget* widget) const {
    const auto* s = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !s) return QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (s->maximum <= s->minimum) return;  // nothing to scroll: no handle
    const Theme::Appearance appearance = Theme::appearanceOf(s->palette);
    const bool active = (s->activeSubControls & SC_ScrollBarSlider) && (s->state & State_Sunken);
    const QColor ink = (active ? Theme::scrollHandlePressed : Theme::scrollHandle).resolve(appearance);
    // The handle keeps 2 px clear of the track's sides, as thin as a line a pointer still finds.
    QRectF handle = QRectF(subControlRect(control, option, SC_ScrollBarSlider, widget)).adjusted(2, 2, -2, -2);
    if (handle.isEmpty()) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(ink);
    const double radius = std::min(handle.width(), handle.height()) / 2;
    painter->drawRoundedRect(handle, radius, radius);
    painter->restore();
}

}  // namespace vantrel::ui
