#pragma once

#include "app/SettingsEnumerations.h"
#include "ui/design/Theme.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>

#include <optional>
#include <string>

// Small controls the Saved Text page and its sheet share: a card, chips, symbol buttons, a switch,
// a symbol on a tinted square, and labels whose size follows the text-size setting.
namespace vantrel::ui::library {

// A rounded (radius 10) card on the control background colour; its layout pads it (16).
class Card : public QFrame {
public:
    explicit Card(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A rounded rectangle of a given fill behind its children (rows, boxes).
class RoundedBox : public QFrame {
public:
    RoundedBox(Theme::ThemeColor fill, double radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme::ThemeColor fill_;
    double radius_;
};

// A selectable chip: white text (and symbol) on the accent when checked, primary text on the
// surface colour otherwise; 11 pt medium, insets 16 by 4, corner radius 6.
class ChipButton : public QAbstractButton {
public:
    ChipButton(const QString& title, std::string symbol, QWidget* parent = nullptr);
    void setFontSizeScale(FontSizeScale scale);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    FontSizeScale scale_ = FontSizeScale::standard;
};

// A plain button showing a symbol (and optionally a text) on a rounded square or capsule.
class SymbolButton : public QAbstractButton {
public:
    struct Look {
        std::string symbol;
        double symbolPoints = 12;
        Theme::ThemeColor symbolColor = Theme::textSecondary;
        std::optional<Theme::ThemeColor> fill;  // none: no background
        double side = 28;                        // square size when there is no text
        double radius = 6;
    };
    SymbolButton(Look look, QWidget* parent = nullptr);
    // A chip with a label after the symbol ("Test Cue"): symbol 11, text 11 medium, padded 8 by 4.
    void setLabel(const QString& text, FontSizeScale scale);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look look_;
    QString label_;
    FontSizeScale scale_ = FontSizeScale::standard;
};

// An on/off switch; its label is hidden, its accessible name says what it switches.
class ToggleSwitch : public QAbstractButton {
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {36, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A symbol drawn in `color` on a rounded square filled with `fill` (none: no square).
class SymbolSquare : public QWidget {
public:
    SymbolSquare(std::string symbol, double side, double symbolPoints, double radius, Theme::ThemeColor color,
                 std::optional<Theme::ThemeColor> fill, QWidget* parent = nullptr);
    void setColor(Theme::ThemeColor color);
    void setSymbol(std::string symbol);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    double side_, symbolPoints_, radius_;
    Theme::ThemeColor color_;
    std::optional<Theme::ThemeColor> fill_;
};

// Takes every item out of `layout` at once; the widgets are deleted later, since one of them may be
// the sender of the signal that asked for the change.
void clearLayout(QLayout* layout);

// A label in the theme's font at `base` points scaled by the setting, in `color`.
QLabel* makeLabel(const QString& text, double base, QFont::Weight weight, Theme::ThemeColor color, FontSizeScale scale,
                  QWidget* parent = nullptr);
void styleLabel(QLabel* label, double base, QFont::Weight weight, Theme::ThemeColor color, FontSizeScale scale);

}  // namespace vantrel::ui::library
