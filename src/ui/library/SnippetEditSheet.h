#pragma once

#include "app/SettingsEnumerations.h"
#include "snippets/Snippet.h"
#include "ui/library/model/SnippetEditModel.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace vantrel::ui::library {

class ChipButton;
class SymbolButton;
class SymbolSquare;

// The sheet in which a saved text is created or edited: title, voice cue with its tester,
// content with a live preview, category and application scope. Save hands the finished saved
// text to `onSave` and closes; Cancel closes and drops every edit.
class SnippetEditSheet : public QDialog {
public:
    static constexpr int kIdealWidth = 520;
    static constexpr int kIdealHeight = 600;

    // `dictationShortcut` is the stored one ("control+option+d"), which the cue's hint names.
    SnippetEditSheet(std::unique_ptr<vantrel::library::SnippetEditModel> model, FontSizeScale scale,
                     QWidget* parent = nullptr, std::string dictationShortcut = "option+space");
    ~SnippetEditSheet() override;

    void setOnSave(std::function<void(Snippet)> onSave) { onSave_ = std::move(onSave); }
    vantrel::library::SnippetEditModel& model() { return *model_; }
    QSize sizeHint() const override { return {kIdealWidth, kIdealHeight}; }

private:
    void build(const std::string& dictationShortcut);
    void refresh();
    void rebuildBundleRows();
    void save();

    std::unique_ptr<vantrel::library::SnippetEditModel> model_;
    FontSizeScale scale_;
    std::function<void(Snippet)> onSave_;
    QPushButton* saveButton_ = nullptr;
    QLineEdit* title_ = nullptr;
    QLineEdit* cue_ = nullptr;
    QPlainTextEdit* content_ = nullptr;
    QWidget* cueResult_ = nullptr;
    SymbolSquare* cueResultIcon_ = nullptr;
    QLabel* cueResultText_ = nullptr;
    QLabel* preview_ = nullptr;
    QLabel* limitWarning_ = nullptr;
    QLabel* previewStatus_ = nullptr;
    std::vector<ChipButton*> categoryButtons_;
    ChipButton* allApps_ = nullptr;
    ChipButton* specificApps_ = nullptr;
    QWidget* specificSection_ = nullptr;
    SymbolButton* frontmostButton_ = nullptr;
    QVBoxLayout* bundleRows_ = nullptr;
    QLineEdit* manualBundleID_ = nullptr;
    QPushButton* addManual_ = nullptr;
};

}  // namespace vantrel::ui::library
