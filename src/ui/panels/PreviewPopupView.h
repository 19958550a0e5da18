#pragma once

#include "app/SettingsEnumerations.h"
#include "ui/panels/PreviewContentModel.h"

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QStackedWidget;

namespace vantrel::ui::panels {

class PaintedButton;
struct PreviewActionLook;

// The preview popup's content: header, the text (or its editor), key hints with the last restyle
// message, the restyle chips with their status line, and Paste / Edit (Done) / Discard.
class PreviewPopupView : public QWidget {
public:
    static constexpr int kWidth = 660;
    static constexpr int kHeight = 420;
    static constexpr const char* kSubtitle = "Review polished text before it lands at your cursor";

    PreviewPopupView(std::unique_ptr<PreviewContentModel> model, FontSizeScale scale, QWidget* parent = nullptr);
    ~PreviewPopupView() override;

    PreviewContentModel& model() { return *model_; }
    QMargins shadowMargins() const { return shadowMargins_; }
    // The editor, once editing began (it takes the keyboard).
    QPlainTextEdit* editor() const { return editor_; }

private:
    void build();
    void sync();

    std::unique_ptr<PreviewContentModel> model_;
    FontSizeScale scale_;
    QMargins shadowMargins_;
    QStackedWidget* textStack_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* shownText_ = nullptr;
    QPlainTextEdit* editor_ = nullptr;
    QLabel* error_ = nullptr;
    QWidget* styleRow_ = nullptr;
    QWidget* statusLine_ = nullptr;
    QLabel* status_ = nullptr;
    QWidget* statusCancel_ = nullptr;
    std::vector<PaintedButton*> chips_;
    PaintedButton* paste_ = nullptr;
    const PreviewActionLook* pasteLook_ = nullptr;
    PaintedButton* discard_ = nullptr;
    const PreviewActionLook* discardLook_ = nullptr;
    PaintedButton* middle_ = nullptr;
    const PreviewActionLook* middleLook_ = nullptr;
    QWidget* keyHints_ = nullptr;
    std::vector<PreviewKeyHint> shownHints_;
};

}  // namespace vantrel::ui::panels
