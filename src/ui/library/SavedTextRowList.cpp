#include "ui/library/SavedTextRowList.h"

#include <QApplication>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>

namespace vantrel::ui::library {

using vantrel::library::SnippetRowData;

SavedTextRowList::SavedTextRowList(RowFactory makeRow, DividerFactory makeDivider, QWidget* parent)
    : QWidget(parent), makeRow_(std::move(makeRow)), makeDivider_(std::move(makeDivider)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

SavedTextRowList::~SavedTextRowList() = default;  // every row is a child

void SavedTextRowList::setRows(std::vector<SnippetRowData> rows, const std::unordered_set<std::string>& existingIds) {
    rows_ = std::move(rows);
    built_ = std::min(rows_.size(), std::max(built_, kFirstBatch));
    for (auto it = slots_.begin(); it != slots_.end();) {
        if (existingIds.count(it->first)) {
            ++it;
            continue;
        }
        retire(it->second.widget);
        it = slots_.erase(it);
    }
    sync();
}

std::vector<QWidget*> SavedTextRowList::rowWidgets() const {
    std::vector<QWidget*> out;
    for (std::size_t i = 0; i < shown_.size(); i += 2) out.push_back(shown_[i]);
    return out;
}

void SavedTextRowList::setAside(QWidget* widget) {
    // Hidden, and no longer named a row, so a search of the page finds only the rows it shows. It
    // stays a child: taking a widget out of its window walks the window's whole focus chain.
    heights_.erase(widget);
    if (widget->isHidden()) return;
    widget->hide();
    widget->setObjectName(QStringLiteral("SnippetRowSetAside"));
}

void SavedTextRowList::retire(QWidget* widget) {
    setAside(widget);
    widget->setObjectName(QString());
    widget->setProperty("snippetId", QVariant());
    widget->deleteLater();  // it may be the sender of the click that brought this change
}

QWidget* SavedTextRowList::widgetFor(const SnippetRowData& row) {
    auto it = slots_.find(row.id);
    if (it != slots_.end() && it->second.data == row) return it->second.widget;
    QWidget* widget = makeRow_(row);
    if (it == slots_.end()) {
        slots_.emplace(row.id, Slot{widget, row});
        return widget;
    }
    // What the row shows changed: only this row is built anew. The keyboard focus stays on the
    // same control of the row (the switch a user just toggled, say).
    QWidget* old = it->second.widget;
    QString focusedName;
    if (QWidget* focus = QApplication::focusWidget(); focus && old->isAncestorOf(focus)) focusedName = focus->accessibleName();
    if (auto at = std::find(shown_.begin(), shown_.end(), old); at != shown_.end()) *at = widget;
    retire(old);
    it->second = Slot{widget, row};
    if (!focusedName.isEmpty()) {
        for (auto* child : widget->findChildren<QWidget*>())
            if (child->accessibleName() == focusedName && child->focusPolicy() != Qt::NoFocus) {
                child->setFocus(Qt::OtherFocusReason);
                break;
            }
    }
    return widget;
}

void SavedTextRowList::sync() {
    // Each row, then a divider unless it is the last: rowWidgets() reads every other widget.
    std::vector<QWidget*> ordered;
    ordered.reserve(built_ * 2);
    std::unordered_set<QWidget*> wantedRows;
    for (std::size_t i = 0; i < built_; ++i) {
        QWidget* row = widgetFor(rows_[i]);
        ordered.push_back(row);
        wantedRows.insert(row);
        if (i + 1 < built_) {
            if (dividers_.size() <= i) dividers_.push_back(makeDivider_());
            ordered.push_back(dividers_[i]);
        }
    }
    for (auto& [id, slot] : slots_)
        if (!wantedRows.count(slot.widget)) setAside(slot.widget);
    while (dividers_.size() > (built_ > 0 ? built_ - 1 : 0)) {
        QWidget* extra = dividers_.back();
        dividers_.pop_back();
        heights_.erase(extra);
        delete extra;
    }

    for (QWidget* w : ordered) {
        if (w->parent() != this) w->setParent(this);
        if (w->isHidden()) {
            if (!w->property("snippetId").isNull()) w->setObjectName(QStringLiteral("SnippetRow"));
            w->show();
        }
    }
    shown_ = std::move(ordered);
    total_ = {};
    updateGeometry();
    place();
    if (!complete()) scheduleNextBatch();
}

int SavedTextRowList::heightOf(QWidget* widget, int width) const {
    Height& h = heights_[widget];
    if (h.width != width) {
        const int wanted = widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
        h = {width, std::clamp(wanted, widget->minimumHeight(), widget->maximumHeight())};
    }
    return h.height;
}

int SavedTextRowList::heightForWidth(int width) const {
    if (total_.width != width) {
        int sum = 0;
        for (QWidget* w : shown_) sum += heightOf(w, width);
        total_ = {width, sum};
    }
    return total_.height;
}

QSize SavedTextRowList::sizeHint() const {
    const int width = this->width() > 0 ? this->width() : 600;
    return {width, heightForWidth(width)};
}

QSize SavedTextRowList::minimumSizeHint() const { return {0, 0}; }

void SavedTextRowList::place() {
    const int width = this->width();
    int y = 0;
    for (QWidget* w : shown_) {
        const QRect rect(0, y, width, heightOf(w, width));
        if (w->geometry() != rect) w->setGeometry(rect);
        y += rect.height();
    }
}

void SavedTextRowList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void SavedTextRowList::scheduleNextBatch() {
    if (batchScheduled_) return;
    batchScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        batchScheduled_ = false;
        built_ = std::min(rows_.size(), built_ + kBatch);
        sync();
    });
}

}  // namespace vantrel::ui::library
