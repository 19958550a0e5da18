#pragma once

// Small pieces the main window's pages share: labels in the theme's fonts and colours, the
// palette roles of the behaviour classes, a rounded card and the settings-pane layout views the
// pages are built from (the preferences feature will own these; until it lands they live here).

#include "ui/design/Theme.h"
#include "ui/main/model/PaletteRole.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>

#include <string_view>

class QBoxLayout;
class QPainter;
class QVBoxLayout;

namespace vantrel::ui {

Theme::ThemeColor themeColor(PaletteRole role);

// A label in the system font at `points`, coloured `color` (resolved for the label's appearance).
QLabel* makeLabel(const QString& text, double points, QFont::Weight weight, Theme::ThemeColor color,
                  QWidget* parent = nullptr);
// A label in `font` (a size the caller derived, from the text-size setting, say).
QLabel* makeLabel(const QString& text, const QFont& font, Theme::ThemeColor color, QWidget* parent = nullptr);
void setLabelColor(QLabel* label, Theme::ThemeColor color);

// A rounded rectangle filled with a theme colour behind its children.
class RoundedBox : public QFrame {
public:
    RoundedBox(Theme::ThemeColor fill, double radius, QWidget* parent = nullptr);
    void setFill(Theme::ThemeColor fill);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme::ThemeColor fill_;
    double radius_;
};

// A vertical scroll view around a padded column of cards.
class SettingsScrollContent : public QScrollArea {
public:
    explicit SettingsScrollContent(QWidget* parent = nullptr);
    QVBoxLayout* column() const { return column_; }

private:
    QVBoxLayout* column_;
};

// A section heading: semibold 15 pt, 4 pt of room above.
QLabel* makeSettingsGroupHeader(const QString& title);

// A card framing its content, with an optional title and subtitle.
class NativeSettingsCard : public RoundedBox {
public:
    explicit NativeSettingsCard(const QString& title = {}, const QString& subtitle = {}, QWidget* parent = nullptr);
    QVBoxLayout* content() const { return content_; }
    QLabel* subtitleLabel() const { return subtitle_; }

private:
    QVBoxLayout* content_;
    QLabel* subtitle_ = nullptr;
};

// A labelled row of a card: label and subtitle on the left, one control on the right.
QWidget* makeSettingsRow(const QString& label, const QString& subtitle, QWidget* control);

// A 1 pt line of the primary text colour at 8%.
QWidget* makeSettingsDivider();

// Removes and deletes every item of `layout` (widgets and nested layouts).
void clearLayout(QBoxLayout* layout);

}  // namespace vantrel::ui
