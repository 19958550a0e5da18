#pragma once

#include "ui/design/FontScaled.h"

#include <QAbstractButton>

class QPainter;

namespace vantrel::ui {

class SpringAnimation;

// The two button styles of the application: primary (white on the accent) and secondary
// (primary text on the control background). A 14 pt label following the text-size setting,
// padded 16 by 8 pt on a 4 pt rounded fill; pressing darkens it and shrinks it about its centre
// (95% and -0.1 for primary, 98% and -0.05 for secondary) with the quick spring. Neither style
// shows hovering or the disabled state.
class ThemeButton : public QAbstractButton, public FontScaled {
public:
    enum class Kind { primary, secondary };

    ThemeButton(Kind kind, const QString& text, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    void setFontSizeScale(FontSizeScale scale) override;
    FontSizeScale fontSizeScale() const override { return scale_; }

    // Where the press animation stands: 0 at rest, 1 fully pressed.
    double pressAmount() const;
    // The scale and brightness change of the fully pressed button.
    static double pressedScale(Kind kind);
    static double pressedBrightness(Kind kind);

    // The face of a button of `kind` over the whole of `button` (its label and font; the focus ring
    // is the caller's), pressed by `pressed` (0 to 1): for buttons that must stay another class (a
    // shortcut recorder). faceSize() takes the text as shown (labelText of the button's text()).
    static void paintFace(QPainter& painter, const QWidget* button, Kind kind, double pressed);
    static QSize faceSize(const QFont& font, const QString& shownText);
    // The fill of a button of `kind` at rest (the focus ring runs inside it).
    static QColor faceColor(const QWidget* button, Kind kind);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind kind_;
    FontSizeScale scale_ = FontSizeScale::standard;
    SpringAnimation* press_;
};

// The two styles by their names in the views.
inline ThemeButton* makePrimaryButton(const QString& text, QWidget* parent = nullptr) {
    return new ThemeButton(ThemeButton::Kind::primary, text, parent);
}
inline ThemeButton* makeSecondaryButton(const QString& text, QWidget* parent = nullptr) {
    return new ThemeButton(ThemeButton::Kind::secondary, text, parent);
}

}  // namespace vantrel::ui
