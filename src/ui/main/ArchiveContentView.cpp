/*
 * Shows a searchable, filterable list of history entries with a detail dialog and a toast, all
 * drawn from model_. User input goes to the model, whose change callback runs render(), which
 * brings chips, rows, sheet and toast in line with it. Changes in the application state arrive
 * through a separate observer that redraws the rows or reloads the model. Chips and rows are
 * rebuilt on each pass, so focus and the identity of the open sheet are tracked by entry id, not
 * by widget.
 */
#include "ui/main/ArchiveContentView.h"

#include "app/AppState.h"
#include "ui/design/QtText.h"
#include "ui/design/StatusPill.h"
#include "ui/design/SymbolIcons.h"
#include "ui/main/ArchiveWidgets.h"
#include "ui/main/MainWidgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace vantrel::ui {
namespace {

}  // namespace

ArchiveContentView::ArchiveContentView(AppState& state, ArchivePageModel::Dependencies dependencies, QWidget* parent)
    : QWidget(parent), state_(state), model_(std::move(dependencies)) {
    setObjectName(QStringLiteral("ArchiveContentView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new SettingsScrollContent;
    outer->addWidget(scroll);
    QVBoxLayout* column = scroll->column();

    column->addWidget(makeSettingsGroupHeader(QStringLiteral("Search")));
    auto* searchCard = new NativeSettingsCard;
    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(16);
    auto* glass = new QLabel;
    glass->setPixmap(symbolPixmap("magnifyingglass", 14, Theme::textSecondary.on(this), devicePixelRatioF()));
    searchRow->addWidget(glass);
    search_ = new QLineEdit;
    search_->setPlaceholderText(QStringLiteral("Search transcriptions..."));
    search_->setFont(Theme::font(13));
    search_->setFrame(false);
    search_->setAccessibleName(QStringLiteral("Search transcriptions"));
    searchRow->addWidget(search_, 1);
    clear_ = new QPushButton;
    clear_->setFlat(true);
    clear_->setIcon(symbolIcon("xmark.circle.fill", Theme::textSecondary.on(this), 14));
    clear_->setFixedSize(20, 20);
    clear_->setAccessibleName(QStringLiteral("Clear search"));
    clear_->hide();
    searchRow->addWidget(clear_);
    searchCard->content()->addLayout(searchRow);
    column->addWidget(searchCard);
    // The field itself is built once and render() leaves it alone, so typing keeps its caret and
    // focus. The clear button goes through this same handler, which also hides the button again.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        clear_->setVisible(!text.isEmpty());
        model_.setSearchText(text.toStdString());
    });
    connect(clear_, &QPushButton::clicked, this, [this] { search_->clear(); });

    column->addWidget(makeSettingsGroupHeader(QStringLiteral("Filter")));
    auto* filterCard = new NativeSettingsCard;
    dateChips_ = new QVBoxLayout;
    providerChips_ = new QVBoxLayout;
    filterCard->content()->setSpacing(16);
    filterCard->content()->addLayout(dateChips_);
    filterCard->content()->addWidget(makeSettingsDivider());
    filterCard->content()->addLayout(providerChips_);
    column->addWidget(filterCard);

    column->addWidget(makeSettingsGroupHeader(QStringLiteral("Entries")));
    entriesCard_ = new NativeSettingsCard;
    column->addWidget(entriesCard_);
    column->addStretch(1);

    // A hidden, empty pill is made up front because renderToast() and resizeEvent() use toast_
    // without a null check.
    toast_ = new StatusPill({}, std::nullopt, Theme::successInk, this);
    toast_->hide();

    model_.setOnChange([this] { render(); });
    stateToken_ = state_.addObserver([this](AppState::Property property) {
        // Row badges follow processing and the text-size setting as they change.
        if (property == AppState::Property::isProcessing || property == AppState::Property::settings) renderEntries();
        // A dictation saved while the page is open: read the list again.
        if (property == AppState::Property::recentTranscriptions) model_.reload();
    });
    // The first render comes last, as it needs the chip holders, the entries card and the pill to
    // exist.
    render();
}

// Both callbacks capture this view, so they are withdrawn before it goes. The sheet is a child of
// the window, not of this view, and would otherwise stay behind.
ArchiveContentView::~ArchiveContentView() {
    state_.removeObserver(stateToken_);
    model_.setOnChange({});
    if (sheet_) sheet_->deleteLater();
}

ArchiveEntryDetailSheet* ArchiveContentView::sheet() const { return sheet_.data(); }

void ArchiveContentView::render() {
    renderChips();
    renderEntries();
    renderSheet();
    renderToast();
}

namespace {

// A chip follows its check state, not `clicked`: an assistive technology's toggle changes it
// without a click and must filter all the same. The chosen chip turned off stays on, as a click
// on it leaves it.
void followCheckState(FilterChip* chip, std::function<bool()> chosen, std::function<void()> choose) {
    // Turning the chosen chip off gives on = false with chosen() true, so it is checked again;
    // that emits a second toggle with on = true, which finds the choice already made and stops.
    // After choose() the second test ends at `!on`, so no captured value is read once the model's
    // callback may have rebuilt the chips.
    QObject::connect(chip, &QAbstractButton::toggled, chip,
                     [chip, chosen = std::move(chosen), choose = std::move(choose)](bool on) {
                         if (on && !chosen()) choose();
                         if (!on && chosen()) chip->setChecked(true);
                     });
}

}  // namespace

void ArchiveContentView::renderChips() {
    auto row = [](QVBoxLayout* holder) {
        clearLayout(holder);
        auto* h = new QHBoxLayout;
        h->setSpacing(4);
        holder->addLayout(h);
        return h;
    };
    QHBoxLayout* dates = row(dateChips_);
    for (const auto range : kDateChips) {
        auto* chip = new FilterChip(qs(title(range)), model_.dateRange() == range);
        followCheckState(
            chip, [this, range] { return model_.dateRange() == range; }, [this, range] { model_.setDateRange(range); });
        dates->addWidget(chip);
    }
    dates->addStretch(1);
    QHBoxLayout* providers = row(providerChips_);
    for (const auto& chip : kProviderChips) {
        // A chip without a provider carries nullopt, which is compared with and passed to the
        // model like any other choice.
        const std::optional<std::string> id = chip.provider ? std::optional<std::string>(*chip.provider) : std::nullopt;
        auto* button = new FilterChip(qs(chip.title), model_.provider() == id);
        followCheckState(
            button, [this, id] { return model_.provider() == id; }, [this, id] { model_.setProvider(id); });
        providers->addWidget(button);
    }
    providers->addStretch(1);
}

// When no row has this id, for instance because a filter now leaves the entry out, the focus stays
// where it is.
void ArchiveContentView::focusEntryRow(std::int64_t id) {
    for (const auto& row : rows_)
        if (row && row->entry().id == id) {
            row->show();  // a row just laid out is shown later by its layout, and a hidden one takes no focus
            return row->setFocus(Qt::TabFocusReason);
        }
}

void ArchiveContentView::renderEntries() {
    QVBoxLayout* list = entriesCard_->content();
    // The rows are made anew: the keyboard stays on the entry it was on, never passed down the list
    // to the next row while the old ones go (Return would then open another entry).
    std::optional<std::int64_t> focusedId;
    if (auto* focused = dynamic_cast<ArchiveEntryRow*>(QApplication::focusWidget());
        focused && entriesCard_->isAncestorOf(focused))
        focusedId = focused->entry().id;
    clearLayout(list);
    rows_.clear();
    const auto& entries = model_.entries();
    if (entries.empty()) {
        auto* row = new QHBoxLayout;
        auto* icon = new QLabel;
        icon->setPixmap(symbolPixmap("waveform", 20, Theme::textSecondary.on(this), devicePixelRatioF()));
        row->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        const auto empty = model_.emptyText();
        texts->addWidget(makeLabel(qs(empty.title), 13, QFont::DemiBold, Theme::textPrimary));
        texts->addWidget(makeLabel(qs(empty.message), 11, QFont::Normal, Theme::textSecondary));
        row->addLayout(texts);
        row->addStretch(1);
        list->addLayout(row);
        return;
    }
    const FontSizeScale scale = state_.settings().fontSizeScale;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i) list->addWidget(makeSettingsDivider());
        auto* row = new ArchiveEntryRow(entries[i], entryStatus(entries[i], state_.isProcessing()), scale);
        // The click handler owns a copy, because `entries` refers to the model's list, which can
        // change while the row is on screen.
        const HistoryEntry entry = entries[i];
        connect(row, &QAbstractButton::clicked, this, [this, entry] { model_.openEntry(entry); });
        list->addWidget(row);
        rows_.emplace_back(row);
    }
    if (focusedId) focusEntryRow(*focusedId);
}

void ArchiveContentView::renderSheet() {
    const auto& opened = model_.openedEntry();
    if (!opened) {
        if (sheet_) {
            sheet_->hide();
            sheet_->deleteLater();
        }
        // Deletion is deferred, so sheet_ may still point at the closing dialog. Forgetting the id
        // makes a quick reopening of the same entry build a new sheet instead of reusing that one.
        sheetEntryId_.reset();
        return;
    }
    // The same entry keeps its dialog through a render, and setEntry() runs only when the content
    // differs, since a render can come from an unrelated change such as the toast.
    if (sheet_ && sheetEntryId_ == opened->id) {
        if (!(sheet_->entry() == *opened)) sheet_->setEntry(*opened);
        return;
    }
    if (sheet_) sheet_->deleteLater();
    const HistoryEntry entry = *opened;
    sheet_ = new ArchiveEntryDetailSheet(
        entry, state_.settings().fontSizeScale,
        [this] {
            if (model_.openedEntry()) model_.copyEntry(*model_.openedEntry());
        },
        [this](const std::string& text) {
            // Takes a copy, so the entry passed on does not depend on the model's opened entry
            // while the correction is applied.
            if (const auto current = model_.openedEntry()) model_.applyCorrection(*current, text);
        },
        window());
    sheetEntryId_ = entry.id;
    sheet_->setWindowModality(Qt::WindowModal);
    // The id is captured by value because closing the entry can lead to a render that resets
    // sheetEntryId_. The focus is set after closeEntry(), as such a render also replaces the rows.
    connect(sheet_, &QDialog::finished, this, [this, id = entry.id] {
        if (model_.openedEntry()) model_.closeEntry();
        // The keyboard goes back to the row the sheet was opened from, also once the window is
        // active again (activation gives the focus to the widget that had it last).
        focusEntryRow(id);
        QTimer::singleShot(0, this, [this, id] { focusEntryRow(id); });
    });
    sheet_->show();
}

void ArchiveContentView::renderToast() {
    const auto& toast = model_.toast();
    toast_->setVisible(toast.has_value());
    if (!toast) return;
    // The pill has one icon for its life: a toast with another icon gets a new pill.
    const QRect old = toast_->geometry();
    // The old pill lives until the event loop deletes it, so the new one is raised above it. It
    // also needs an explicit show(), because a child added to a visible parent starts hidden.
    toast_->deleteLater();
    toast_ = new StatusPill(QString::fromStdString(toast->message), toast->icon, themeColor(toast->color), this);
    toast_->setAccessibleName(QString::fromStdString(toast->message));
    toast_->setGeometry(old);
    toast_->show();
    toast_->raise();
    // Places the new pill by its own size hint, replacing the copied geometry. The null event is
    // acceptable only as long as resizeEvent() ignores its argument.
    resizeEvent(nullptr);
}

// The pill belongs to no layout and is placed by hand, centred and 32 pixels above the bottom
// edge. In a 600 by 400 view, a 200 by 36 pill lands at x = 200, y = 332.
void ArchiveContentView::resizeEvent(QResizeEvent*) {
    const QSize hint = toast_->sizeHint();
    toast_->setGeometry((width() - hint.width()) / 2, height() - 32 - hint.height(), hint.width(), hint.height());
}

}  // namespace vantrel::ui
