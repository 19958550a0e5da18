#pragma once

#include "ui/main/model/ArchivePageModel.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace vantrel {
class AppState;
}

namespace vantrel::ui {

class ArchiveEntryDetailSheet;
class ArchiveEntryRow;
class NativeSettingsCard;
class StatusPill;

// The History page: search, date and provider chips, the entries, the detail sheet and the toast.
// Its behaviour is ArchivePageModel's; this view draws it.
class ArchiveContentView : public QWidget {
public:
    ArchiveContentView(AppState& state, ArchivePageModel::Dependencies dependencies, QWidget* parent = nullptr);
    ~ArchiveContentView() override;

    ArchivePageModel& model() { return model_; }
    QLineEdit* searchField() const { return search_; }
    ArchiveEntryDetailSheet* sheet() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void renderChips();
    void renderEntries();
    // Gives the keyboard to the shown row of that entry, if there is one.
    void focusEntryRow(std::int64_t id);
    void renderSheet();
    void renderToast();

    AppState& state_;
    ArchivePageModel model_;
    QLineEdit* search_ = nullptr;
    QPushButton* clear_ = nullptr;
    QVBoxLayout* dateChips_ = nullptr;
    QVBoxLayout* providerChips_ = nullptr;
    NativeSettingsCard* entriesCard_ = nullptr;
    StatusPill* toast_ = nullptr;
    QPointer<ArchiveEntryDetailSheet> sheet_;
    std::optional<std::int64_t> sheetEntryId_;
    std::vector<QPointer<ArchiveEntryRow>> rows_;  // the rows shown now, in order
    std::uint64_t stateToken_ = 0;
};

}  // namespace vantrel::ui
