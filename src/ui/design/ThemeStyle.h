#pragma once

#include <QProxyStyle>

namespace vantrel::ui {

// The toolkit's style with the design system's scroll bars: a slim rounded handle in the
// appearance's grey on a clear track, without arrow buttons, so a scroll area reads as part of the
// page it scrolls, dark or light, and not as a foreign (light, arrowed) control. Everything else is
// the base style's.
class ThemeStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    // The scroll bar's thickness and the least length of its handle.
    static constexpr int kExtent = 10;
    static constexpr int kMinimumHandle = 32;

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

}  // namespace vantrel::ui
