/*
 * Shows the rewrite modes page as a picture of its model: clicks and typing only call the model,
 * and the change handler answers by running rebuild(). The header and search field are built once,
 * so typing keeps the focus, while the cards below them are thrown away and made again on each
 * change. The edit sheet follows the same path: rebuild() ends in syncSheet(), which opens a sheet
 * when the model wants one, and closing the sheet is reported back to the model. Settings changes
 * and showing the page both make the model load its modes again.
 */
#include "ui/rewrite/WidgetText.h"
#include "ui/rewrite/RewriteModesPage.h"

#include "app/AlertPresenter.h"
#include "app/NotificationNames.h"
#include "dictation/ClipboardService.h"
#include "platform/Platform.h"
#include "ui/design/Painting.h"
#include "ui/design/StatusPill.h"
#include "ui/design/SymbolIcons.h"
#include "ui/design/Theme.h"
#include "ui/rewrite/RewriteModeEditSheet.h"

#include <QCheckBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vantrel::ui {

namespace {

// The colour is fixed when the label is made; callers resolve it against the widget the text will
// stand on.
QLabel* text(const QString& s, const QFont& font, const QColor& color, QWidget* parent) {
    auto* l = new QLabel(s, parent);
    l->setFont(font);
    setRoleColor(l, QPalette::WindowText, color);
    return l;
}

// A rounded tile with a symbol: the row icons, the row buttons and the "Get Started" tile.
class SymbolTile : public QToolButton {
public:
    // `ink` and `fill` are finished colours kept for the tile's whole life, unlike Card, which
    // looks its background up at each paint. A transparent `fill` gives a bare symbol.
    SymbolTile(std::string symbol, int side, double symbolSize, QColor ink, QColor fill, double radius, QWidget* parent)
        : QToolButton(parent), symbol_(std::move(symbol)), symbolSize_(symbolSize), ink_(ink), fill_(fill),
          radius_(radius) {
        setFixedSize(side, side);
        setAutoRaise(true);
        // Most tiles only show a symbol; the ones that act take the focus (see focusable()).
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), radius_, radius_);
        if (fill_.alpha() > 0) p.fillPath(shape, fill_);
        // Centres the symbol: a 28 px tile with a 12 px symbol starts it at 14 - 6 = 8 in both
        // directions.
        const QRectF r(width() / 2.0 - symbolSize_ / 2, height() / 2.0 - symbolSize_ / 2, symbolSize_, symbolSize_);
        paintSymbol(p, symbol_, r, ink_);
        // The ring is rounded by at least 4 even on tiles of radius 0, such as the clear button,
        // and is told the fill it has to stand out from when there is one.
        paintFocusRing(p, this, rect(), std::max(radius_, 4.0),
                       fill_.alpha() > 0 ? std::optional<QColor>(fill_) : std::nullopt);
    }

private:
    std::string symbol_;
    double symbolSize_;
    QColor ink_;
    QColor fill_;
    double radius_;
};

// A card of the settings pages: padded 16 pt on a rounded control-background rectangle.
class Card : public QFrame {
public:
    // An empty subtitle adds no label, so the card starts directly with what the caller puts into
    // body().
    Card(const QString& subtitle, QWidget* parent) : QFrame(parent) {
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(16, 16, 16, 16);
        layout_->setSpacing(8);
        if (!subtitle.isEmpty()) {
            auto* s = text(subtitle, Theme::font(12), Theme::textSecondary.on(this), this);
            s->setWordWrap(true);
            layout_->addWidget(s);
        }
    }
    QVBoxLayout* body() const { return layout_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 10, 10);
        p.fillPath(shape, Theme::controlBackground.on(this));
    }

private:
    QVBoxLayout* layout_;
};

// A prompt excerpt: word-wrapped to at most two lines, the second elided when text is left.
class ExcerptLabel : public QWidget {
public:
    // Assistive tools get the whole excerpt as the name, even when the painted lines are cut
    // short.
    ExcerptLabel(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
        setFont(Theme::font(13));
        setAccessibleName(text_);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The real width is not known before the first layout, so the height starts from a guess
        // of 400 px; resizeEvent() corrects it.
        setFixedHeight(lineCount(400) * fontMetrics().lineSpacing() + 2);
    }

protected:
    // Setting the height here can bring another resize event, but the height depends only on the
    // width, so that second pass finds the same value and it stops.
    void resizeEvent(QResizeEvent*) override {
        setFixedHeight(lineCount(width()) * fontMetrics().lineSpacing() + 2);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(Theme::textSecondary.on(this));
        const QFontMetrics m = fontMetrics();
        // Wrapped anew for the current width, with nothing cached. Eliding matters for the last
        // line, which may carry all the remaining words, and for a single word wider than the
        // label.
        const auto lines = wrap(width());
        for (int i = 0; i < lines.size(); ++i)
            p.drawText(0, i * m.lineSpacing() + m.ascent(), m.elidedText(lines[i], Qt::ElideRight, width()));
    }

private:
    // At least one line, so an empty excerpt, for which wrap() returns no lines, still keeps the
    // height of one.
    int lineCount(int width) const { return std::max<int>(1, static_cast<int>(wrap(width).size())); }
    // Fills at most two lines greedily, breaking at spaces only. Runs of spaces count as one,
    // since empty parts are skipped.
    QStringList wrap(int width) const {
        const QFontMetrics m = fontMetrics();
        QStringList words = text_.split(' ', Qt::SkipEmptyParts), lines;
        while (!words.isEmpty() && lines.size() < 2) {
            QString line = words.takeFirst();
            // With a width of 100, words of 40 and a space of 5, two words take 85 and stay
            // together; a third would make 130 and opens the next line. The first word of a line
            // is taken untested, so an overlong word cannot stall the loop.
            while (!words.isEmpty() && m.horizontalAdvance(line + ' ' + words.first()) <= width)
                line += ' ' + words.takeFirst();
            lines << line;
        }
        // Words left after two lines are joined to the second, so it becomes too long on purpose
        // and the painting ends it with an ellipsis. Words can only be left once two lines exist,
        // so back() has a line to return.
        if (!words.isEmpty()) lines.back() += ' ' + words.join(' ');
        return lines;
    }

    QString text_;
};

QWidget* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    setRoleColor(line, QPalette::Window, Theme::withOpacity(Theme::textPrimary.on(parent), 0.08));
    return line;
}

QLabel* groupHeader(std::string_view title, QWidget* parent) {
    auto* l = text(qs(title), Theme::font(15, QFont::DemiBold), Theme::textPrimary.on(parent), parent);
    l->setContentsMargins(0, 4, 0, 0);
    return l;
}

// Lets a tile take the focus by Tab and click, and returns it so that the call can wrap `new`.
// Tiles that only decorate are left out, or Tab would stop on symbols that do nothing.
SymbolTile* focusable(SymbolTile* tile) {
    tile->setFocusPolicy(Qt::StrongFocus);
    return tile;
}

// The tooltip is the same on every row, so `name` carries a label made from the row's own mode to
// tell the buttons apart for assistive tools. `destructive` changes only the colours, not what a
// click does.
SymbolTile* rowButton(const char* symbol, const char* tooltip, const std::string& name, bool destructive, QWidget* parent) {
    const QColor ink = destructive ? Theme::destructiveInk.on(parent) : Theme::textSecondary.on(parent);
    const QColor fill = destructive ? Theme::destructive(0.08) : Theme::controlBackground.on(parent);
    auto* b = focusable(new SymbolTile(symbol, 28, 12, ink, fill, 6, parent));
    b->setToolTip(QString::fromUtf8(tooltip));
    b->setAccessibleName(QString::fromStdString(name));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// One row: icon tile, name with its pill, the cue line and the prompt excerpt, then `controls`.
QWidget* row(const RewriteMode& mode, bool isTemplate, QWidget* parent, QHBoxLayout*& controls) {
    // `controls` is an output: it is pointed at an empty layout at the right end of the row, which
    // the caller fills. The row itself connects nothing, so templates and stored modes can share
    // it.
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 6, 0, 6);
    h->setSpacing(16);
    const QColor tint = isTemplate ? QColor(Theme::accent) : QColor(Theme::accentLight);
    auto* icon = new SymbolTile(mode.icon, 32, 14, tint, Theme::withOpacity(tint, 0.1), 6, w);
    icon->setAccessibleName(QString::fromStdString(std::string(RewriteModeEditModel::iconName(mode.icon))));
    h->addWidget(icon, 0, Qt::AlignTop);
    auto* textColumn = new QVBoxLayout;
    textColumn->setSpacing(2);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(4);
    nameRow->addWidget(text(QString::fromStdString(mode.name), Theme::font(13, QFont::DemiBold), Theme::textPrimary.on(w), w));
    nameRow->addWidget(new StatusPill(isTemplate ? QStringLiteral("Template") : QStringLiteral("Custom"), std::nullopt,
                                      isTemplate ? Theme::ThemeColor(Theme::accent) : Theme::ThemeColor(Theme::accentLight), w));
    nameRow->addStretch(1);
    textColumn->addLayout(nameRow);
    // The cue is optional; without one no label is added and the excerpt moves up under the name.
    const auto cue = isTemplate ? RewriteModesPageModel::templateCueLine(mode) : RewriteModesPageModel::modeCueLine(mode);
    if (cue) textColumn->addWidget(text(QString::fromStdString(*cue), Theme::font(11), Theme::textSecondary.on(w), w));
    textColumn->addWidget(new ExcerptLabel(QString::fromStdString(isTemplate ? RewriteModesPageModel::templateExcerpt(mode)
                                                                             : RewriteModesPageModel::modeExcerpt(mode)),
                                           w));
    h->addLayout(textColumn, 1);
    h->addSpacing(8);
    controls = new QHBoxLayout;
    controls->setSpacing(8);
    h->addLayout(controls);
    return w;
}

}  // namespace

// The order matters towards the end: the dynamic layout, the clear button and the toasts must
// exist before the change handler is set, because rebuild() uses all of them.
RewriteModesPage::RewriteModesPage(std::shared_ptr<RewriteModesPageModel> model, FontSizeScale scale, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), scale_(scale) {
    setAccessibleName(qs(RewriteModesPageModel::kTitle));
    setRoleColor(this, QPalette::Window, Theme::background.on(nullptr));
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroller = new QScrollArea(this);
    scroller->setFocusPolicy(Qt::NoFocus);  // the fields and buttons inside take the focus, not the frame
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without a parent until setWidget() gives it to the scroll area, which then owns it and keeps
    // it as wide as the viewport.
    auto* content = new QWidget;
    setRoleColor(content, QPalette::Window, Theme::background.on(nullptr));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);

    auto* header = new QHBoxLayout;
    header->addWidget(text(qs(RewriteModesPageModel::kTitle), Theme::font(22, QFont::DemiBold), Theme::textPrimary.on(this), content));
    header->addStretch(1);
    newMode_ = focusable(new SymbolTile("plus", 32, 16, Theme::textPrimary.on(this), Qt::transparent, 6, content));
    newMode_->setToolTip(qs(RewriteModesPageModel::kNewModeTooltip));
    newMode_->setAccessibleName(qs(RewriteModesPageModel::kNewModeLabel));
    connect(newMode_, &QToolButton::clicked, this, [this] { model_->openNewModeSheet(); });
    header->addWidget(newMode_);
    column->addLayout(header);

    column->addWidget(groupHeader(RewriteModesPageModel::kSearchHeader, content));
    auto* searchCard = new Card({}, content);
    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(16);
    searchRow->addWidget(new SymbolTile("magnifyingglass", 16, 14, Theme::textSecondary.on(this), Qt::transparent, 0, searchCard));
    search_ = new QLineEdit(searchCard);
    search_->setFrame(false);
    search_->setPlaceholderText(qs(RewriteModesPageModel::kSearchPlaceholder));
    search_->setAccessibleName(qs(RewriteModesPageModel::kSearchHeader));
    search_->setFont(Theme::font(13));
    search_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    searchRow->addWidget(search_, 1);
    clear_ = focusable(new SymbolTile("xmark.circle.fill", 16, 14, Theme::textSecondary.on(this), Qt::transparent, 0, searchCard));
    clear_->setAccessibleName(QStringLiteral("Clear search"));
    // Hidden until there is text to clear; rebuild() shows or hides it from the model's search
    // text.
    clear_->setVisible(false);
    searchRow->addWidget(clear_);
    searchCard->body()->addLayout(searchRow);
    column->addWidget(searchCard);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) { model_->setSearchText(t.toStdString()); });
    // Clears only the field. Its textChanged signal then passes the empty text to the model, so
    // typing and clearing take one path.
    connect(clear_, &QToolButton::clicked, this, [this] { search_->clear(); });

    // Holds just the parts that rebuild() replaces. The stretch after it keeps short content at
    // the top of the page.
    dynamic_ = new QVBoxLayout;
    dynamic_->setSpacing(20);
    column->addLayout(dynamic_);
    column->addStretch(1);
    scroller->setWidget(content);
    outer->addWidget(scroller);

    // The toasts are children of the page but in no layout, so they float over the scrolled
    // content and stay put while it moves; placeToasts() has to position them.
    copiedToast_ = new StatusPill(qs(RewriteModesPageModel::kCopiedToast), "checkmark", Theme::successInk, this);
    addedToast_ = new StatusPill(qs(RewriteModesPageModel::kAddedToast), "checkmark", Theme::successInk, this);
    copiedToast_->hide();
    addedToast_->hide();

    settingsObserver_ = platform::ObserverRegistration(
        platform::Platform::notifications(),
        platform::Platform::notifications().addObserver(std::string(NotificationName::appSettingsChanged),
                                                         [this](const platform::Notification&) {
                                                             // The reload is queued for a later turn of the main
                                                             // queue, so it does not run inside the posting of
                                                             // the notification. Visibility is tested on that
                                                             // later turn, so a page hidden in the meantime does
                                                             // not reload.
                                                             platform::Platform::mainQueue().async(
                                                                 [alive = std::weak_ptr(model_), this] {
                                                                     if (alive.lock() && isVisible()) model_->loadModes();
                                                                 });
                                                         }));
    // Set before the first loadModes(), so that a change reported by that load already reaches
    // rebuild().
    model_->setChangeHandler([this] { rebuild(); });
    model_->loadModes();
}

// The handler captures the page, while the model is shared and may live longer; leaving it set
// would let a later change call into a destroyed page.
RewriteModesPage::~RewriteModesPage() { model_->setChangeHandler(nullptr); }

// Catches up on settings changes that came while the page was hidden, which the observer skips.
void RewriteModesPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_->loadModes();
}

void RewriteModesPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeToasts();
}

// Needed after a resize and after each rebuild, since no layout moves the pills. raise() keeps
// them above the scroll area.
void RewriteModesPage::placeToasts() {
    // Each pill is centred and measured from the bottom edge. On a page of 800 x 600, a copied
    // pill of 120 x 24 goes to x = (800 - 120) / 2 = 340 and y = 600 - 32 - 24 = 544; an added
    // pill of that size sits 8 px higher.
    for (auto [pill, bottom] : {std::pair{copiedToast_, 32}, std::pair{addedToast_, 40}}) {
        pill->adjustSize();
        pill->move((width() - pill->width()) / 2, height() - bottom - pill->height());
        pill->raise();
    }
}

void RewriteModesPage::rebuild() {
    clear_->setVisible(!model_->searchText().empty());
    copiedToast_->setVisible(model_->showsCopiedToast());
    addedToast_->setVisible(model_->showsAddedToast());
    placeToasts();

    // Rebuilt from inside the click of one of its buttons: the old rows go once that returns.
    while (auto* item = dynamic_->takeAt(0)) {
        // Taking an item out of the layout does not remove its widget from the page. It is hidden
        // at once, or the old card would stay visible among the new ones until its deferred
        // deletion.
        if (auto* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        // The layout item is no part of the running signal, and takeAt() has handed it over, so it
        // can be deleted immediately.
        delete item;
    }
    // The scrolled content widget, found through the layout; headers and cards become its
    // children.
    auto* parent = dynamic_->parentWidget();
    if (model_->showsGetStarted()) {
        dynamic_->addWidget(groupHeader(RewriteModesPageModel::kGetStartedHeader, parent));
        auto* card = new Card({}, parent);
        auto* h = new QHBoxLayout;
        h->setSpacing(16);
        h->addWidget(new SymbolTile("sparkles", 36, 22, Theme::accent, Theme::accent(0.1), 8, card), 0, Qt::AlignTop);
        auto* words = new QVBoxLayout;
        words->setSpacing(4);
        words->addWidget(text(qs(RewriteModesPageModel::kGetStartedTitle), Theme::font(13, QFont::DemiBold), Theme::textPrimary.on(this), card));
        auto* body = text(qs(RewriteModesPageModel::kGetStartedText), Theme::font(11), Theme::textSecondary.on(this), card);
        body->setWordWrap(true);
        words->addWidget(body);
        h->addLayout(words, 1);
        card->body()->addLayout(h);
        dynamic_->addWidget(card);
    }
    if (!model_->availableTemplates().empty()) {
        dynamic_->addWidget(groupHeader(RewriteModesPageModel::kStarterHeader, parent));
        auto* card = new Card(qs(RewriteModesPageModel::kStarterSubtitle), parent);
        const auto& templates = model_->availableTemplates();
        for (std::size_t i = 0; i < templates.size(); ++i) {
            QHBoxLayout* controls = nullptr;
            card->body()->addWidget(row(templates[i], true, card, controls));
            auto* add = new QPushButton(QStringLiteral("+  Add"), card);
            add->setCursor(Qt::PointingHandCursor);
            add->setToolTip(QStringLiteral("Add this rewrite mode template"));
            add->setAccessibleName(QString::fromStdString(RewriteModesPageModel::addLabel(templates[i])));
            add->setFont(Theme::font(11, QFont::DemiBold));
            add->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 10px;"
                                              " padding: 4px 16px; }").arg(QColor(Theme::accent).name()));
            // Filled with the accent, the button needs a ring that reads on it, not the accent's own.
            add->setProperty("focusRingFill", QColor(Theme::accent));
            // The template is captured by value, so the handler does not depend on the model's
            // list, which adding may change. The button and this copy outlast the call even when
            // it rebuilds the page, because old cards are deleted later.
            connect(add, &QPushButton::clicked, this, [this, t = templates[i]] { model_->addTemplate(t); });
            // Adding the button to the row's layout also makes it a child of the row, although it
            // was created on the card.
            controls->addWidget(add, 0, Qt::AlignTop);
            // Lines go between rows only: three templates get one after the first and one after
            // the second, none after the last.
            if (i + 1 < templates.size()) card->body()->addWidget(divider(card));
        }
        dynamic_->addWidget(card);
    }
    if (!model_->filteredModes().empty()) {
        dynamic_->addWidget(groupHeader(RewriteModesPageModel::kMyModesHeader, parent));
        auto* card = new Card(qs(RewriteModesPageModel::kMyModesSubtitle), parent);
        const auto& modes = model_->filteredModes();
        for (std::size_t i = 0; i < modes.size(); ++i) {
            // A copy for the handlers below, so each button acts on the mode as it was when its
            // row was built. Any later change that reaches rebuild() replaces the row together
            // with the copy.
            const RewriteMode mode = modes[i];
            QHBoxLayout* controls = nullptr;
            QWidget* r = row(mode, false, card, controls);
            auto* copy = rowButton("doc.on.doc", "Copy prompt", RewriteModesPageModel::copyLabel(mode), false, r);
            auto* edit = rowButton("pencil", "Edit rewrite mode", RewriteModesPageModel::editLabel(mode), false, r);
            auto* remove = rowButton("trash", "Delete rewrite mode", RewriteModesPageModel::deleteLabel(mode), true, r);
            auto* toggle = new QCheckBox(r);
            toggle->setChecked(mode.isEnabled);
            toggle->setAccessibleName(QString::fromStdString(RewriteModesPageModel::enableLabel(mode)));
            for (QWidget* c : {static_cast<QWidget*>(copy), static_cast<QWidget*>(edit), static_cast<QWidget*>(remove),
                               static_cast<QWidget*>(toggle)})
                controls->addWidget(c, 0, Qt::AlignTop);
            connect(copy, &QToolButton::clicked, this, [this, mode] { model_->copyPrompt(mode); });
            connect(edit, &QToolButton::clicked, this, [this, mode] { model_->startEditing(mode); });
            connect(remove, &QToolButton::clicked, this, [this, mode] { model_->confirmDelete(mode); });
            // The toggle waits for a later turn of the main queue, so the checkbox finishes its
            // click before the model changes and the row is replaced. Only the id is carried
            // along, not the copy of the mode with its old enabled flag.
            connect(toggle, &QCheckBox::clicked, this, [this, id = mode.id] {
                platform::Platform::mainQueue().async([this, id, alive = std::weak_ptr(model_)] {
                    if (alive.lock()) model_->toggleMode(id);
                });
            });
            // Dims the painting of the whole row but disables nothing: the buttons still work and
            // the checkbox can switch the mode on again. The row takes ownership of the effect.
            if (!mode.isEnabled) {
                auto* dim = new QGraphicsOpacityEffect(r);
                dim->setOpacity(0.5);
                r->setGraphicsEffect(dim);
            }
            card->body()->addWidget(r);
            if (i + 1 < modes.size()) card->body()->addWidget(divider(card));
        }
        dynamic_->addWidget(card);
    }
    // Comes last, so the page behind the sheet already shows the current state when it opens.
    syncSheet();
}

// Opens a sheet when the model wants one and none is open. It neither closes nor refills an open
// sheet, so a rebuild set off while the user is typing leaves the entries alone.
void RewriteModesPage::syncSheet() {
    const bool wanted = model_->showsNewModeSheet() || model_->editingMode().has_value();
    if (!wanted || sheet_) return;
    // When a new mode is wanted, editingMode() is passed on empty. The count comes from modes(),
    // not filteredModes(), so a search that hides some modes does not make the store look smaller
    // to the size limit.
    auto* sheet = new RewriteModeEditSheet(
        model_->editingMode(), [this](const RewriteMode& m) { model_->saveMode(m); }, scale_, this, model_->modes().size());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet_ = sheet;
    // Runs for Save and Cancel alike. sheet_ is cleared first, so a rebuild caused by closeSheet()
    // already finds no sheet open.
    connect(sheet, &QDialog::finished, this, [this] {
        sheet_ = nullptr;
        // After Cancel the model still wants the sheet, and without this call the next rebuild
        // would open it again. If saving has already ended that state, there is nothing left to
        // close.
        if (model_->showsNewModeSheet() || model_->editingMode()) model_->closeSheet();
    });
    // open() returns at once and leaves the sheet modal to its window, so the rebuild that led
    // here can finish. The attribute set above lets Qt delete the sheet once it is closed.
    sheet->open();
}

// The page shares ownership of the model it is given. `parent` owns the page; without one, the
// caller does.
QWidget* makeRewriteModesPage(RewriteModesPageModel::Dependencies dependencies, FontSizeScale scale, QWidget* parent) {
    return new RewriteModesPage(RewriteModesPageModel::make(std::move(dependencies)), scale, parent);
}

QWidget* makeApplicationRewriteModesPage(RewriteModeLibrary library, FontSizeScale scale, QWidget* parent) {
    // The values are matched by position: the library, then the copy function, then the alert
    // function. Their order must follow the members of Dependencies.
    return makeRewriteModesPage(
        {std::move(library),
         [](const std::string& prompt, std::function<void(bool)> copied) {
             // The clipboard service reports a whole PasteResult, of which just the success flag
             // is passed on to `copied`. The callback is moved into the completion, so it lives as
             // long as the service holds that.
             ClipboardService::shared()->copyForManualPaste(
                 prompt, [copied = std::move(copied)](PasteResult r) { copied(r.success); });
         },
         [](AlertDescriptor alert) { AlertPresenter::shared().present(std::move(alert)); }},
        scale, parent);
}

}  // namespace vantrel::ui
