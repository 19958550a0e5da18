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

// Word-wrapped lines of `text` in `width`, breaking at spaces only; `complete` tells whether all of
// it fitted in `maxLines`.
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

// The largest size of `base` (down to 80 %) at which every text fits in `maxLines` of `width`;
// the smallest when none does.
QFont sharedSize(QFont font, const QStringList& texts, double width, int maxLines) {
    const double base = font.pointSizeF();
    for (double size = base; size >= base * 0.8 - 1e-9; size -= base * 0.05) {
        font.setPointSizeF(size);
        const QFontMetricsF m(font);
        const bool all = std::all_of(texts.begin(), texts.end(), [&](const QString& t) {
            bool complete = false;
            wrapped(m, t, width, maxLines, complete);
            return complete;
        });
        if (all) return font;
    }
    font.setPointSizeF(base * 0.8);
    return font;
}

// Draws word-wrapped lines in the painter's font, centred, at most `maxLines`, the last elided
// when the text does not fit; vertically centred in `r`.
void drawLines(QPainter& p, const QRectF& r, const QString& text, int maxLines) {
    const QFontMetricsF m(p.font());
    bool complete = false;
    const QStringList lines = wrapped(m, text, r.width(), maxLines, complete);
    double y = r.top() + std::max(0.0, (r.height() - lines.size() * m.lineSpacing()) / 2);
    for (const auto& line : lines) {
        p.drawText(QRectF(r.left(), y, r.width(), m.height()), Qt::AlignHCenter | Qt::AlignTop,
                   m.elidedText(line, Qt::ElideRight, r.width()));
        y += m.lineSpacing();
    }
}

}  // namespace

PaletteCardText::PaletteCardText(std::vector<RewriteAction> actions, FontSizeScale scale)
    : actions_(std::move(actions)), scale_(scale) {}

const PaletteCardText::Fonts& PaletteCardText::forWidth(double width) {
    if (width == width_) return fonts_;
    width_ = width;
    QStringList names, descriptions;
    for (const auto action : actions_) {
        names << qs(displayName(action));
        descriptions << qs(palettePresentation(action).description);
    }
    fonts_.name = sharedSize(Theme::scaledFont(14, scale_, QFont::Bold), names, width, 2);
    fonts_.description = sharedSize(Theme::scaledFont(11, scale_, QFont::DemiBold), descriptions, width, 2);
    const QFontMetricsF m(fonts_.name);
    fonts_.nameLines =
        std::any_of(names.begin(), names.end(), [&](const QString& n) { return m.horizontalAdvance(n) > width; }) ? 2
                                                                                                                  : 1;
    return fonts_;
}

PaletteCard::PaletteCard(PaletteContentModel& model, RewriteAction action, std::shared_ptr<PaletteCardText> text,
                         QWidget* parent)
    : QAbstractButton(parent), model_(model), action_(action), text_(std::move(text)) {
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
    // The two columns share the palette's width; a card is never narrower than the design's.
    setMinimumWidth(palette_layout::kModeCardWidth);
    // Never shorter than its text at the width the layout gives it: the scroll area sizes its
    // content from that, so a card that could shrink would be squeezed instead of scrolled to, and
    // one whose name wraps only at its final width would end below the scroll range.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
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
        const auto& fonts = text_->forWidth(contentWidth());
        const double name = QFontMetricsF(fonts.name).lineSpacing() * fonts.nameLines;
        const double desc = std::max(30.0, 2 * QFontMetricsF(fonts.description).lineSpacing());
        const double content = 48 + 8 + name + 8 + desc + 2 * kPadding + 5;
        return {150, std::max(palette_layout::kCardHeight, static_cast<int>(std::ceil(content)))};
    }
    return {palette_layout::kModeCardWidth, heightForWidth(static_cast<int>(std::lround(cardWidth())))};
}

bool PaletteCard::hasHeightForWidth() const { return isMode(); }

int PaletteCard::heightForWidth(int width) const {
    if (!isMode()) return QAbstractButton::heightForWidth(width);
    // A mode's name takes two lines where one does not hold it.
    const QFontMetricsF body(Theme::scaledFont(14, scale_, QFont::DemiBold));
    const double caption = QFontMetricsF(Theme::scaledFont(11, scale_, QFont::Medium)).height();
    const QString name = QString::fromStdString(model_.modes().at(modeIndex_).name);
    const int lines = body.horizontalAdvance(name) > textWidth(width) - 36 - 8 ? 2 : 1;
    return static_cast<int>(std::ceil(std::max(36.0, lines * body.lineSpacing() + 2 + caption) + 2 * kPadding));
}

QFont PaletteCard::nameFont() const {
    return isMode() ? Theme::scaledFont(14, scale_, QFont::DemiBold) : text_->forWidth(contentWidth()).name;
}

bool PaletteCard::showsWholeName() const {
    bool complete = false;
    if (isMode()) {
        // The mode's text runs right of its 36 pt symbol and the 8 pt gap.
        wrapped(QFontMetricsF(nameFont()), QString::fromStdString(model_.modes().at(modeIndex_).name),
                contentWidth() - 36 - 8, 2, complete);
    } else {
        const auto& fonts = text_->forWidth(contentWidth());
        wrapped(QFontMetricsF(fonts.name), qs(displayName(action_)), contentWidth(), fonts.nameLines, complete);
    }
    return complete;
}

double PaletteCard::cardWidth() const {
    // Before the layout has placed the card, the design's share of the grid: three action
    // columns, or two mode columns.
    using namespace palette_layout;
    const int columns = isMode() ? kModeColumns : kColumns;
    const int spacing = isMode() ? kModeSpacing : kGridSpacing;
    return width() > 0 && testAttribute(Qt::WA_Resized)
               ? width()
               : (kWidth - 2 * kSideInset - (columns - 1) * spacing) / double(columns);
}

double PaletteCard::textWidth(double cardWidth) { return cardWidth - 4 - 2 * kPadding; }

double PaletteCard::contentWidth() const { return textWidth(cardWidth()); }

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
    const auto& fonts = text_->forWidth(r.width());
    const double nameHeight = QFontMetricsF(fonts.name).lineSpacing() * fonts.nameLines;
    const double descHeight = std::max(30.0, 2 * QFontMetricsF(fonts.description).lineSpacing());
    const double total = 48 + 8 + nameHeight + 8 + descHeight;
    double y = r.top() + std::max(0.0, (r.height() - total) / 2);
    paintSymbolCircle(p, QRectF(r.center().x() - 24, y, 48, 48), info.symbol, tint, 25);
    y += 48 + 8;
    p.setPen(Theme::textPrimary.on(this));
    p.setFont(fonts.name);
    drawLines(p, QRectF(r.left(), y, r.width(), nameHeight), qs(displayName(action_)), fonts.nameLines);
    y += nameHeight + 8;
    p.setPen(Theme::textSecondary.on(this));
    p.setFont(fonts.description);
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
    const QString name = QString::fromStdString(mode.name);
    // The name wraps rather than being cut; one that two lines do not hold takes the excerpt's
    // place too while its card has the keyboard focus or the pointer.
    bool complete = false;
    QStringList lines = wrapped(nameMetrics, name, width, 2, complete);
    const bool showExcerpt = complete || !(focused() || hovered());
    if (!showExcerpt) lines = wrapped(nameMetrics, name, width, 3, complete);
    const double height = lines.size() * nameMetrics.lineSpacing() + (showExcerpt ? 2 + excerptMetrics.height() : 0);
    double y = r.center().y() - height / 2;
    p.setPen(Theme::textPrimary.on(this));
    p.setFont(nameFont);
    for (const auto& line : lines) {
        p.drawText(QRectF(x, y, width, nameMetrics.height()), Qt::AlignLeft | Qt::AlignTop,
                   nameMetrics.elidedText(line, Qt::ElideRight, width));
        y += nameMetrics.lineSpacing();
    }
    if (!showExcerpt) return;
    p.setPen(Theme::textSecondary.on(this));
    p.setFont(excerptFont);
    p.drawText(QRectF(x, y + 2, width, excerptMetrics.height()), Qt::AlignLeft | Qt::AlignTop,
               excerptMetrics.elidedText(QString::fromStdString(PaletteContentModel::modeExcerpt(mode)), Qt::ElideRight,
                                         width));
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
