#pragma once

#include "app/SettingsEnumerations.h"
#include "history/HistoryEntry.h"
#include "ui/main/model/ArchiveEntryText.h"

#include <QAbstractButton>
#include <QDialog>

#include <functional>

class QLabel;
class QTextEdit;
class QVBoxLayout;

namespace vantrel::ui {

// A small selectable chip of the History page's filters: checkable, checked while selected, so an
// assistive technology reads and toggles the choice.
class FilterChip : public QAbstractButton {
public:
    FilterChip(const QString& label, bool selected, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One history entry in the list: title and status badge, preview, words, rate and time, and a
// chevron. The whole row is one button that opens the entry.
class ArchiveEntryRow : public QAbstractButton {
public:
    ArchiveEntryRow(const HistoryEntry& entry, ArchiveEntryStatus status, FontSizeScale scale, QWidget* parent = nullptr);
    const HistoryEntry& entry() const { return entry_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HistoryEntry entry_;
    ArchiveEntryStatus status_;
    FontSizeScale scale_;
};

// The detail sheet of one entry: its texts, the correction editor, diagnostics, and Copy, Correct,
// Save and Done. It writes nothing itself: copying and storing go through the two actions.
class ArchiveEntryDetailSheet : public QDialog {
public:
    ArchiveEntryDetailSheet(HistoryEntry entry, FontSizeScale scale, std::function<void()> onCopy,
                            std::function<void(const std::string&)> onCorrect, QWidget* parent = nullptr);

    // The History page hands the stored correction back; the sheet keeps its own state.
    void setEntry(HistoryEntry entry);
    const HistoryEntry& entry() const { return entry_; }
    const ArchiveEntryEditor& editor() const { return editor_; }

private:
    void rebuild();

    HistoryEntry entry_;
    FontSizeScale scale_;
    std::function<void()> onCopy_;
    std::function<void(const std::string&)> onCorrect_;
    ArchiveEntryEditor editor_;
    QVBoxLayout* body_ = nullptr;
    QVBoxLayout* header_ = nullptr;
    QVBoxLayout* actions_ = nullptr;
    QTextEdit* editorField_ = nullptr;
};

}  // namespace vantrel::ui
