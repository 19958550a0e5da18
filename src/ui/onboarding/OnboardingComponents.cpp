#include "ui/onboarding/OnboardingComponents.h"

#include "app/ShortcutDisplay.h"
#include "ui/design/Painting.h"
#include "ui/design/QtText.h"
#include "ui/design/SymbolIcons.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace vantrel::ui::onboarding {
namespace {

// Names the onboarding uses that the shared icon set draws under another name.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kSymbolFallbacks = {{
    {"accessibility", "hand.tap"},
    {"textformat", "textformat.abc"},
}};

QHBoxLayout* hbox(QWidget* owner, int spacing, QMargins margins = {}) {
    auto* l = new QHBoxLayout(owner);
    l->setSpacing(spacing);
    l->setContentsMargins(margins);
    return l;
}

QVBoxLayout* vbox(QWidget* owner, int spacing, QMargins margins = {}) {
    auto* l = new QVBoxLayout(owner);
    l->setSpacing(spacing);
    l->setContentsMargins(margins);
    return l;
}

QColor stateColor(SetupState s) {
    switch (s) {
        case SetupState::complete: return Theme::successInk.on(nullptr);
        case SetupState::required: return Theme::warningInk.on(nullptr);
        case SetupState::working: return Theme::accent;
    }
    return Theme::accent;
}

// A symbol centred on a tinted rounded square.
QWidget* iconChip(std::string_view icon, QColor color, int side, double symbolPoints) {
    auto* chip = new FilledBox(Theme::withOpacity(color, 0.12), 8);
    chip->setFixedSize(side, side);
    auto* l = vbox(chip, 0);
    l->addWidget(new SymbolView(icon, symbolPoints, color), 0, Qt::AlignCenter);
    return chip;
}

}  // namespace

std::string_view onboardingSymbol(std::string_view name) {
    if (hasSymbol(name)) return name;
    for (const auto& [from, to] : kSymbolFallbacks)
        if (from == name) return to;
    return name;
}

WrappingLabel::WrappingLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setWordWrap(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

// Layouts size a wrapping label from its unwrapped hint and can give it fewer lines than its
// width needs; claiming the height of the width it got makes them give the room back.
void WrappingLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    const int needed = heightForWidth(width());
    if (needed > 0 && needed != minimumHeight()) setMinimumHeight(needed);
}

QLabel* makeLabel(const QString& text, double base, QFont::Weight weight, Theme::ThemeColor color,
                  FontSizeScale scale, bool wrap) {
    QLabel* label = wrap ? new WrappingLabel(text) : new QLabel(text);
    label->setFont(Theme::scaledFont(base, scale, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color.on(nullptr));
    label->setPalette(palette);
    return label;
}

FilledBox::FilledBox(Theme::ThemeColor fill, double cornerRadius, QWidget* parent)
    : QWidget(parent), fill_(std::move(fill)), radius_(cornerRadius) {}

void FilledBox::setFill(Theme::ThemeColor fill) {
    fill_ = std::move(fill);
    update();
}

void FilledBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill_.on(this));
    const QRectF r = rect();
    const double radius = radius_ == kCapsule ? r.height() / 2 : radius_;
    p.drawPath(continuousRoundedRect(r, radius));
}

SymbolView::SymbolView(std::string_view name, double points, Theme::ThemeColor color, bool gradient, QWidget* parent)
    : QWidget(parent), name_(onboardingSymbol(name)), points_(points), color_(std::move(color)), gradient_(gradient) {
    const int side = static_cast<int>(std::ceil(points_ * 1.2));
    setFixedSize(side, side);
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box((width() - points_) / 2, (height() - points_) / 2, points_, points_);
    if (gradient_)
        paintSymbol(p, name_, box, QBrush(Theme::accentGradient(box)));
    else
        paintSymbol(p, name_, box, color_.on(this));
}

void paintOnboardingBackground(QPainter& p, const QRectF& r, const QWidget* widget) {
    p.fillRect(r, Theme::background.on(widget));
    p.setPen(Qt::NoPen);
    auto glow = [&](QRadialGradient gradient, double scale, QPointF offset) {
        p.save();
        p.translate(r.center() + offset);
        p.scale(scale, scale);
        p.translate(-r.center());
        p.setBrush(gradient);
        p.drawRect(r);
        p.restore();
    };
    glow(Theme::accentGlow(r), 1.6, {-280, -180});
    glow(Theme::accentLightGlow(r), 1.8, {280, 190});
}

namespace {

// A progress pill: it does nothing when pressed, but a keyboard user reaches it with Tab (and an
// assistive technology reads its step and status) and sees where the focus is.
class OnboardingStepPill final : public FilledBox {
public:
    using FilledBox::FilledBox;

protected:
    void paintEvent(QPaintEvent* event) override {
        FilledBox::paintEvent(event);
        QPainter p(this);
        paintFocusRing(p, this, QRectF(rect()), height() / 2.0);
    }
};

}  // namespace

QWidget* makeProgressPills(OnboardingStep current, FontSizeScale scale) {
    auto* row = new QWidget;
    auto* l = hbox(row, 8);
    for (OnboardingStep s : kAllSteps) {
        const PillStatus status = pillStatus(s, current);
        const QColor ink = status == PillStatus::notStarted ? Theme::textSecondary.on(nullptr) : QColor(Theme::accent);
        auto* pill = new OnboardingStepPill(status == PillStatus::current ? Theme::ThemeColor(Theme::accent, 0.12)
                                                                          : Theme::ThemeColor(Theme::surface, 0.72),
                                            FilledBox::kCapsule);
        pill->setFocusPolicy(Qt::TabFocus);
        auto* pl = hbox(pill, 4, {16, 4, 16, 4});
        pl->addWidget(new SymbolView(status == PillStatus::complete ? "checkmark" : stepText(s).symbol, 10, ink));
        pl->addWidget(makeLabel(qs(stepTitle(s)), 11,
                                status == PillStatus::current ? QFont::DemiBold : QFont::Medium, ink, scale));
        pill->setAccessibleName(QStringLiteral("Step %1, %2").arg(rawValue(s) + 1).arg(qs(stepTitle(s))));
        pill->setAccessibleDescription(qs(pillStatusValue(status)));
        l->addWidget(pill);
    }
    l->addStretch(1);
    return row;
}

QStringList shortcutKeyCaps(std::string_view shortcut) {
    return qs(shortcutDisplayText(shortcut)).split(QStringLiteral(" + "), Qt::SkipEmptyParts);
}

QWidget* makeHeroPanel(OnboardingStep step, FontSizeScale scale, std::string_view shortcutText,
                       const std::optional<HeldShortcut>& shortcutHeld) {
    const QStringList caps = shortcutKeyCaps(shortcutText);
    auto* panel = new FilledBox(Theme::ThemeColor(Theme::panelBackground, 0.74), 20);
    panel->setAccessibleName(qs(shortcutHeld ? "Vantrel private dictation. " + heldShortcutHeadline(shortcutText) + "."
                                             : "Vantrel private dictation. Hold " + shortcutDisplayText(shortcutText) +
                                                   " to dictate."));
    auto* l = vbox(panel, 32, {32, 32, 32, 32});

    auto* brand = new QWidget;
    auto* bl = vbox(brand, 16);
    auto* tile = new FilledBox(Theme::ThemeColor(Theme::accent, 0.12), 20);
    tile->setFixedSize(86, 86);
    vbox(tile, 0)->addWidget(new SymbolView(stepText(step).symbol, 34, Theme::accent, true), 0, Qt::AlignCenter);
    bl->addWidget(tile);
    bl->addWidget(makeLabel(QStringLiteral("Vantrel"), 24, QFont::DemiBold, Theme::textPrimary, scale));
    bl->addWidget(makeLabel(QStringLiteral("Private dictation that understands where your words are going."), 14,
                            QFont::Normal, Theme::textSecondary, scale, true));
    l->addWidget(brand);
    l->addStretch(1);

    auto* shortcut = new QWidget;
    auto* sl = vbox(shortcut, 16);
    auto* eyebrow = makeLabel(QStringLiteral("HOLD TO DICTATE"), 11, QFont::DemiBold, Theme::accent, scale);
    eyebrow->setFont(Theme::tracked(eyebrow->font(), 0.08));
    sl->addWidget(eyebrow);
    auto* keys = new QWidget;
    auto* kl = hbox(keys, 8);
    for (qsizetype i = 0; i < caps.size(); ++i) {
        if (i) kl->addWidget(makeLabel(QStringLiteral("+"), 18, QFont::Medium, Theme::textSecondary, scale));
        kl->addWidget(new ShortcutKeyView(caps[i]));
    }
    kl->addStretch(1);
    sl->addWidget(keys);
    if (shortcutHeld) {
        auto* held = makeLabel(qs(heldShortcutChip(*shortcutHeld)), 12, QFont::DemiBold, Theme::error, scale, true);
        held->setAccessibleName(qs(heldShortcutHeadline(shortcutText)));
        sl->addWidget(held);
    }
    l->addWidget(shortcut);

    auto* badges = new QWidget;
    auto* badgeLayout = hbox(badges, 8);
    badgeLayout->addWidget(makeMiniBadge("lock.fill", QStringLiteral("Private"), scale));
    badgeLayout->addWidget(makeMiniBadge("cpu", QStringLiteral("On-device"), scale));
    badgeLayout->addStretch(1);
    l->addWidget(badges);
    return panel;
}

QWidget* makeValueRow(std::string_view icon, const QString& title, const QString& detail, Theme::ThemeColor color,
                      FontSizeScale scale) {
    auto* row = new FilledBox(Theme::surface, 12);
    row->setAccessibleName(title);
    row->setAccessibleDescription(detail);
    auto* l = hbox(row, 16, {16, 16, 16, 16});
    l->setAlignment(Qt::AlignTop);
    l->addWidget(iconChip(icon, color.on(nullptr), 34, 15), 0, Qt::AlignTop);
    auto* texts = new QWidget;
    auto* tl = vbox(texts, 4);
    tl->addWidget(makeLabel(title, 14, QFont::Medium, Theme::textPrimary, scale));
    tl->addWidget(makeLabel(detail, 11, QFont::Medium, Theme::textSecondary, scale, true));
    l->addWidget(texts, 1);
    return row;
}

QWidget* makeSetupRow(const SetupRowModel& model, FontSizeScale scale, std::function<void()> action) {
    const QColor color = stateColor(model.state);
    auto* row = new FilledBox(Theme::surface, 12);
    row->setObjectName(qs(model.title));
    row->setAccessibleName(qs(model.title));
    row->setAccessibleDescription(qs(model.detail));
    row->setToolTip(qs(model.detail));
    auto* l = hbox(row, 16, {16, 16, 16, 16});
    l->addWidget(iconChip(model.icon, color, 38, 15));

    auto* texts = new QWidget;
    auto* tl = vbox(texts, 4);
    auto* titleLine = new QWidget;
    auto* titleLayout = hbox(titleLine, 4);
    titleLayout->addWidget(makeLabel(qs(model.title), 14, QFont::Medium, Theme::textPrimary, scale));
    titleLayout->addWidget(new SymbolView(setupStateSymbol(model.state), 11, color));
    titleLayout->addStretch(1);
    tl->addWidget(titleLine);
    tl->addWidget(makeLabel(qs(model.detail), 11, QFont::Medium, Theme::textSecondary, scale, true));
    if (model.progress) {
        auto* bar = new QProgressBar;
        bar->setRange(0, 100);
        bar->setValue(wholePercent(*model.progress));
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        QPalette palette = bar->palette();
        palette.setColor(QPalette::Highlight, Theme::accent);
        bar->setPalette(palette);
        bar->setAccessibleName(QStringLiteral("Download progress"));
        bar->setAccessibleDescription(qs(percentSpoken(*model.progress)));
        tl->addWidget(bar);
    }
    l->addWidget(texts, 1);
    l->addSpacing(16);

    if (model.actionTitle) {
        auto* button = new AccentButton(qs(*model.actionTitle), AccentButton::rowAction(), scale);
        button->setObjectName(qs(model.actionAccessibilityLabel()));
        button->setAccessibleName(qs(model.actionAccessibilityLabel()));
        button->setAccessibleDescription(qs(model.detail + " " + model.accessibilityValue));
        QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] {
            if (action) action();
        });
        l->addWidget(button, 0, Qt::AlignVCenter);
    } else {
        auto* chip = new FilledBox(Theme::withOpacity(color, 0.12), FilledBox::kCapsule);
        hbox(chip, 0, {8, 4, 8, 4})->addWidget(makeLabel(qs(model.stateTitle), 11, QFont::DemiBold, color, scale));
        chip->setAccessibleName(qs(model.stateTitle));
        l->addWidget(chip, 0, Qt::AlignVCenter);
    }
    return row;
}

QWidget* makeNotice(std::string_view icon, const QString& text, Theme::ThemeColor color, FontSizeScale scale) {
    auto* notice = new FilledBox(color.withOpacity(0.1), 8);
    notice->setAccessibleName(text);
    auto* l = hbox(notice, 8, {16, 16, 16, 16});
    l->addWidget(new SymbolView(icon, 12, color));
    l->addWidget(makeLabel(text, 11, QFont::Medium, color, scale, true), 1);
    return notice;
}

QWidget* makeMiniBadge(std::string_view icon, const QString& text, FontSizeScale scale) {
    auto* badge = new FilledBox(Theme::ThemeColor(Theme::surfaceElevated, 0.72), FilledBox::kCapsule);
    badge->setAccessibleName(text);
    auto* l = hbox(badge, 4, {8, 4, 8, 4});
    l->addWidget(new SymbolView(icon, 10, Theme::textSecondary));
    l->addWidget(makeLabel(text, 11, QFont::Medium, Theme::textSecondary, scale));
    return badge;
}

AccentButton::AccentButton(const QString& text, Shape shape, FontSizeScale scale, QWidget* parent)
    : QAbstractButton(parent), shape_(shape) {
    setText(widgetLabel(text));
    setFont(Theme::scaledFont(shape_.fontBase, scale, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void AccentButton::setIcon(std::string_view symbol) {
    icon_ = onboardingSymbol(symbol);
    updateGeometry();
    update();
}

QSize AccentButton::sizeHint() const {
    const QFontMetrics m(font());
    const int iconSpace = icon_.empty() ? 0 : static_cast<int>(std::ceil(m.height() * 0.9)) + 8;
    return {m.horizontalAdvance(labelText(text())) + iconSpace + 2 * shape_.horizontalPadding,
            m.height() + 2 * shape_.verticalPadding};
}

void AccentButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Disabled, it drops the accent altogether: a faded accent still reads as a button to press.
    const bool enabled = isEnabled();
    const QColor label = enabled ? QColor(Theme::textOnAccent) : Theme::textDisabled.on(this);
    p.setPen(Qt::NoPen);
    p.setBrush(!enabled ? Theme::controlBackground.on(this) : isDown() ? brightened(Theme::accentFill, -0.1) : QColor(Theme::accentFill));
    p.drawPath(continuousRoundedRect(rect(), shape_.cornerRadius));
    const QFontMetrics m(font());
    const double iconSide = icon_.empty() ? 0 : std::ceil(m.height() * 0.9);
    const double contentWidth = m.horizontalAdvance(labelText(text())) + (icon_.empty() ? 0 : iconSide + 8);
    const double x = (width() - contentWidth) / 2;
    p.setPen(label);
    p.drawText(QRectF(x, 0, m.horizontalAdvance(labelText(text())) + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
               labelText(text()));
    if (!icon_.empty())
        paintSymbol(p, icon_, QRectF(x + contentWidth - iconSide, (height() - iconSide) / 2, iconSide, iconSide), label);
    paintFocusRing(p, this, QRectF(rect()), shape_.cornerRadius + 2,
                   enabled ? QColor(Theme::accentFill) : Theme::controlBackground.on(this));
}

PaintLayer::PaintLayer(std::function<void(QPainter&)> paint, QWidget* parent)
    : QWidget(parent), paint_(std::move(paint)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PaintLayer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (paint_) paint_(p);
}

ShortcutKeyView::ShortcutKeyView(const QString& symbol, QWidget* parent) : QWidget(parent), symbol_(symbol) {
    setAccessibleName(symbol);
    setFont(Theme::font(14, QFont::DemiBold));
    setFixedSize(sizeHint());
}

QSize ShortcutKeyView::sizeHint() const {
    QFont f = Theme::font(14, QFont::DemiBold);
    f.setStyleHint(QFont::Monospace);
    f.setFamily(QStringLiteral("DejaVu Sans Mono"));
    const int text = QFontMetrics(f).horizontalAdvance(symbol_) + 14;
    const int minimum = symbol_ == QLatin1String("Space") ? 82 : 42;
    return {std::max(minimum, text), 42};
}

void ShortcutKeyView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::controlBackground.on(this));
    p.drawPath(continuousRoundedRect(rect(), 8));
    QFont f = Theme::font(14, QFont::DemiBold);
    f.setFamily(QStringLiteral("DejaVu Sans Mono"));
    p.setFont(f);
    p.setPen(Theme::textPrimary.on(this));
    p.drawText(rect(), Qt::AlignCenter, symbol_);
}

AnimatedShortcutView::AnimatedShortcutView(const QStringList& keys, QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Hold ") + keys.join(QStringLiteral(" + ")));
    setAccessibleDescription(QStringLiteral("The global shortcut for dictation"));
    auto* l = hbox(this, 8, {12, 12, 12, 12});
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (i) {
            auto* plus = new QLabel(QStringLiteral("+"));
            plus->setFont(Theme::font(16, QFont::Medium));
            QPalette palette = plus->palette();
            palette.setColor(QPalette::WindowText, Theme::textSecondary.on(nullptr));
            plus->setPalette(palette);
            l->addWidget(plus);
        }
        caps_.push_back(new ShortcutKeyView(keys[i]));
        l->addWidget(caps_.back());
    }
    // The circles lie over the caps and tint them, so they are drawn by a layer above the caps.
    overlay_ = new PaintLayer([this](QPainter& p) { paintPulses(p); }, this);
    ticker_ = new QTimer(this);
    ticker_->setInterval(33);
    connect(ticker_, &QTimer::timeout, overlay_, qOverload<>(&QWidget::update));
}

namespace {
constexpr double kPulseHalfPeriod = 0.9;  // seconds from rest to the widest circle
constexpr double kSecondPulseDelay = 0.4;
double swell(double seconds) { return (1 - std::cos(std::numbers::pi * seconds / kPulseHalfPeriod)) / 2; }
}  // namespace

AnimatedShortcutView::Pulse AnimatedShortcutView::firstPulse(double seconds) {
    const double p = swell(std::max(0.0, seconds));
    return {0.28 * p, 1 + 0.55 * p};
}

AnimatedShortcutView::Pulse AnimatedShortcutView::secondPulse(double seconds) {
    if (seconds < kSecondPulseDelay) return {0.28, 1};
    const double p = swell(seconds - kSecondPulseDelay);
    return {0.28 * (1 - p), 1 + 0.55 * p};
}

void AnimatedShortcutView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!animating_) {
        animating_ = true;
        elapsed_.start();
    }
    ticker_->start();
}

void AnimatedShortcutView::hideEvent(QHideEvent* event) {
    ticker_->stop();
    QWidget::hideEvent(event);
}

void AnimatedShortcutView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    overlay_->setGeometry(rect());
    overlay_->raise();
}

void AnimatedShortcutView::paintPulses(QPainter& p) const {
    const double t = animating_ ? elapsed_.elapsed() / 1000.0 : 0;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    auto circle = [&](const QWidget* cap, Pulse pulse) {
        const QPointF centre = QRectF(cap->geometry()).center();
        const double radius = 21 * pulse.scale;
        p.setBrush(Theme::accent(pulse.opacity));
        p.drawEllipse(centre, radius, radius);
    };
    // The modifiers pulse together, the key out of step with them.
    for (std::size_t i = 0; i < caps_.size(); ++i) {
        const bool key = i + 1 == caps_.size();
        circle(caps_[i],
               key ? (animating_ ? secondPulse(t) : Pulse{0.28, 1}) : (animating_ ? firstPulse(t) : Pulse{0, 1}));
    }
}

}  // namespace vantrel::ui::onboarding
