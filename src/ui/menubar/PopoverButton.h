#pragma once

#include "ui/design/FontScaled.h"
#include "ui/design/QtText.h"

#include <QAbstractButton>
#include <QFont>

class QPainter;

namespace vantrel::ui {

// The popover's type at the standard text size: body text, small text, and the tracking of its
// upper-case captions.
inline constexpr double kPopoverTextSize = 14;
inline constexpr double kPopoverSmallSize = 11;
inline constexpr double kPopoverCaptionTracking = 0.05;

// What the popover's buttons share: the pointing cursor, Tab reaches them, they redraw as the
// pointer enters and leaves, their text follows the text-size setting, and a focus ring shows
// where the keyboard is.
class PopoverButton : public QAbstractButton, public FontScaled {
public:
    void setFontSizeScale(FontSizeScale scale) override;
    FontSizeScale fontSizeScale() const override { return scale_; }
    // The text as the user reads it (the button's text() is Qt's label of it: see widgetLabel).
    void setShownText(const QString& text) { setText(widgetLabel(text)); }
    QString shownText() const { return labelText(text()); }

protected:
    // The font of the button's text at the standard setting.
    PopoverButton(double baseSize, QFont::Weight weight, double tracking, QWidget* parent);
    double scaled(double base) const;
    void paintFocusRing(QPainter& painter, const QRectF& rect, double cornerRadius) const;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

    FontSizeScale scale_ = FontSizeScale::standard;

private:
    void applyFont();

    double baseSize_;
    QFont::Weight weight_;
    double tracking_;
};

}  // namespace vantrel::ui
