#pragma once

#include "app/AppSettings.h"
#include "ui/panels/RecordingOverlayModel.h"

#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>

class QLabel;
class QVBoxLayout;
class QTimer;
class QVariantAnimation;

namespace vantrel::ui {
class LiquidGlassChip;
class PolishedPanel;
}

namespace vantrel::ui::panels {

class ElidedLabel;
class SymbolView;
class LevelMeter;
class RecordingDot;
class Caret;

// Where the overlay reads what it shows and sends what the user presses.
struct OverlaySources {
    std::function<std::string()> liveText;
    std::function<AppSettings()> settings;
    std::function<RefinementTone(const AppSettings&)> effectiveTone;
    std::function<std::optional<std::string>()> frontmostAppName;
    std::function<float()> audioLevel;
    std::function<void()> cancel;
    std::function<void()> stop;
};

// The overlay's content: header with the tone chip and Cancel, the live transcript, the elapsed
// time with the level meter and Stop, and the smart-context line.
class RecordingOverlayView : public QWidget {
public:
    // The panel's own size; the widget is larger by the room its shadow takes (shadowMargins).
    static constexpr int kWidth = 660;
    static constexpr int kHeight = 268;

    explicit RecordingOverlayView(OverlaySources sources, QWidget* parent = nullptr);
    ~RecordingOverlayView() override;

    // A new dictation: the clock restarts at 0:00, new bar factors, the level poll restarts.
    void resetForShow();
    // The overlay went off screen: no more polling or pulsing.
    void stopActivity();
    // Reads the transcript, settings, tone and application again.
    void refresh();
    // Reads only the live transcript: what changes with every partial result.
    void refreshTranscript();
    // A dictation into a protected field: no words and no tone, until it is set off again.
    void setProtectedField(bool on);
    bool protectedField() const { return protected_; }
    // The window is cut to the panel's shape (no compositor): the panel fills it opaque.
    void setClippedToShape(bool clipped);

    QMargins shadowMargins() const { return shadowMargins_; }
    // The panel's own size: 660 x 268, taller when large text needs it.
    QSize panelSize() const { return size().shrunkBy(shadowMargins_); }
    bool isPolling() const;
    double elapsedSeconds() const;
    // The elapsed time as shown ("0:01").
    QString elapsedShown() const;
    const MeterVariations& variations() const { return variations_; }
    float level() const { return level_; }
    void setLevelForTesting(float level);

private:
    void buildLayout();
    void fitHeight();

    OverlaySources sources_;
    std::mt19937_64 random_{std::random_device{}()};
    MeterVariations variations_{};
    float level_ = 0;
    QMargins shadowMargins_;
    FontSizeScale scale_ = FontSizeScale::standard;
    bool protected_ = false;
    std::unique_ptr<LevelPoller> poller_;
    std::unique_ptr<ElapsedClock> elapsedClock_;
    QVariantAnimation* pulse_ = nullptr;
    double pulsePhase_ = -1;

    PolishedPanel* panel_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    LiquidGlassChip* toneChip_ = nullptr;
    SymbolView* toneSymbol_ = nullptr;
    QLabel* toneLabel_ = nullptr;
    QLabel* toneApp_ = nullptr;
    QWidget* cancel_ = nullptr;
    LiquidGlassChip* transcriptChip_ = nullptr;
    ElidedLabel* transcript_ = nullptr;
    Caret* caret_ = nullptr;
    RecordingDot* dot_ = nullptr;
    QLabel* elapsed_ = nullptr;
    QLabel* recordingLabel_ = nullptr;
    LevelMeter* meter_ = nullptr;
    QWidget* stop_ = nullptr;
    ElidedLabel* summary_ = nullptr;
    QWidget* summaryRow_ = nullptr;
    QLabel* onDevice_ = nullptr;
};

}  // namespace vantrel::ui::panels
