#pragma once

#include "app/SettingsEnumerations.h"
#include "ui/design/PolishedPanel.h"

#include <memory>
#include <vector>

class QLabel;
class QScrollArea;
class QToolButton;

namespace vantrel {
class PaletteContentModel;
}

namespace vantrel::ui {

class PaletteCard;

// The palette's view: header with the close button, the grid of action cards (three to a row),
// the mode cards (wrapped, scrolling past two rows) when there are modes, and the privacy note,
// on the glass panel.
class RewritePaletteContent : public PolishedPanel {
public:
    RewritePaletteContent(std::shared_ptr<PaletteContentModel> model, FontSizeScale scale, QWidget* parent = nullptr);
    ~RewritePaletteContent() override;

    PaletteContentModel& model() { return *model_; }
    const std::vector<PaletteCard*>& cards() const { return cards_; }
    QToolButton* closeButton() const { return close_; }

private:
    void refresh();

    std::shared_ptr<PaletteContentModel> model_;
    std::vector<PaletteCard*> cards_;
    QToolButton* close_ = nullptr;
    QScrollArea* modesScroller_ = nullptr;
};

}  // namespace vantrel::ui
