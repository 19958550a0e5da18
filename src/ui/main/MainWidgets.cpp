/*
 * Supplies the shared pieces that pages are assembled from: coloured labels, filled boxes, a
 * scrolling column, cards, rows and dividers. Colours are passed around as theme colours and
 * resolved against a widget, once for a label but at each paint for a box. The box is also the
 * base of the card and serves as page background and divider. The row, header and divider helpers
 * return widgets without a parent, so the caller must put them in a layout or otherwise own them.
 */
#include "ui/main/MainWidgets.h"

#include "ui/design/SymbolIcons.h"

#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace vantrel::ui {

// Success, warning and error map to the ink variants, while destructive keeps its plain colour.
// The return after the switch covers a value outside the enumerators.
Theme::ThemeColor themeColor(PaletteRole role) {
    switch (role) {
        case PaletteRole::accent: return Theme::accent;
        case PaletteRole::accentLight: return Theme::accentLight;
        case PaletteRole::success: return Theme::successInk;
        case PaletteRole::warning: return Theme::warningInk;
        case PaletteRole::error: return Theme::destructiveInk;
        case PaletteRole::destructive: return Theme::destructive;
        case PaletteRole::textPrimary: return Theme::textPrimary;
        case PaletteRole::textSecondary: return Theme::textSecondary;
    }
    return Theme::textPrimary;
}

// The resolved colour is copied into the palette, so the label keeps it until this is called
// again.
void setLabelColor(QLabel* label, Theme::ThemeColor color) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color.on(label));
    p.setColor(QPalette::Text, color.on(label));
    label->setPalette(p);
}

QLabel* makeLabel(const QString& text, double points, QFont::Weight weight, Theme::ThemeColor color, QWidget* parent) {
    return makeLabel(text, Theme::font(points, weight), color, parent);
}

QLabel* makeLabel(const QString& text, const QFont& font, Theme::ThemeColor color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    setLabelColor(label, color);
    return label;
}

RoundedBox::RoundedBox(Theme::ThemeColor fill, double radius, QWidget* parent)
    : QFrame(parent), fill_(fill), radius_(radius) {}

void RoundedBox::setFill(Theme::ThemeColor fill) {
    fill_ = fill;
    update();
}

void RoundedBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // With no pen there is no outline, and a radius of 0 gives the plain rectangle used for page
    // bodies and dividers.
    p.setPen(Qt::NoPen);
    p.setBrush(fill_.on(this));
    p.drawRoundedRect(QRectF(rect()), radius_, radius_);
}

SettingsScrollContent::SettingsScrollContent(QWidget* parent) : QScrollArea(parent) {
    setFocusPolicy(Qt::NoFocus);  // Tab goes to the controls inside, never to the page itself
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // The body is fitted to the viewport's width and can't be scrolled sideways, so content that
    // can't wrap or shrink to that width is cut off.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new RoundedBox(Theme::background, 0);
    column_ = new QVBoxLayout(body);
    column_->setContentsMargins(24, 20, 24, 24);
    column_->setSpacing(10);
    // QScrollArea takes ownership of the body and needs its layout to be in place before this
    // call.
    setWidget(body);
}

QLabel* makeSettingsGroupHeader(const QString& title) {
    auto* label = makeLabel(title, 15, QFont::DemiBold, Theme::textPrimary);
    label->setContentsMargins(0, 4, 0, 0);
    return label;
}

NativeSettingsCard::NativeSettingsCard(const QString& title, const QString& subtitle, QWidget* parent)
    : RoundedBox(Theme::surface, 10, parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 12);
    outer->setSpacing(8);
    if (!title.isEmpty()) outer->addWidget(makeLabel(title, 13, QFont::DemiBold, Theme::textPrimary));
    if (!subtitle.isEmpty()) {
        subtitle_ = makeLabel(subtitle, 11, QFont::Normal, Theme::textSecondary);
        subtitle_->setWordWrap(true);
        outer->addWidget(subtitle_);
    }
    // Rows get a layout of their own, so they can be cleared and rebuilt without touching the
    // title and subtitle.
    content_ = new QVBoxLayout;
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(0);
    outer->addLayout(content_);
}

QWidget* makeSettingsRow(const QString& label, const QString& subtitle, QWidget* control) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 4, 0, 4);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(makeLabel(label, 13, QFont::Medium, Theme::textPrimary));
    if (!subtitle.isEmpty()) texts->addWidget(makeLabel(subtitle, 11, QFont::Normal, Theme::textSecondary));
    h->addLayout(texts);
    // Takes up the spare width, which pushes the control to the right edge. The control becomes a
    // child of the row and is deleted with it.
    h->addStretch(1);
    h->addWidget(control, 0, Qt::AlignVCenter);
    return row;
}

QWidget* makeSettingsDivider() {
    auto* line = new RoundedBox(Theme::ThemeColor(Theme::textPrimary).withOpacity(0.08), 0);
    line->setFixedHeight(1);
    return line;
}

// takeAt() hands each item to the caller, so it must be deleted here; deleting an item doesn't
// delete its widget, which is handled separately.
void clearLayout(QBoxLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Later: the widget may be the one whose click asked for the rebuild.
            w->hide();
            w->deleteLater();
        }
        // A nested layout is itself the item, so it has to be emptied before the delete below
        // destroys it; otherwise its widgets would stay behind on the parent.
        if (auto* child = qobject_cast<QBoxLayout*>(item->layout())) clearLayout(child);
        delete item;
    }
}

}  // namespace vantrel::ui
