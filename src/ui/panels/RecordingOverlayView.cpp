/*
 * Builds the recording overlay's widgets and keeps them current from the callbacks in
 * OverlaySources. The constructor lays out the panel, creates the clock and the pulse, and then
 * fills everything in through refresh. While the overlay is active, level ticks feed the meter,
 * clock ticks the elapsed label, and the pulse the dot and the caret. Settings, tone and
 * transcript are not watched: they are read when refresh or refreshTranscript is called.
 * resetForShow starts the three activities and stopActivity ends them.
 */
#include "ui/panels/RecordingOverlayView.h"

#include "platform/Platform.h"
#include "ui/design/LiquidGlassChip.h"
#include "ui/design/Painting.h"
#include "ui/design/PolishedPanel.h"
#include "ui/design/QtText.h"
#include "ui/design/SymbolIcons.h"
#include "ui/panels/PanelWidgets.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace vantrel::ui::panels {

namespace {
// Half a breath: the animation runs for twice this, 900 ms up and 900 ms down.
constexpr int kPulseMs = 900;

}  // namespace

// The 56 bars, centred in a 48 px tall strip.
class LevelMeter : public QWidget {
public:
    explicit LevelMeter(QWidget* parent) : QWidget(parent) {
        setFixedHeight(48);
        // 56 bars of 3 px with 55 gaps of 2 px come to 278 px. Painting prefers gaps of 2.5 px,
        // 305.5 px in all, and narrows them when the row is tighter.
        setMinimumWidth(kMeterBars * 3 + (kMeterBars - 1) * 2);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // It redraws 20 times a second: painting its own backdrop spares the panel (and its
        // shadow) a repaint each time.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void setHeights(const MeterHeights& heights) {
        heights_ = heights;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Qt does not clear an opaque-paint widget first, so the whole rectangle has to be filled
        // or old bars would show through.
        p.fillRect(rect(), Theme::panelBackground.on(this));
        p.setRenderHint(QPainter::Antialiasing);
        constexpr double barWidth = 3, gap = 2.5;
        const double total = kMeterBars * barWidth + (kMeterBars - 1) * gap;
        // Only the step from bar to bar is scaled, not the bar itself: at 278 px the scale is
        // about 0.91, so the step shrinks from 5.5 to about 5 px while bars stay 3 px wide.
        const double scale = std::min(1.0, width() / total);  // squeeze the gaps on a narrow row
        double x = (width() - total * scale) / 2;
        for (double h : heights_) {
            // Centred vertically, so a bar grows both ways; the tallest, 38 px, leaves 5 px above
            // and below in the strip.
            const QRectF bar(x, (height() - h) / 2, barWidth, h);
            // The gradient spans each bar's own height, so short bars show the full run of colours
            // too.
            QLinearGradient g(bar.bottomLeft(), bar.topLeft());
            g.setColorAt(0, Theme::accentLight(0.82));
            g.setColorAt(0.5, Theme::accent(0.92));
            g.setColorAt(1, Theme::success(0.48));
            p.fillPath(continuousRoundedRect(bar, barWidth / 2), g);
            x += (barWidth + gap) * scale;
        }
    }

private:
    MeterHeights heights_{};
};

// The pulsing red dot of the elapsed-time chip.
class RecordingDot : public QWidget {
public:
    // `backdrop` is the chip's fill behind it: the dot paints it itself, as the meter does.
    RecordingDot(Theme::ThemeColor backdrop, QWidget* parent) : QWidget(parent), backdrop_(std::move(backdrop)) {
        setFixedSize(20, 20);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void setPhase(double phase) {  // 0..1 between the small and the large halo
        phase_ = phase;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), backdrop_.on(this));
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c = QRectF(rect()).center();
        // The radius runs from 7.36 to 9.44 px, which stays inside the 10 px that half the widget
        // allows. A larger factor would be cut off at the edges.
        const double halo = 8 * (0.92 + (1.18 - 0.92) * phase_);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::error(0.16));
        p.drawEllipse(c, halo, halo);
        p.setBrush(Theme::error());
        p.drawEllipse(c, 3.5, 3.5);
    }

private:
    Theme::ThemeColor backdrop_;
    double phase_ = 0;
};

// The transcript caret: a 2 x 22 capsule that breathes with the dot.
class Caret : public QWidget {
public:
    explicit Caret(QWidget* parent) : QWidget(parent) {
        setFixedSize(2, 22);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    // Only stores the colour; it shows at the next paint, which the next phase step brings while
    // the pulse runs.
    void setBackdrop(Theme::ThemeColor backdrop) { backdrop_ = std::move(backdrop); }
    void setPhase(double phase) {
        // Goes from 0.35 to 1, so the caret fades but does not vanish at the low point of the
        // breath.
        opacity_ = 0.35 + 0.65 * phase;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), backdrop_.on(this));
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(continuousRoundedRect(QRectF(rect()), 1), Theme::accent(opacity_));
    }

private:
    Theme::ThemeColor backdrop_ = Theme::surface;
    double opacity_ = 1;
};

namespace {

// The smart-context row's background: the panel's lower rounded band in the surface colour.
class SurfaceBand : public QWidget {
public:
    explicit SurfaceBand(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(continuousRoundedRect(QRectF(rect()), 28), Theme::surface.on(this));
    }
};

// A button's accessible texts and what pressing it does.
void actOn(QAbstractButton* button, const QString& name, const QString& hint, const QString& tooltip,
           const std::function<void()>& action) {
    button->setAccessibleName(name);
    button->setAccessibleDescription(hint);
    button->setToolTip(tooltip);
    // The lambda keeps its own copy of the action, so the caller's function need not outlive this
    // call. An empty action makes the click do nothing.
    QObject::connect(button, &QAbstractButton::clicked, button, [action] {
        if (action) action();
    });
}

QHBoxLayout* row(QWidget* owner, int left, int top, int right, int bottom, int spacing) {
    // Passing the owner installs the layout on it, so call this once per widget, and only on one
    // that has no layout yet.
    auto* l = new QHBoxLayout(owner);
    l->setContentsMargins(left, top, right, bottom);
    l->setSpacing(spacing);
    return l;
}

}  // namespace

RecordingOverlayView::RecordingOverlayView(OverlaySources sources, QWidget* parent)
    : QWidget(parent), sources_(std::move(sources)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("Live listening"));
    setAccessibleDescription(QStringLiteral("Vantrel is recording and adapting the transcript"));
    // Drawn before the first refresh, which already needs the factors to compute the bars.
    variations_ = drawVariations(random_);
    // Creating the poller starts no timer; resetForShow does that. A missing audioLevel source
    // reads as silence, and the meter is checked because it does not exist until buildLayout has
    // run.
    poller_ = std::make_unique<LevelPoller>(
        platform::Platform::mainQueue(), [this] { return sources_.audioLevel ? sources_.audioLevel() : 0.0f; },
        [this](float level) {
            level_ = level;
            if (meter_) meter_->setHeights(meterHeights(level_, variations_));
        });
    buildLayout();

    // Made after buildLayout because its callback writes to elapsed_ without a check.
    elapsedClock_ = std::make_unique<ElapsedClock>(platform::Platform::mainQueue(), platform::Platform::clock(),
                                                   [this](const std::string& text) { elapsed_->setText(qs(text)); });

    pulse_ = new QVariantAnimation(this);
    // Rises from 0 to 1 at the midpoint and returns to 0, so the endless loop joins without a
    // jump.
    pulse_->setStartValue(0.0);
    pulse_->setKeyValueAt(0.5, 1.0);
    pulse_->setEndValue(0.0);
    pulse_->setDuration(2 * kPulseMs);
    pulse_->setEasingCurve(QEasingCurve::InOutSine);
    pulse_->setLoopCount(-1);
    connect(pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // About 15 steps a second is a smooth breath; the animation itself ticks at 60.
        const double phase = std::round(v.toDouble() * 12) / 12;
        // Steps of a twelfth make neighbouring values equal: 0.52 and 0.53 both round to 0.5, and
        // the second one causes no repaint. Exact comparison works because equal steps come from
        // the same division.
        if (phase == pulsePhase_) return;
        pulsePhase_ = phase;
        dot_->setPhase(phase);
        caret_->setPhase(phase);
    });
    refresh();
}

// The poller and the clock are members, so they cancel their timers before the QWidget base
// deletes the child widgets their callbacks write to.
RecordingOverlayView::~RecordingOverlayView() = default;

// Creates each widget that refresh later fills, so it has to run before the first refresh. The
// panel stacks four rows in a column: header, transcript, controls and smart context. Most labels
// start with a default font, since refresh sets the scaled one.
void RecordingOverlayView::buildLayout() {
    panel_ = new PolishedPanel(PolishedPanel::liquidGlass(28), this);
    auto* panel = panel_;
    // The window holds the panel and the room its shadow needs around it.
    const QMargins m = panel->contentsMargins();
    shadowMargins_ = m;
    setFixedSize(kWidth + m.left() + m.right(), kHeight + m.top() + m.bottom());
    // No layout manages the panel within this widget, so its geometry is set by hand here and
    // again in fitHeight.
    panel->setGeometry(rect());
    auto* column = new QVBoxLayout(panel);
    column_ = column;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Paired with the stretch at the end of the column, so any spare height is split above and
    // below the rows.
    column->addStretch(1);

    // Header.
    auto* header = new QWidget(panel);
    auto* h = row(header, 24, 16, 24, 8, 8);
    h->addWidget(new AppMark(42, 12, header));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    title_ = themedLabel(QStringLiteral("Vantrel"), QFont(), Theme::textPrimary, header);
    subtitle_ = themedLabel(QStringLiteral("Live Listening"), QFont(), Theme::textSecondary, header);
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    h->addLayout(titles);
    h->addSpacing(16);
    h->addStretch(1);

    toneChip_ = new LiquidGlassChip(18, Theme::accent, true, header);
    toneChip_->setAccessibleName(QStringLiteral("Current tone"));
    auto* t = row(toneChip_, 16, 8, 16, 8, 4);
    toneSymbol_ = new SymbolView("briefcase", 12, Theme::accent, toneChip_);
    toneSymbol_->setGradient(true);
    toneLabel_ = themedLabel({}, QFont(), Theme::accent, toneChip_);
    toneApp_ = themedLabel({}, QFont(), Theme::textSecondary, toneChip_);
    auto* chevron = new SymbolView("chevron.down", 8, Theme::ThemeColor(Theme::textSecondary, 0.75), toneChip_);
    t->addWidget(toneSymbol_);
    t->addWidget(toneLabel_);
    t->addWidget(toneApp_);
    t->addWidget(chevron);
    h->addWidget(toneChip_);

    auto* cancel = new PaintedButton(QSize(88, 40), [](QPainter& p, const PaintedButton& b, bool) {
        // The half pixel inset keeps the thin outline strokes inside the button, where they are
        // not clipped.
        const QRectF r = QRectF(b.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const auto path = continuousRoundedRect(r, r.height() / 2);
        p.fillPath(path, Theme::surfaceSecondary.on(&b));
        p.strokePath(path, QPen(Theme::withOpacity(Theme::border.on(&b), 0.45), 0.5));
        // A second stroke on the same path lays a faint error tint over the neutral border.
        p.strokePath(path, QPen(Theme::error(0.15), 0.5));
        p.setFont(b.font());
        const QColor ink = Theme::textPrimary.on(&b);
        const QString label = QStringLiteral("Cancel");
        const double textWidth = p.fontMetrics().horizontalAdvance(label);
        // Centres the 12 px cross, a 4 px gap and the text as one group: a 40 px label gives (87 -
        // 56) / 2 = 15.5. The text then starts 16 px after the cross does.
        const double x = (r.width() - (12 + 4 + textWidth)) / 2;
        paintSymbol(p, "xmark", QRectF(x, r.center().y() - 6, 12, 12), QBrush(ink));
        p.setPen(ink);
        p.drawText(QRectF(x + 16, 0, textWidth + 2, r.height()), Qt::AlignVCenter | Qt::AlignLeft, label);
    }, header);
    actOn(cancel, QStringLiteral("Cancel recording"), QStringLiteral("Cancels the current dictation without pasting text"),
          QStringLiteral("Cancel recording"), sources_.cancel);
    cancel_ = cancel;
    h->addWidget(cancel);
    column->addWidget(header);

    // Live transcript.
    auto* transcriptRow = new QWidget(panel);
    auto* tr = row(transcriptRow, 24, 0, 24, 8, 0);
    transcriptChip_ = new LiquidGlassChip(12, Theme::accent, false, transcriptRow);
    transcriptChip_->setAccessibleName(QStringLiteral("Live transcript"));
    auto* c = row(transcriptChip_, 16, 8, 16, 8, 8);
    c->addWidget(new SymbolView("text.cursor", 14, Theme::accent, transcriptChip_));
    transcript_ = new ElidedLabel(transcriptChip_);
    // The stretch gives the transcript the chip's spare width, which keeps the caret at the right
    // end.
    c->addWidget(transcript_, 1);
    caret_ = new Caret(transcriptChip_);
    c->addWidget(caret_);
    tr->addWidget(transcriptChip_);
    column->addWidget(transcriptRow);

    // Elapsed time, meter, Stop.
    auto* controls = new QWidget(panel);
    auto* cr = row(controls, 24, 0, 24, 16, 16);
    auto* elapsedChip = new LiquidGlassChip(18, Theme::error, false, controls);
    elapsedChip->setAccessibleName(QStringLiteral("Recording duration"));
    auto* e = row(elapsedChip, 16, 8, 16, 8, 4);
    dot_ = new RecordingDot(Theme::surface, elapsedChip);
    // Digits of equal width keep the time from jittering as it counts. This font is fixed at 18
    // px: refresh does not rescale it with the font size setting.
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(18);
    mono.setWeight(QFont::DemiBold);
    elapsed_ = themedLabel(QStringLiteral("0:00"), mono, Theme::textPrimary, elapsedChip);
    recordingLabel_ = themedLabel(QStringLiteral("Recording"), QFont(), Theme::textSecondary, elapsedChip);
    e->addWidget(dot_);
    e->addWidget(elapsed_);
    e->addWidget(recordingLabel_);
    cr->addWidget(elapsedChip);
    meter_ = new LevelMeter(controls);
    cr->addWidget(meter_, 1);
    // 58 px across, with room around it for its soft accent shadow.
    auto* stop = new PaintedButton(QSize(64, 64), [](QPainter& p, const PaintedButton& b, bool hovered) {
        // The circle sits 3 px from the sides, 1 px from the top and 5 px from the bottom, so most
        // of the shadow's room is below it.
        const QRectF r(3, 1, 58, 58);
        paintSoftShadow(p, r, r.width() / 2, Theme::accent(0.16), 3, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::panelBackground.on(&b));
        p.drawEllipse(r);
        p.setPen(QPen(Theme::accent(hovered ? 0.5 : 0.3), 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(r);
        // An 18 px stop square, placed by stepping back half its side from the circle's centre.
        const QRectF square(r.center() - QPointF(9, 9), QSizeF(18, 18));
        p.fillPath(continuousRoundedRect(square, 4), Theme::accent());
    }, controls);
    actOn(stop, QStringLiteral("Stop recording"), QStringLiteral("Stops recording and begins transcription"),
          QStringLiteral("Stop and transcribe"), sources_.stop);
    stop_ = stop;
    cr->addWidget(stop);
    column->addWidget(controls);

    // Smart context.
    summaryRow_ = new SurfaceBand(panel);
    summaryRow_->setAccessibleName(QStringLiteral("Smart context adaptation"));
    auto* s = row(summaryRow_, 24, 15, 24, 15, 8);  // 15: the badge's shadow room takes the rest
    auto* sparkles = new SymbolView("sparkles", 15, Theme::accent, summaryRow_);
    sparkles->setGradient(true);
    s->addWidget(sparkles);
    summary_ = new ElidedLabel(summaryRow_);
    summary_->setColor(Theme::textSecondary);
    s->addWidget(summary_, 1);
    auto* badge = new LiquidGlassChip(9999, Theme::success, false, summaryRow_);
    auto* b = row(badge, 8, 4, 8, 4, 4);
    b->addWidget(new SymbolView("lock.fill", 10, Theme::successInk, badge));
    onDevice_ = themedLabel(QStringLiteral("On-device"), QFont(), Theme::successInk, badge);
    b->addWidget(onDevice_);
    s->addWidget(badge);
    column->addWidget(summaryRow_);
    column->addStretch(1);
}

// Reads each source afresh and updates every text, font and visibility that depends on it. A
// missing source falls back to default settings, the tone from the settings, or no application
// name. The order matters at the end: the height is fitted last, once the fonts that decide it are
// in place.
void RecordingOverlayView::refresh() {
    const AppSettings settings = sources_.settings ? sources_.settings() : AppSettings{};
    const auto scale = settings.fontSizeScale;
    title_->setFont(Theme::scaledFont(18, scale, QFont::DemiBold));
    subtitle_->setFont(Theme::scaledFont(11, scale, QFont::Medium));

    // Resolved once from the settings just read, so the chip and the summary line name the same
    // tone.
    const RefinementTone tone = sources_.effectiveTone ? sources_.effectiveTone(settings) : settings.refinementTone;
    const auto app = sources_.frontmostAppName ? sources_.frontmostAppName() : std::nullopt;
    const ToneChip chip = toneChip(settings.smartContextEnabled, tone, app);
    toneSymbol_->setSymbol(chip.symbol);
    toneLabel_->setText(qs(chip.label));
    toneLabel_->setFont(Theme::scaledFont(11, scale, QFont::DemiBold));
    // There is no application line while smart context is off, so the label is hidden rather than
    // left as an empty gap.
    toneApp_->setVisible(chip.appLine.has_value());
    toneApp_->setText(qs(chip.appLine.value_or("")));
    toneApp_->setFont(Theme::scaledFont(11, scale, QFont::Medium));
    toneChip_->setActive(chip.active);
    toneChip_->setAccessibleDescription(qs(chip.accessibilityValue));
    // A protected dictation is pasted as spoken, so no tone is advertised for it.
    toneChip_->setVisible(!protected_);
    cancel_->setFont(Theme::scaledFont(11, scale, QFont::Bold));

    // Stored before the transcript is refreshed, because refreshTranscript also runs without
    // settings at hand and takes its font size from here.
    scale_ = scale;
    refreshTranscript();

    recordingLabel_->setFont(Theme::scaledFont(14, scale));
    const std::string summary = smartContextSummary(settings.smartContextEnabled, tone, protected_);
    summary_->setText(qs(summary));
    summary_->setFont(Theme::scaledFont(14, scale, QFont::Medium));
    summaryRow_->setAccessibleDescription(qs(summary));
    onDevice_->setFont(Theme::scaledFont(11, scale, QFont::DemiBold));
    // Redraws with the last level, so newly drawn variations show without waiting for a poll.
    meter_->setHeights(meterHeights(level_, variations_));
    fitHeight();
}

void RecordingOverlayView::refreshTranscript() {
    const std::string shown =
        overlayDisplayText(protected_ || !sources_.liveText ? std::string() : sources_.liveText(), protected_);
    // Decides the whole look of the row: placeholders get normal weight, the secondary colour and
    // an inactive chip, while real words get the opposite. The caret's backdrop switches with the
    // chip, since the caret paints its own background.
    const bool placeholder = isPlaceholder(shown);
    transcript_->setText(qs(shown));
    transcript_->setFont(Theme::scaledFont(14, scale_, placeholder ? QFont::Normal : QFont::DemiBold));
    transcript_->setColor(placeholder ? Theme::textSecondary : Theme::textPrimary);
    transcriptChip_->setActive(!placeholder);
    caret_->setBackdrop(placeholder ? Theme::surface : Theme::surfaceSecondary);
    transcriptChip_->setAccessibleDescription(qs(shown));
}

void RecordingOverlayView::fitHeight() {
    // The panel keeps its 268 px unless the larger text sizes need more: then it grows rather
    // than cutting the transcript.
    column_->invalidate();
    // The layout caches its sizes, so without the invalidation this could still return the minimum
    // for the previous fonts. If the rows need 300 px and the margins are 20 and 24, the window
    // becomes 344 px high. Smaller text brings it back down, but not below kHeight.
    const int needed = std::max(kHeight, column_->minimumSize().height());
    const int height = needed + shadowMargins_.top() + shadowMargins_.bottom();
    if (height == this->height()) return;
    setFixedHeight(height);
    panel_->setGeometry(rect());
}

void RecordingOverlayView::setClippedToShape(bool clipped) { panel_->setClippedToShape(clipped); }

void RecordingOverlayView::setProtectedField(bool on) {
    // An unchanged value skips the refresh. A real change runs all of it, so the transcript, chip
    // and summary switch together.
    if (on == protected_) return;
    protected_ = on;
    refresh();
}

// Prepares the view for a new recording. New variations come first, so the bars drawn afterwards
// use them. Starting the poller reports level 0 at once, which clears the last recording's level,
// and starting the clock sets the label to 0:00. The refresh then picks up the current settings
// and application.
void RecordingOverlayView::resetForShow() {
    variations_ = drawVariations(random_);
    elapsedClock_->start();
    poller_->start();
    if (pulse_->state() != QAbstractAnimation::Running) pulse_->start();
    refresh();
}

// Ends all the repeating work, so a hidden overlay costs no ticks. The level, the time text and
// the pulse phase keep their last values until the next resetForShow.
void RecordingOverlayView::stopActivity() {
    poller_->stop();
    elapsedClock_->stop();
    pulse_->stop();
}

bool RecordingOverlayView::isPolling() const { return poller_->isRunning(); }

// Computed from the clock's start point, not from the label, so it keeps growing after
// stopActivity until the next start.
double RecordingOverlayView::elapsedSeconds() const { return elapsedClock_->elapsedSeconds(); }

QString RecordingOverlayView::elapsedShown() const { return elapsed_->text(); }

void RecordingOverlayView::setLevelForTesting(float level) {
    // Takes the same path as a polled level; if the poller is running, its next tick overwrites
    // this value.
    level_ = level;
    meter_->setHeights(meterHeights(level_, variations_));
}

}  // namespace vantrel::ui::panels
