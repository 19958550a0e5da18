#include "ui/rewrite/WidgetText.h"
#include "ui/rewrite/RewritePaletteCards.h"

#include "ui/design/Theme.h"
#include "ui/design/SymbolIcons.h"
#include "ui/rewrite/RewriteTint.h"
#include "ui/rewrite/model/PaletteContentModel.h"
#include "ui/rewrite/model/PalettePresentation.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace vantrel::ui {

namespace {

constexpr double kActionRadius = 16;
constexpr double kModeRadius = 12;
constexpr double kPadding = 16;
constexpr double kHoverScale = 1.018;

// The font at its size, or a little smaller (down to 70 %) when that keeps the text on one line.
QFont fitted(QFont font, const QString& text, double width) {
    const double base = font.pointSizeF();
    for (double size = base; size >= base * 0.7; size -= base * 0.05) {
        font.setPointSizeF(size);
        if (QFontMetricsF(font).horizontalAdvance(text) <= width) break;
    }
    return font;
}

// Word-wrapped lines of `text` in `width`; `complete` tells whether all of it fitted in `maxLines`.
QStringList wrapped(const QFontMetricsF& m, const QString& text, double width, int maxLines, bool& complete) {
    QStringList words = text.split(' ', Qt::SkipEmptyParts);
    QStringList lines;
    while (!words.isEmpty() && lines.size() < maxLines) {
        QString current = words.takeFirst();
        while (!words.isEmpty() && m.horizontalAdvance(current + ' ' + words.first()) <= width)
            current += ' ' + words.takeFirst();
        lines << current;
    }
    complete = words.isEmpty() && std::all_of(lines.begin(), lines.end(),
                                              [&](const QString& l) { return m.horizontalAdvance(l) <= width; });
    if (!words.isEmpty()) lines.back() += ' ' + words.join(' ');
    return lines;
}

// Draws centred, word-wrapped lines, at most `maxLines`: in a slightly smaller font (down to 80 %)
// when that lets the whole text fit, else with the last line elided.
void drawLines(QPainter& p, const QRectF& r, const QString& text, int maxLines) {
    QFont font = p.font();
    const double base = font.pointSizeF();
    bool complete = false;
    QStringList lines;
    for (double size = base; size >= base * 0.8 && !complete; size -= base * 0.05) {
        font.setPointSizeF(size);
        lines = wrapped(QFontMetricsF(font), text, r.width(), maxLines, complete);
    }
    p.setFont(font);
    const QFontMetricsF m(font);
    double y = r.top();
    for (const auto& line : lines) {
        p.drawText(QRectF(r.left(), y, r.width(), m.height()), Qt::AlignHCenter | Qt::AlignTop,
                   m.elidedText(line, Qt::ElideRight, r.width()));
        y += m.lineSpacing();
    }
}

}  // namespace

PaletteCard::PaletteCard(PaletteContentModel& model, RewriteAction action, QWidget* parent)
    : QAbstractButton(parent), model_(model), action_(action) {
    setAccessibleName(QString::fromStdString(PaletteContentModel::actionLabel(action)));
    setAccessibleDescription(QString::fromStdString(PaletteContentModel::actionHint(action)));
    setToolTip(qs(palettePresentation(action).description));
    setMinimumHeight(palette_layout::kCardHeight);
    // The palette's keyboard focus is the model's (the panel never takes Qt's focus).
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] { model_.clickAction(action_); });
    refresh();
}

PaletteCard::PaletteCard(PaletteContentModel& model, std::size_t modeIndex, QWidget* parent)
    : QAbstractButton(parent), model_(model), modeIndex_(modeIndex) {
    const auto& mode = model.modes().at(modeIndex);
    setAccessibleName(QString::fromStdString(PaletteContentModel::modeLabel(mode)));
    setAccessibleDescription(QString::fromStdString(PaletteContentModel::modeHint(mode)));
    setToolTip(QString::fromStdString(mode.prompt));
    setFixedWidth(palette_layout::kModeCardWidth);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] { model_.clickMode(modeIndex_); });
    refresh();
}

void PaletteCard::setFontSizeScale(FontSizeScale scale) {
    scale_ = scale;
    if (!isMode()) setMinimumHeight(sizeHint().height());
    updateGeometry();
    update();
}

bool PaletteCard::hovered() const { return isMode() ? model_.isModeHovered(modeIndex_) : model_.isActionHovered(action_); }

bool PaletteCard::focused() const {
    return isMode() ? model_.isModeFocused(modeIndex_) : model_.isActionFocused(action_);
}

bool PaletteCard::spinning() const {
    return isMode() ? model_.showsModeSpinner(modeIndex_) : model_.showsActionSpinner(action_);
}

void PaletteCard::refresh() {
    setEnabled(!model_.isProcessing());
    const std::string value = isMode() ? model_.modeValue(modeIndex_) : model_.actionValue(action_);
    setProperty("accessibleValue", QString::fromStdString(value));
    update();
}

QSize PaletteCard::sizeHint() const {
    if (!isMode()) {
        const double name = QFontMetricsF(Theme::scaledFont(14, scale_, QFont::Bold)).height();
        const double desc = std::max(30.0, 2 * QFontMetricsF(Theme::scaledFont(11, scale_, QFont::DemiBold)).lineSpacing());
        const double content = 48 + 8 + name + 8 + desc + 2 * kPadding + 5;
        return {150, std::max(palette_layout::kCardHeight, static_cast<int>(std::ceil(content)))};
    }
    const double body = QFontMetricsF(Theme::scaledFont(14, scale_, QFont::DemiBold)).height();
    const double caption = QFontMetricsF(Theme::scaledFont(11, scale_, QFont::Medium)).height();
    return {palette_layout::kModeCardWidth, static_cast<int>(std::max(36.0, body + 2 + caption) + 2 * kPadding)};
}

void PaletteCard::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    isMode() ? model_.setModeHovered(modeIndex_, true) : model_.setActionHovered(action_, true);
}

void PaletteCard::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    isMode() ? model_.setModeHovered(modeIndex_, false) : model_.setActionHovered(action_, false);
}

void PaletteCard::paintSymbolCircle(QPainter& p, const QRectF& circle, std::string_view symbol, const QColor& tint,
                                    double symbolSize) {
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::withOpacity(tint, hovered() ? 0.16 : 0.09));
    p.drawEllipse(circle);
    const QRectF symbolRect(circle.center().x() - symbolSize / 2, circle.center().y() - symbolSize / 2, symbolSize,
                            symbolSize);
    if (spinning()) {
        p.setPen(QPen(tint, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(symbolRect.adjusted(4, 4, -4, -4), 90 * 16, -270 * 16);
        return;
    }
    paintSymbol(p, symbol, symbolRect, tint);
}

void PaletteCard::paintActionContent(QPainter& p, const QRectF& r) {
    const auto& info = palettePresentation(action_);
    const QColor tint = tintColor(info.tint, this);
    const QString name = qs(displayName(action_));
    const QFont nameFont = fitted(Theme::scaledFont(14, scale_, QFont::Bold), name, r.width());
    const QFont descFont = Theme::scaledFont(11, scale_, QFont::DemiBold);
    // A name too long for one line even in the smaller font takes two.
    const int nameLines = QFontMetricsF(nameFont).horizontalAdvance(name) > r.width() ? 2 : 1;
    const double nameHeight = QFontMetricsF(nameFont).lineSpacing() * nameLines;
    const double descHeight = std::max(30.0, 2 * QFontMetricsF(descFont).lineSpacing());
    const double total = 48 + 8 + nameHeight + 8 + descHeight;
    double y = r.top() + std::max(0.0, (r.height() - total) / 2);
    paintSymbolCircle(p, QRectF(r.center().x() - 24, y, 48, 48), info.symbol, tint, 25);
    y += 48 + 8;
    p.setPen(Theme::textPrimary.on(this));
    p.setFont(nameFont);
    drawLines(p, QRectF(r.left(), y, r.width(), nameHeight), name, nameLines);
    y += nameHeight + 8;
    p.setPen(Theme::textSecondary.on(this));
    p.setFont(descFont);
    drawLines(p, QRectF(r.left(), y, r.width(), descHeight), qs(info.description), 2);
}

void PaletteCard::paintModeContent(QPainter& p, const QRectF& r) {
    const auto& mode = model_.modes().at(modeIndex_);
    const QColor accent = Theme::accent;
    const QRectF circle(r.left(), r.center().y() - 18, 36, 36);
    paintSymbolCircle(p, circle, mode.icon, accent, 18);
    const double x = circle.right() + 8;
    const double width = r.right() - x;
    const QFont nameFont = Theme::scaledFont(14, scale_, QFont::DemiBold);
    const QFont excerptFont = Theme::scaledFont(11, scale_, QFont::Medium);
    const QFontMetricsF nameMetrics(nameFont), excerptMetrics(excerptFont);
    const double y = r.center().y() - (nameMetrics.height() + 2 + excerptMetrics.height()) / 2;
    p.setPen(Theme::textPrimary.on(this));
    p.setFont(nameFont);
    p.drawText(QRectF(x, y, width, nameMetrics.height()), Qt::AlignLeft | Qt::AlignTop,
               nameMetrics.elidedText(QString::fromStdString(mode.name), Qt::ElideRight, width));
    p.setPen(Theme::textSecondary.on(this));
    p.setFont(excerptFont);
    p.drawText(QRectF(x, y + nameMetrics.height() + 2, width, excerptMetrics.height()), Qt::AlignLeft | Qt::AlignTop,
               excerptMetrics.elidedText(QString::fromStdString(PaletteContentModel::modeExcerpt(mode)),
                                         Qt::ElideRight, width));
}

void PaletteCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool hover = hovered();
    const double radius = isMode() ? kModeRadius : kActionRadius;
    QRectF card = QRectF(rect()).adjusted(2, 1, -2, -4);  // room for the shadow and the hover scale
    if (hover) {
        const QPointF c = card.center();
        p.translate(c);
        p.scale(kHoverScale, kHoverScale);
        p.translate(-c);
    }
    QPainterPath shape;
    shape.addRoundedRect(card, radius, radius);
    p.fillPath(shape.translated(0, hover ? 3 : 2), Theme::withOpacity(Theme::textPrimary.on(this), hover ? 0.08 : 0.04));
    p.fillPath(shape, hover ? Theme::surfaceSecondary.on(this) : Theme::surface.on(this));
    if (focused()) {
        // The keyboard's card: a ring in the accent colour, clear of the hover highlight.
        p.setPen(QPen(QColor(Theme::accent), 2.5));
        p.drawPath(shape);
    } else {
        p.setPen(QPen(Theme::withOpacity(Theme::border.on(this), 0.4), 0.5));
        p.drawPath(shape);
    }
    const QRectF content = card.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    isMode() ? paintModeContent(p, content) : paintActionContent(p, content);
}

}  // namespace vantrel::ui
