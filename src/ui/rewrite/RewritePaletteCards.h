#pragma once

#include "app/SettingsEnumerations.h"
#include "rewrite/actions/RewriteAction.h"
#include "snippets/RewriteMode.h"

#include <QAbstractButton>

#include <QFont>

#include <functional>
#include <memory>
#include <vector>

namespace vantrel {
class PaletteContentModel;
}

namespace vantrel::ui {

// One card of the palette: a rounded, hover-highlighted button that draws an action (a column of
// symbol, name and description) or a mode (a row of symbol, name and prompt excerpt). The state
// it shows is the content model's.
// The action cards' text sizes, shared by every card of one palette: the names in one size and
// the descriptions in one size, the largest (from the design's down to 80 %) at which every one of
// them fits in two lines of a card, so no card's title is smaller than its neighbour's.
class PaletteCardText {
public:
    PaletteCardText(std::vector<RewriteAction> actions, FontSizeScale scale);
    struct Fonts {
        QFont name;
        QFont description;
        int nameLines = 1;  // the most lines a name takes: every card keeps room for that many
    };
    // For cards whose text is `width` wide.
    const Fonts& forWidth(double width);

private:
    std::vector<RewriteAction> actions_;
    FontSizeScale scale_;
    double width_ = -1;
    Fonts fonts_;
};

class PaletteCard : public QAbstractButton {
public:
    PaletteCard(PaletteContentModel& model, RewriteAction action, std::shared_ptr<PaletteCardText> text,
                QWidget* parent = nullptr);
    PaletteCard(PaletteContentModel& model, std::size_t modeIndex, QWidget* parent = nullptr);

    void setFontSizeScale(FontSizeScale scale);
    // Re-reads hover and processing from the model (its accessible value included).
    void refresh();
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    // The font the card's name is drawn in, and whether the name shows whole at the card's width
    // (wrapped onto its lines, nothing cut off).
    QFont nameFont() const;
    bool showsWholeName() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool isMode() const { return modeIndex_ != kNoMode; }
    bool hovered() const;
    bool focused() const;
    bool spinning() const;
    double cardWidth() const;
    static double textWidth(double cardWidth);
    double contentWidth() const;
    void paintActionContent(QPainter& p, const QRectF& r);
    void paintModeContent(QPainter& p, const QRectF& r);
    void paintSymbolCircle(QPainter& p, const QRectF& circle, std::string_view symbol, const QColor& tint,
                           double symbolSize);

    static constexpr std::size_t kNoMode = static_cast<std::size_t>(-1);
    std::shared_ptr<PaletteCardText> text_;
    PaletteContentModel& model_;
    RewriteAction action_ = RewriteAction::fixWriting;
    std::size_t modeIndex_ = kNoMode;
    FontSizeScale scale_ = FontSizeScale::standard;
};

}  // namespace vantrel::ui
