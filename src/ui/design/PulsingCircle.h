#pragma once

#include "ui/design/Theme.h"

#include <QWidget>

namespace vantrel::ui {

class SpringAnimation;

// A dot with a soft halo that breathes while it is on screen: the halo (1.5 x the dot, colour at
// 15%) swells to 1.2 x while fading from 50% to nothing, then comes back, with the gentle spring,
// for as long as the widget is shown. The widget is large enough for the swollen halo.
class PulsingCircle : public QWidget {
public:
    PulsingCircle(Theme::ThemeColor color, double size, QWidget* parent = nullptr);

    bool isPulsing() const { return pulsing_; }
    // Where the halo stands: 0 at rest (scale 1, opacity 0.5), 1 swollen (scale 1.2, opacity 0).
    double haloPhase() const;
    QSize sizeHint() const override;

    static constexpr double kHaloFactor = 1.5;
    static constexpr double kHaloSwell = 1.2;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void startPulsing();

    Theme::ThemeColor color_;
    double size_;
    bool pulsing_ = false;
    SpringAnimation* halo_;
};

}  // namespace vantrel::ui
