#pragma once

#include "ui/library/model/SavedTextPageModel.h"

#include <QWidget>

#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vantrel::ui::library {

// The rows of the Saved Text list, kept across changes: a row's widget is built once and replaced
// only when what it shows changes; a row filtered out is hidden for when it comes back; the
// rows are re-ordered without being rebuilt. A long list is built a batch per turn of the event
// loop (the first screenful at once), so a library of thousands of texts never freezes the window.
// It places the rows itself, one under the other, with each row's height for a width kept until the
// row changes: a box layout would ask every row of a long list to lay out its wrapped text again on
// each change.
class SavedTextRowList : public QWidget {
public:
    using RowFactory = std::function<QWidget*(const vantrel::library::SnippetRowData&)>;
    using DividerFactory = std::function<QWidget*()>;
    // Rows built at once, and then per turn of the event loop.
    static constexpr std::size_t kFirstBatch = 16;
    static constexpr std::size_t kBatch = 48;

    SavedTextRowList(RowFactory makeRow, DividerFactory makeDivider, QWidget* parent = nullptr);
    ~SavedTextRowList() override;

    // Shows `rows` in their order. A set-aside row whose id is not in `existingIds` is deleted.
    void setRows(std::vector<vantrel::library::SnippetRowData> rows, const std::unordered_set<std::string>& existingIds);
    // Whether every row of the last setRows has its widget.
    bool complete() const { return built_ >= rows_.size(); }
    // The row widgets shown, in order.
    std::vector<QWidget*> rowWidgets() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Slot {
        QWidget* widget = nullptr;
        vantrel::library::SnippetRowData data;
    };
    void sync();
    void scheduleNextBatch();
    QWidget* widgetFor(const vantrel::library::SnippetRowData& row);
    void setAside(QWidget* widget);
    void retire(QWidget* widget);
    int heightOf(QWidget* widget, int width) const;
    void place();

    RowFactory makeRow_;
    DividerFactory makeDivider_;
    std::vector<vantrel::library::SnippetRowData> rows_;
    std::size_t built_ = 0;
    bool batchScheduled_ = false;
    std::unordered_map<std::string, Slot> slots_;
    std::vector<QWidget*> dividers_;
    std::vector<QWidget*> shown_;  // rows and dividers, top to bottom
    struct Height {
        int width = -1;
        int height = 0;
    };
    mutable std::unordered_map<const QWidget*, Height> heights_;
    mutable Height total_;
};

}  // namespace vantrel::ui::library
