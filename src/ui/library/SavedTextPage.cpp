#include "ui/library/SavedTextPage.h"

#include "app/AppState.h"
#include "ui/design/FlowLayout.h"
#include "ui/design/QtText.h"
#include "ui/design/SpringAnimation.h"
#include "ui/design/StatusPill.h"
#include "ui/library/LibraryControls.h"
#include "ui/library/SavedTextRowList.h"
#include "ui/library/SnippetEditSheet.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace vantrel::ui::library {
namespace {

using vantrel::library::SavedTextPageModel;
using vantrel::library::SnippetEditModel;
using vantrel::library::SnippetRowData;

}  // namespace

SavedTextPage::SavedTextPage(std::unique_ptr<SavedTextPageModel> model, Options options, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), options_(std::move(options)) {
    setObjectName(QStringLiteral("SavedTextPage"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    build();
    model_->setOnChange([this] { refresh(); });
    refresh();
}

SavedTextPage::~SavedTextPage() { model_->setOnChange(nullptr); }

FontSizeScale SavedTextPage::scale() const {
    return options_.fontSizeScale ? options_.fontSizeScale() : FontSizeScale::standard;
}

void SavedTextPage::build() {
    const FontSizeScale s = scale();
    builtScale_ = s;
    auto* scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);  // the fields and buttons inside take the focus, not the frame
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout()->addWidget(scroll);
    scroll_ = scroll;

    auto* content = new QWidget;
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, Theme::background.on(this));
    content->setPalette(palette);
    content->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);
    scroll->setWidget(content);

    auto groupHeader = [&](const QString& title) {
        auto* label = makeLabel(title, 15, QFont::DemiBold, Theme::textPrimary, s);
        label->setContentsMargins(0, 4, 0, 0);
        column->addWidget(label);
        return label;
    };

    // Header.
    auto* header = new QHBoxLayout;
    header->addWidget(makeLabel(QStringLiteral("Saved Text"), 22, QFont::DemiBold, Theme::textPrimary, s));
    header->addStretch(1);
    auto* add = new SymbolButton({"plus", 16, Theme::textPrimary, std::nullopt, 32, 6});
    add->setAccessibleName(QStringLiteral("New Saved Text"));
    add->setToolTip(QStringLiteral("Create a new voice-triggered saved text"));
    connect(add, &QAbstractButton::clicked, this, [this] { openEditor(std::nullopt); });
    header->addWidget(add);
    column->addLayout(header);

    // Search.
    groupHeader(QStringLiteral("Search"));
    auto* searchCard = new Card;
    auto* searchRow = new QHBoxLayout(searchCard);
    searchRow->setContentsMargins(16, 12, 16, 12);
    searchRow->addWidget(new SymbolSquare("magnifyingglass", 16, 14, 0, Theme::textSecondary, std::nullopt));
    search_ = new QLineEdit;
    search_->setFrame(false);
    search_->setPlaceholderText(QStringLiteral("Search saved text..."));
    search_->setAccessibleName(QStringLiteral("Search saved text"));
    search_->setFont(Theme::scaledFont(13, s));
    search_->setText(qs(model_->searchText()));
    search_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { model_->setSearchText(text.toStdString()); });
    searchRow->addWidget(search_, 1);
    clearSearch_ = new SymbolButton({"xmark.circle.fill", 14, Theme::textSecondary, std::nullopt, 18, 0});
    clearSearch_->setAccessibleName(QStringLiteral("Clear search"));
    connect(clearSearch_, &QAbstractButton::clicked, this, [this] { search_->clear(); });
    searchRow->addWidget(clearSearch_);
    column->addWidget(searchCard);

    // Filter.
    groupHeader(QStringLiteral("Filter"));
    auto* filterCard = new Card;
    auto* filterFlow = new FlowLayout(8, filterCard);
    filterFlow->setContentsMargins(16, 16, 16, 16);
    const auto chips = model_->categoryChips();
    for (std::size_t i = 0; i < chips.size(); ++i) {
        auto* chip = new ChipButton(qs(chips[i].title), chips[i].symbol);
        chip->setFontSizeScale(s);
        chip->setAccessibleName(qs(chips[i].accessibleName));
        chip->setAccessibleDescription(qs(chips[i].accessibleHint));
        // The check state, not `clicked`: an assistive technology's toggle changes it without a
        // click and must filter all the same. Only a change the model does not know yet is a tap.
        connect(chip, &QAbstractButton::toggled, this, [this, i](bool on) {
            if (on == model_->categoryChips()[i].isSelected) return;
            if (i == 0)
                model_->tapAllCategories();
            else
                model_->tapCategory(kSnippetCategories[i - 1].category);
            refresh();  // a tap on the selected "All" changes nothing but must stay checked
        });
        filterFlow->addWidget(chip);
        categoryChips_.push_back(chip);
    }
    column->addWidget(filterCard);

    // Sort.
    groupHeader(QStringLiteral("Sort"));
    auto* sortCard = new Card;
    auto* sortRow = new QHBoxLayout(sortCard);
    sortRow->setContentsMargins(16, 16, 16, 16);
    sortRow->setSpacing(8);
    const auto sorts = model_->sortChips();
    for (std::size_t i = 0; i < sorts.size(); ++i) {
        auto* chip = new ChipButton(qs(sorts[i].title), "");
        chip->setFontSizeScale(s);
        chip->setAccessibleName(qs(sorts[i].accessibleName));
        connect(chip, &QAbstractButton::toggled, this, [this, i](bool on) {
            if (on == model_->sortChips()[i].isSelected) return;
            model_->tapSort(vantrel::library::kSnippetSortModes[i].mode);
            refresh();
        });
        sortRow->addWidget(chip);
        sortChips_.push_back(chip);
    }
    sortRow->addStretch(1);
    column->addWidget(sortCard);

    // The list.
    listHeader_ = groupHeader(QStringLiteral("My Saved Text"));
    listCard_ = new Card;
    auto* listColumn = new QVBoxLayout(listCard_);
    listColumn->setContentsMargins(16, 10, 16, 10);
    listColumn->setSpacing(0);
    noMatch_ = makeLabel(QStringLiteral("No saved text matches your filters"), 13, QFont::Normal, Theme::textSecondary, s);
    noMatch_->setContentsMargins(0, 6, 0, 6);
    noMatch_->hide();
    listColumn->addWidget(noMatch_);
    rowList_ = new SavedTextRowList([this](const SnippetRowData& row) { return makeRow(row); },
                                    [] {
                                        auto* divider = new RoundedBox(Theme::ThemeColor(Theme::textPrimary, 0.08), 0);
                                        divider->setObjectName(QStringLiteral("SettingsDivider"));
                                        divider->setFixedHeight(1);
                                        return divider;
                                    });
    listColumn->addWidget(rowList_);
    column->addWidget(listCard_);

    // Get started.
    getStartedHeader_ = groupHeader(QStringLiteral("Get Started"));
    getStartedCard_ = new Card;
    auto* intro = new QVBoxLayout(getStartedCard_);
    intro->setContentsMargins(16, 16, 16, 16);
    intro->setSpacing(14);
    auto* lead = new QHBoxLayout;
    lead->setSpacing(12);
    lead->addWidget(new SymbolSquare("sparkles.rectangle.stack.fill", 36, 22, 8, Theme::accent, Theme::ThemeColor(Theme::accent, 0.1)),
                    0, Qt::AlignTop);
    auto* leadText = new QVBoxLayout;
    leadText->setSpacing(2);
    leadText->addWidget(makeLabel(QStringLiteral("Save text you say often"), 13, QFont::DemiBold, Theme::textPrimary, s));
    auto* leadLine = makeLabel(
        QStringLiteral("Sign-offs, bug reports, meeting templates — anything you type more than once."), 11, QFont::Normal,
        Theme::textSecondary, s);
    leadLine->setWordWrap(true);
    leadText->addWidget(leadLine);
    lead->addLayout(leadText, 1);
    intro->addLayout(lead);
    auto* tips = new QGridLayout;
    tips->setHorizontalSpacing(16);
    tips->setVerticalSpacing(10);
    const QString tipTexts[] = {QStringLiteral("Short cue phrases only — long dictation never triggers"),
                                QStringLiteral("Toggle off any saved text you don't use"),
                                QStringLiteral("Limit a saved text to specific apps in the edit sheet"),
                                QStringLiteral("Use {{date}}, {{time}}, and {{clipboard}} placeholders")};
    for (int i = 0; i < 4; ++i) {
        auto* tip = new QHBoxLayout;
        tip->setSpacing(6);
        auto* mark = new SymbolSquare("checkmark.circle.fill", 13, 11, 0, Theme::successInk, std::nullopt);
        mark->setContentsMargins(0, 2, 0, 0);
        tip->addWidget(mark, 0, Qt::AlignTop);
        auto* text = makeLabel(tipTexts[i], 11, QFont::Normal, Theme::textSecondary, s);
        text->setWordWrap(true);
        tip->addWidget(text, 1);
        tips->addLayout(tip, i / 2, i % 2);
    }
    tips->setColumnStretch(0, 1);
    tips->setColumnStretch(1, 1);
    intro->addLayout(tips);
    column->addWidget(getStartedCard_);
    column->addStretch(1);

    makeToast(model_->lastCopySucceeded());
}

void SavedTextPage::makeToast(bool succeeded) {
    delete toast_;  // with its animation
    toastSucceeded_ = succeeded;
    toast_ =
        new StatusPill(qs(SavedTextPageModel::copyToastText(succeeded)), SavedTextPageModel::copyToastSymbol(succeeded),
                       succeeded ? Theme::ThemeColor(Theme::successInk) : Theme::ThemeColor(Theme::warningInk), this);
    toast_->setFontSizeScale(builtScale_);
    toast_->hide();
    toastShown_ = false;
    // The toast moves up from the bottom edge, and leaves the same way. (An opacity effect would
    // fade it too, but effects on child widgets are lost when the page is rendered offscreen.)
    toastMotion_ = new SpringAnimation(Theme::springQuick, toast_);
    toastMotion_->setStartValue(0.0);
    toastMotion_->setEndValue(0.0);
    connect(toastMotion_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        placeToast();
        if (!toastShown_ && value.toDouble() <= 0.01) toast_->hide();
    });
    connect(toastMotion_, &QAbstractAnimation::finished, this, [this] {
        if (!toastShown_) toast_->hide();
    });
}

void SavedTextPage::rebuildForScale() {
    // Every text size follows the setting: the page is drawn anew; its state lives in the model.
    scroll_->hide();
    scroll_->setParent(nullptr);
    scroll_->deleteLater();
    categoryChips_.clear();
    sortChips_.clear();
    build();
}

void SavedTextPage::refresh() {
    if (scale() != builtScale_) rebuildForScale();
    const auto chips = model_->categoryChips();
    for (std::size_t i = 0; i < chips.size() && i < categoryChips_.size(); ++i)
        categoryChips_[i]->setChecked(chips[i].isSelected);
    const auto sorts = model_->sortChips();
    for (std::size_t i = 0; i < sorts.size() && i < sortChips_.size(); ++i) sortChips_[i]->setChecked(sorts[i].isSelected);
    clearSearch_->setVisible(!model_->searchText().empty());
    const bool empty = model_->showsGetStarted();
    listHeader_->setVisible(!empty);
    listCard_->setVisible(!empty);
    getStartedHeader_->setVisible(empty);
    getStartedCard_->setVisible(empty);
    rebuildRows();
    if (model_->showCopiedToast() && model_->lastCopySucceeded() != toastSucceeded_) makeToast(model_->lastCopySucceeded());
    if (model_->showCopiedToast() != toastShown_) {
        toastShown_ = model_->showCopiedToast();
        if (toastShown_) {
            toast_->show();
            toast_->raise();
        }
        toastMotion_->animateTo(toastShown_ ? 1.0 : 0.0);
    }
}

void SavedTextPage::rebuildRows() {
    // Only the rows whose content changed are built anew; the others are kept, and re-ordered.
    const bool noMatch = model_->showsNoMatch();
    noMatch_->setVisible(noMatch);
    std::unordered_set<std::string> ids;
    ids.reserve(model_->snippets().size());
    for (const auto& snippet : model_->snippets()) ids.insert(snippet.id);
    rowList_->setRows(model_->rows(), ids);
}

QWidget* SavedTextPage::makeRow(const SnippetRowData& row) {
    const FontSizeScale s = scale();
    auto* widget = new QWidget;
    widget->setObjectName(QStringLiteral("SnippetRow"));
    widget->setProperty("snippetId", qs(row.id));
    auto* line = new QHBoxLayout(widget);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(16);
    line->addWidget(new SymbolSquare(row.categorySymbol, 32, 14, 6, Theme::accent, Theme::ThemeColor(Theme::accent, 0.1)), 0,
                    Qt::AlignTop);

    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(4);
    auto* title = makeLabel(qs(row.title), 13, QFont::DemiBold, Theme::textPrimary, s);
    titleLine->addWidget(title);
    auto* categoryPill = new StatusPill(qs(row.categoryTitle), std::nullopt, Theme::textSecondary);
    categoryPill->setFontSizeScale(s);
    titleLine->addWidget(categoryPill);
    auto* scopePill = new StatusPill(qs(row.scopeLabel), row.scopeSymbol, Theme::accentLight);
    scopePill->setFontSizeScale(s);
    titleLine->addWidget(scopePill);
    titleLine->addStretch(1);
    text->addLayout(titleLine);
    text->addWidget(makeLabel(qs(row.cueLine), 11, QFont::Normal, Theme::textSecondary, s));
    auto* excerpt = makeLabel(qs(row.excerpt), 13, QFont::Normal, Theme::textSecondary, s);
    excerpt->setWordWrap(true);
    excerpt->setTextFormat(Qt::PlainText);
    excerpt->setMaximumHeight(2 * QFontMetrics(excerpt->font()).lineSpacing());
    excerpt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->addWidget(excerpt);
    line->addLayout(text, 1);
    line->addSpacing(8 - 16);  // the flexible gap of at least 8 counts as one of the row's items

    auto* controls = new QHBoxLayout;
    controls->setSpacing(8);
    const std::string id = row.id;
    auto* copy = new SymbolButton({"doc.on.doc", 12, Theme::textSecondary, Theme::ThemeColor(Theme::surface), 28, 6});
    copy->setToolTip(QStringLiteral("Copy resolved content"));
    copy->setAccessibleName(QStringLiteral("Copy resolved content"));
    connect(copy, &QAbstractButton::clicked, this, [this, id] { model_->copy(id); });
    auto* edit = new SymbolButton({"pencil", 12, Theme::textSecondary, Theme::ThemeColor(Theme::surface), 28, 6});
    edit->setToolTip(QStringLiteral("Edit saved text"));
    edit->setAccessibleName(QStringLiteral("Edit saved text"));
    connect(edit, &QAbstractButton::clicked, this, [this, id] { openEditor(model_->snippet(id)); });
    auto* remove =
        new SymbolButton({"trash", 12, Theme::destructiveInk, Theme::ThemeColor(Theme::destructive, 0.08), 28, 6});
    remove->setToolTip(QStringLiteral("Delete saved text"));
    remove->setAccessibleName(QStringLiteral("Delete saved text"));
    connect(remove, &QAbstractButton::clicked, this, [this, id] { model_->requestDelete(id); });
    auto* toggle = new ToggleSwitch;
    toggle->setChecked(row.isEnabled);
    toggle->setAccessibleName(qs(row.toggleAccessibleName));
    // The switch only asks; the reload shows what the service stored. It follows its check state,
    // not `clicked`: an assistive technology's toggle changes it without a click.
    connect(toggle, &QAbstractButton::toggled, this, [this, id](bool on) {
        const auto stored = model_->snippet(id);
        if (stored && stored->isEnabled != on) model_->toggle(id);
    });
    for (QWidget* w : {static_cast<QWidget*>(copy), static_cast<QWidget*>(edit), static_cast<QWidget*>(remove)})
        controls->addWidget(w, 0, Qt::AlignTop);
    controls->addWidget(toggle, 0, Qt::AlignTop);
    line->addLayout(controls);

    if (row.opacity < 1.0) {
        auto* effect = new QGraphicsOpacityEffect(widget);
        effect->setOpacity(row.opacity);
        widget->setGraphicsEffect(effect);
    }
    return widget;
}

void SavedTextPage::placeToast() {
    const QSize size = toast_->sizeHint();
    toast_->resize(size);
    const double shown = toastMotion_ ? toastMotion_->currentNumber() : 1.0;
    const double rest = height() - 32 - size.height();
    toast_->move((width() - size.width()) / 2, static_cast<int>(std::lround(height() + (rest - height()) * shown)));
}

bool SavedTextPage::toastSettled() const { return toastMotion_->state() != QAbstractAnimation::Running; }

bool SavedTextPage::toastVisible() const { return toast_->isVisible(); }

void SavedTextPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeToast();
}

SnippetEditSheet* SavedTextPage::openEditor(std::optional<Snippet> snippet) {
    const bool editing = snippet.has_value();
    auto model = options_.makeEditModel ? options_.makeEditModel(snippet)
                                        : std::make_unique<SnippetEditModel>(snippet, SnippetEditModel::Dependencies{});
    auto* sheet = new SnippetEditSheet(std::move(model), scale(), this,
                                       options_.dictationShortcut ? options_.dictationShortcut() : AppSettings{}.transcribeShortcut);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setOnSave([this, editing](Snippet saved) {
        if (editing)
            model_->update(std::move(saved));
        else
            model_->add(std::move(saved));
    });
    sheet->open();
    return sheet;
}

QWidget* makeSavedTextPage(AppState& state, QWidget* parent) {
    auto model = std::make_unique<SavedTextPageModel>(SavedTextPageModel::standardDependencies(state));
    SavedTextPage::Options options;
    options.fontSizeScale = [&state] { return state.settingsSnapshot()->fontSizeScale; };
    options.dictationShortcut = [&state] { return state.settingsSnapshot()->transcribeShortcut; };
    options.makeEditModel = [&state](std::optional<Snippet> snippet) {
        return std::make_unique<SnippetEditModel>(std::move(snippet), SnippetEditModel::standardDependencies(state));
    };
    return new SavedTextPage(std::move(model), std::move(options), parent);
}

}  // namespace vantrel::ui::library
