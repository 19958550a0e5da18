#pragma once

#include "ui/design/FontScaled.h"
#include "ui/design/Theme.h"
#include "ui/menubar/MenuBarPopoverModel.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QMenu;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace vantrel::ui {

class PopoverActionButton;
class PopoverWideButton;
class ProviderPickerButton;
class RecentTranscriptionRow;
class ToggleSwitch;

// The popover's content, 340 x 580: at rest a welcome header with the provider picker, the newest
// transcription and the footer; while recording a card with the clock, the AI Polish switch and
// Stop Recording; while polishing a card with the preview and Cancel Polishing. It draws what its
// model says and hands the user's actions to it.
class MenuBarPopoverView : public QWidget {
public:
    static constexpr int kWidth = 340;
    static constexpr int kHeight = 580;

    explicit MenuBarPopoverView(MenuBarPopoverModel& model, QWidget* parent = nullptr);

    // Reads everything from the model again.
    void refresh();
    PopoverLayout shownLayout() const { return shown_; }

    // The provider menu as it would pop up now (the caller owns it).
    QMenu* makeProviderMenu(QWidget* parent);

    // The widgets tests and assistive technologies look for.
    ProviderPickerButton* picker() const { return picker_; }
    ToggleSwitch* aiPolishSwitch() const { return aiPolishSwitch_; }
    const std::vector<RecentTranscriptionRow*>& recentRows() const { return rows_; }
    QLabel* elapsedLabel() const { return elapsed_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildRestPage();
    QWidget* buildRecordingPage();
    QWidget* buildPolishingPage();
    // True when it made new rows (which then need styling).
    bool rebuildRecent();
    void restyle();
    void showProviderMenu();

    MenuBarPopoverModel& model_;
    QStackedLayout* pages_ = nullptr;
    QWidget* restPage_ = nullptr;
    QWidget* recordingPage_ = nullptr;
    QWidget* polishingPage_ = nullptr;
    PopoverLayout shown_ = PopoverLayout::rest;

    QLabel* title_ = nullptr;
    QLabel* hint_ = nullptr;
    QLabel* rewriteNote_ = nullptr;
    ProviderPickerButton* picker_ = nullptr;
    QScrollArea* recentScroll_ = nullptr;
    QWidget* recentBox_ = nullptr;
    QVBoxLayout* recentLayout_ = nullptr;
    std::vector<RecentTranscriptionRow*> rows_;
    std::vector<RecentTranscription> shownEntries_;
    std::vector<QLabel*> recentLabels_;
    bool recentBuilt_ = false;

    QLabel* recordingTitle_ = nullptr;
    QLabel* elapsed_ = nullptr;
    QWidget* toggleRow_ = nullptr;
    QLabel* toggleLabel_ = nullptr;
    ToggleSwitch* aiPolishSwitch_ = nullptr;

    QLabel* polishingTitle_ = nullptr;
    QLabel* polishingSubtitle_ = nullptr;
    QLabel* rawHeading_ = nullptr;
    QLabel* liveHeading_ = nullptr;
    QLabel* preview_ = nullptr;

    struct TextStyle {
        double base;
        QFont::Weight weight;
        double tracking;
        Theme::ThemeColor color;
        bool scaled = true;
    };
    QLabel* styledLabel(const QString& text, TextStyle style, QWidget* parent = nullptr);
    std::vector<std::pair<QLabel*, TextStyle>> styled_;
    std::optional<FontSizeScale> styledScale_;  // re-fonted and re-coloured by restyle()
};

}  // namespace vantrel::ui
