#include "ui/library/LibraryControls.h"

#include "ui/design/Painting.h"
#include "ui/design/QtText.h"
#include "ui/design/SymbolIcons.h"

#include <QFontMetricsF>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vantrel::ui::library {
namespace {

void fillRounded(QPainter& p, const QRectF& rect, double radius, const QColor& color) {
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    p.fillPath(path, color);
}

constexpr double kChipSymbol = 11;

}  // namespace

Card::Card(QWidget* parent) : QFrame(parent) {}

void Card::paintEvent(QPaintEvent*) {
    QPainter p(this);
    fillRounded(p, rect(), 10, Theme::controlBackground.on(this));
}

RoundedBox::RoundedBox(Theme::ThemeColor fill, double radius, QWidget* parent)
    : QFrame(parent), fill_(fill), radius_(radius) {}

void RoundedBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    fillRounded(p, rect(), radius_, fill_.on(this));
}

ChipButton::ChipButton(const QString& title, std::string symbol, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)) {
    setText(widgetLabel(title));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFont(Theme::scaledFont(11, scale_, QFont::Medium));
}

void ChipButton::setFontSizeScale(FontSizeScale scale) {
    scale_ = scale;
    setFont(Theme::scaledFont(11, scale_, QFont::Medium));
    updateGeometry();
}

QSize ChipButton::sizeHint() const {
    const QFontMetricsF fm(font());
    double width = fm.horizontalAdvance(labelText(text())) + 32;
    if (!symbol_.empty()) width += kChipSymbol + 4;
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(fm.height() + 8)));
}

void ChipButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool selected = isChecked();
    // Unselected chips sit on a card of the control background: the surface colour sets them apart.
    fillRounded(p, rect(), 6, selected ? Theme::accentFill.color() : Theme::surface.on(this));
    const QColor ink = selected ? Theme::white.color() : Theme::textPrimary.on(this);
    double x = 16;
    if (!symbol_.empty()) {
        paintSymbol(p, symbol_, QRectF(x, (height() - kChipSymbol) / 2, kChipSymbol, kChipSymbol), ink);
        x += kChipSymbol + 4;
    }
    p.setPen(ink);
    p.setFont(font());
    p.drawText(QRectF(x, 0, width() - x - 16, height()), Qt::AlignVCenter | Qt::AlignLeft, labelText(text()));
    paintFocusRing(p, this, rect(), 6, selected ? std::optional<QColor>(Theme::accentFill.color()) : std::nullopt);
}

SymbolButton::SymbolButton(Look look, QWidget* parent) : QAbstractButton(parent), look_(std::move(look)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void SymbolButton::setLabel(const QString& text, FontSizeScale scale) {
    label_ = text;
    scale_ = scale;
    setText(widgetLabel(text));
    setFont(Theme::scaledFont(11, scale_, QFont::Medium));
    updateGeometry();
    update();
}

QSize SymbolButton::sizeHint() const {
    if (label_.isEmpty()) return QSize(static_cast<int>(look_.side), static_cast<int>(look_.side));
    const QFontMetricsF fm(font());
    return QSize(static_cast<int>(std::ceil(16 + look_.symbolPoints + 4 + fm.horizontalAdvance(label_))),
                 static_cast<int>(std::ceil(std::max(fm.height(), look_.symbolPoints) + 8)));
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setOpacity(isEnabled() ? 1.0 : 0.45);
    if (look_.fill) fillRounded(p, rect(), look_.radius, look_.fill->on(this));
    const QColor ink = look_.symbolColor.on(this);
    const double s = look_.symbolPoints;
    paintFocusRing(p, this, rect(), std::max(look_.radius, 4.0),
                   look_.fill ? std::optional<QColor>(look_.fill->on(this)) : std::nullopt);
    if (label_.isEmpty()) {
        paintSymbol(p, look_.symbol, QRectF((width() - s) / 2, (height() - s) / 2, s, s), ink);
        return;
    }
    paintSymbol(p, look_.symbol, QRectF(8, (height() - s) / 2, s, s), ink);
    p.setPen(ink);
    p.setFont(font());
    p.drawText(QRectF(8 + s + 4, 0, width() - (8 + s + 4) - 8, height()), Qt::AlignVCenter | Qt::AlignLeft, label_);
}

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF track(0.5, 0.5, width() - 1.0, height() - 1.0);
    fillRounded(p, track, track.height() / 2, isChecked() ? Theme::accent.color() : Theme::border.on(this));
    const double d = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - d : track.left() + 2;
    p.setBrush(Theme::white.color());
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
    paintFocusRing(p, this, rect(), height() / 2.0,
                   isChecked() ? std::optional<QColor>(Theme::accent.color()) : std::nullopt);
}

SymbolSquare::SymbolSquare(std::string symbol, double side, double symbolPoints, double radius, Theme::ThemeColor color,
                           std::optional<Theme::ThemeColor> fill, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), side_(side), symbolPoints_(symbolPoints), radius_(radius),
      color_(color), fill_(fill) {
    setFixedSize(sizeHint());
}

void SymbolSquare::setColor(Theme::ThemeColor color) {
    color_ = color;
    update();
}

void SymbolSquare::setSymbol(std::string symbol) {
    symbol_ = std::move(symbol);
    update();
}

QSize SymbolSquare::sizeHint() const { return QSize(static_cast<int>(side_), static_cast<int>(side_)); }

void SymbolSquare::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (fill_) fillRounded(p, rect(), radius_, fill_->on(this));
    const double s = symbolPoints_;
    paintSymbol(p, symbol_, QRectF((width() - s) / 2, (height() - s) / 2, s, s), color_.on(this));
}

void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
}

void styleLabel(QLabel* label, double base, QFont::Weight weight, Theme::ThemeColor color, FontSizeScale scale) {
    label->setFont(Theme::scaledFont(base, scale, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color.on(label));
    label->setPalette(palette);
}

QLabel* makeLabel(const QString& text, double base, QFont::Weight weight, Theme::ThemeColor color, FontSizeScale scale,
                  QWidget* parent) {
    auto* label = new QLabel(text, parent);
    styleLabel(label, base, weight, color, scale);
    return label;
}

}  // namespace vantrel::ui::library
