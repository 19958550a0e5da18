#pragma once

#include "app/SettingsEnumerations.h"
#include "rewrite/actions/RewriteAction.h"
#include "snippets/RewriteMode.h"

#include <QAbstractButton>

#include <functional>

namespace vantrel {
class PaletteContentModel;
}

namespace vantrel::ui {

// One card of the palette: a rounded, hover-highlighted button that draws an action (a column of
// symbol, name and description) or a mode (a row of symbol, name and prompt excerpt). The state
// it shows is the content model's.
class PaletteCard : public QAbstractButton {
public:
    PaletteCard(PaletteContentModel& model, RewriteAction action, QWidget* parent = nullptr);
    PaletteCard(PaletteContentModel& model, std::size_t modeIndex, QWidget* parent = nullptr);

    void setFontSizeScale(FontSizeScale scale);
    // Re-reads hover and processing from the model (its accessible value included).
    void refresh();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool isMode() const { return modeIndex_ != kNoMode; }
    bool hovered() const;
    bool focused() const;
    bool spinning() const;
    void paintActionContent(QPainter& p, const QRectF& r);
    void paintModeContent(QPainter& p, const QRectF& r);
    void paintSymbolCircle(QPainter& p, const QRectF& circle, std::string_view symbol, const QColor& tint,
                           double symbolSize);

    static constexpr std::size_t kNoMode = static_cast<std::size_t>(-1);
    PaletteContentModel& model_;
    RewriteAction action_ = RewriteAction::fixWriting;
    std::size_t modeIndex_ = kNoMode;
    FontSizeScale scale_ = FontSizeScale::standard;
};

}  // namespace vantrel::ui
