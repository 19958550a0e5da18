#pragma once

// The pieces every preferences page is laid out from: a scrolling column of group headers and
// cards, cards of rows separated by dividers, a row of label, subtitle and control.

#include "ui/design/Theme.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <optional>
#include <string_view>

namespace vantrel::ui::settings {

// A label whose colour is a theme colour.
QLabel* settingsLabel(const QString& text, const QFont& font, Theme::ThemeColor color, QWidget* parent = nullptr);

// Label (13 pt) and optional subtitle (12 pt, secondary) on the left, both wrapping; the control
// at the trailing edge, at least 8 pt away. The control takes the label as its accessible name
// and the subtitle as its accessible description.
class SettingsRow : public QWidget {
public:
    SettingsRow(const QString& label, const std::optional<QString>& subtitle, QWidget* control,
                QWidget* parent = nullptr);
    QWidget* control() const { return control_; }

private:
    QWidget* control_;
    QLabel* label_;
};

// A line, 1 pt high, in the primary colour at 8%.
class SettingsDivider : public QWidget {
public:
    explicit SettingsDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// A 15 pt semibold title above a group of cards.
class SettingsGroupHeader : public QLabel {
public:
    explicit SettingsGroupHeader(const QString& title, QWidget* parent = nullptr);
};

// A rounded card (radius 10) on the control background, 16 pt inside; an optional header of
// title and subtitle, 8 pt above the content.
class SettingsCard : public QWidget {
public:
    SettingsCard(const std::optional<QString>& title = std::nullopt,
                 const std::optional<QString>& subtitle = std::nullopt, QWidget* parent = nullptr);
    QVBoxLayout* content() const { return content_; }
    // A row, preceded by a divider unless it is the first item of the card.
    SettingsRow* addRow(SettingsRow* row);
    void addWidget(QWidget* widget) { content_->addWidget(widget); }
    // A row that can be hidden, carrying its own divider in front so hiding it leaves none
    // doubled; the returned box is what to show or hide.
    QWidget* addHideableRow(QWidget* row);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVBoxLayout* content_;
};

// The vertical scroll column of a page: 24 pt around, 20 pt between its children, never scrolling
// sideways, transparent over the window.
class SettingsScrollContent : public QScrollArea {
public:
    explicit SettingsScrollContent(QWidget* parent = nullptr);
    QVBoxLayout* column() const { return column_; }
    void add(QWidget* widget) { column_->insertWidget(column_->count() - 1, widget); }

private:
    QVBoxLayout* column_;
};

// A switch-style toggle in the accent colour.
class ToggleSwitch : public QAbstractButton {
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {38, 22}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

// Fills the widget's whole rectangle, rounded by `radius`, with `color`.
void paintRoundedFill(QWidget& widget, double radius, const QColor& color);

// A picker of fixed width; items carry their index as data. A mouse wheel changes it only while it
// has the focus.
QComboBox* settingsPicker(int width, QWidget* parent = nullptr);

// The section symbols' look: a few names keep their own colours, named tints are coloured by their
// category, any other name takes `foreground`.
bool drawsInOwnColors(std::string_view symbol);
QColor styledSymbolColor(std::string_view symbol, const QColor& foreground, const QWidget* widget = nullptr);
QPixmap styledSymbolPixmap(std::string_view symbol, double points, const QColor& foreground, const QWidget* widget = nullptr);

}  // namespace vantrel::ui::settings
