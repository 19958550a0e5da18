#pragma once

#include "app/SettingsEnumerations.h"
#include "ui/rewrite/model/RewriteModeEditModel.h"

#include <QDialog>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QAbstractButton;

namespace vantrel::ui {

// The sheet that makes a new rewrite mode or edits one: name, voice cue, prompt and icon; Save
// hands the built mode to `onSave` and closes, Cancel only closes.
class RewriteModeEditSheet : public QDialog {
public:
    // `storedModes`: how many modes are kept now (a new one beyond the limit cannot be saved).
    RewriteModeEditSheet(std::optional<RewriteMode> mode, std::function<void(const RewriteMode&)> onSave,
                         FontSizeScale scale = FontSizeScale::standard, QWidget* parent = nullptr,
                         std::size_t storedModes = 0);

    RewriteModeEditModel& model() { return model_; }
    QLineEdit* nameField() const { return name_; }
    QLineEdit* cueField() const { return cue_; }
    QPlainTextEdit* promptEditor() const { return prompt_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* limitWarning() const { return limitWarning_; }
    const std::vector<QAbstractButton*>& iconCells() const { return icons_; }

private:
    void refresh();

    RewriteModeEditModel model_;
    std::function<void(const RewriteMode&)> onSave_;
    QLineEdit* name_ = nullptr;
    QLineEdit* cue_ = nullptr;
    QPlainTextEdit* prompt_ = nullptr;
    QLabel* limitWarning_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
    std::vector<QAbstractButton*> icons_;
};

}  // namespace vantrel::ui
