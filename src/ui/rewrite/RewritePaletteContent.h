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
// the mode cards (wrapped two to a row) when there are modes, and the privacy note, on the glass
// panel. The cards scroll in one area between the header and the note.
class RewritePaletteContent : public PolishedPanel {
public:
    RewritePaletteContent(std::shared_ptr<PaletteContentModel> model, FontSizeScale scale, QWidget* parent = nullptr);
    ~RewritePaletteContent() override;

    PaletteContentModel& model() { return *model_; }
    const std::vector<PaletteCard*>& cards() const { return cards_; }
    QToolButton* closeButton() const { return close_; }
    QScrollArea* scroller() const { return scroller_; }
    // The height that shows every card without scrolling, mode cards up to two rows.
    int preferredHeight() const;

private:
    void refresh();

    std::shared_ptr<PaletteContentModel> model_;
    std::vector<PaletteCard*> cards_;
    QToolButton* close_ = nullptr;
    QScrollArea* scroller_ = nullptr;
    int hiddenModeRowsHeight_ = 0;
};

}  // namespace vantrel::ui
