#pragma once

#include "ui/main/model/Waveform.h"

#include <QElapsedTimer>
#include <QWidget>

#include <optional>

class QTimer;

namespace vantrel::ui {

// The decorative waveform: bars that undulate with the clock, redrawn at most 20 times a second
// while a user can see them (see OnScreenWatch): covered, minimised or on another page it
// stands still and costs nothing. Its size never depends on the bars.
class AnimatedWaveform : public QWidget {
public:
    explicit AnimatedWaveform(WaveformGeometry geometry, QWidget* parent = nullptr);

    // Pins the animation clock (tests draw a known frame); nothing lets it run.
    void setFixedTime(std::optional<double> seconds) { fixedSeconds_ = seconds; update(); }
    QSize sizeHint() const override;
    // Whether it is redrawing now.
    bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WaveformGeometry geometry_;
    QElapsedTimer clock_;
    QTimer* timer_;
    std::optional<double> fixedSeconds_;
};

}  // namespace vantrel::ui
