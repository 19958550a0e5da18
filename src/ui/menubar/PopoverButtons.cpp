#include "ui/menubar/PopoverButtons.h"

#include "ui/design/Painting.h"
#include "ui/design/SymbolIcons.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vantrel::ui {
namespace {

constexpr double kChevronSize = 9;

int ceilInt(double v) { return static_cast<int>(std::ceil(v)); }

}  // namespace

PopoverActionButton::PopoverActionButton(std::string icon, const QString& title, bool isDestructive, QWidget* parent)
    : PopoverButton(kPopoverTextSize, QFont::Normal, 0, parent), icon_(std::move(icon)), destructive_(isDestructive) {
    setShownText(title);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize PopoverActionButton::sizeHint() const {
    const QFontMetricsF fm(font());
    const double icon = scaled(kPopoverTextSize);
    return QSize(ceilInt(32 + icon + 8 + fm.horizontalAdvance(shownText())), ceilInt(16 + std::max(fm.height(), icon)));
}

void PopoverActionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    if (underMouse() || isDown()) p.fillPath(continuousRoundedRect(r, 6), Theme::surface.on(this));
    const double icon = scaled(kPopoverTextSize);
    const QRectF iconRect(16, r.center().y() - icon / 2, icon, icon);
    const QColor red = Theme::destructive.color();
    if (destructive_) {
        paintSymbol(p, icon_, iconRect, red);
    } else {
        paintSymbol(p, icon_, iconRect, Theme::accentGradient(iconRect));
    }
    p.setPen(destructive_ ? red : Theme::textPrimary.on(this));
    p.setFont(font());
    const double x = iconRect.right() + 8;
    p.drawText(QRectF(x, 0, r.width() - x - 16, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(font()).elidedText(shownText(), Qt::ElideRight, r.width() - x - 16));
    paintFocusRing(p, r, 6);
}

PopoverWideButton::PopoverWideButton(std::string icon, const QString& title, Theme::ThemeColor fill, Theme::ThemeColor ink,
                                     double cornerRadius, QWidget* parent)
    : PopoverButton(kPopoverTextSize, QFont::Normal, 0, parent),
      icon_(std::move(icon)),
      fill_(std::move(fill)),
      ink_(std::move(ink)),
      radius_(cornerRadius) {
    setShownText(title);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize PopoverWideButton::sizeHint() const {
    const QFontMetricsF fm(font());
    const double icon = scaled(kPopoverTextSize);
    return QSize(ceilInt(icon + 8 + fm.horizontalAdvance(shownText()) + 32), ceilInt(32 + std::max(fm.height(), icon)));
}

void PopoverWideButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    p.fillPath(continuousRoundedRect(r, radius_), isDown() ? brightened(fill_.on(this), -0.05) : fill_.on(this));
    const QFontMetricsF fm(font());
    const double icon = scaled(kPopoverTextSize);
    const double contentWidth = icon + 8 + fm.horizontalAdvance(shownText());
    const double x = r.center().x() - contentWidth / 2;
    const QColor ink = ink_.on(this);
    paintSymbol(p, icon_, QRectF(x, r.center().y() - icon / 2, icon, icon), ink);
    p.setPen(ink);
    p.setFont(font());
    p.drawText(QRectF(x + icon + 8, 0, fm.horizontalAdvance(shownText()) + 2, r.height()),
               Qt::AlignVCenter | Qt::AlignLeft, shownText());
    paintFocusRing(p, r, radius_);
}

ProviderPickerButton::ProviderPickerButton(QWidget* parent) : PopoverButton(kPopoverSmallSize, QFont::Medium, kPopoverCaptionTracking, parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProviderPickerButton::setProvider(const QString& label, bool notReady) {
    setShownText(label);
    notReady_ = notReady;
    update();
}

QSize ProviderPickerButton::sizeHint() const {
    const QFontMetricsF fm(font());
    const double icon = scaled(kPopoverSmallSize);
    return QSize(ceilInt(48 + icon + 8 + fm.horizontalAdvance(shownText()) + 8 + kChevronSize),
                 ceilInt(16 + std::max(fm.height(), icon)));
}

void ProviderPickerButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    p.fillPath(continuousRoundedRect(r, 6), isDown() ? Theme::surfaceSecondary.on(this) : Theme::surface.on(this));
    const double icon = scaled(kPopoverSmallSize);
    const QRectF iconRect(24, r.center().y() - icon / 2, icon, icon);
    const QColor warning = Theme::warningInk.on(this);
    if (notReady_) {
        paintSymbol(p, "sparkles", iconRect, warning);
    } else {
        paintSymbol(p, "sparkles", iconRect, Theme::accentGradient(iconRect));
    }
    const QRectF chevron(r.right() - 24 - kChevronSize, r.center().y() - kChevronSize / 2, kChevronSize, kChevronSize);
    paintSymbol(p, "chevron.up.chevron.down", chevron, Theme::ThemeColor(Theme::textSecondary, 0.6).on(this));
    const double x = iconRect.right() + 8;
    const double room = chevron.left() - 8 - x;
    p.setPen(notReady_ ? warning : Theme::textSecondary.on(this));
    p.setFont(font());
    p.drawText(QRectF(x, 0, room, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(font()).elidedText(shownText(), Qt::ElideRight, room));
    paintFocusRing(p, r, 6);
}

}  // namespace vantrel::ui
