/*
 * Builds the preview popup's widgets once and from then on mirrors a PreviewContentModel in them.
 * Clicks and typing go straight to the model; the model answers through onChange, and sync()
 * copies its state back into the widgets, so no button handler touches a widget itself. The large
 * buttons and the restyle chips are painted by lambdas that read the current look or the running
 * restyle at paint time, so a state change needs only a new pointer and an update(). build() must
 * run before the first sync(), which uses the widgets it creates. The order of the stacked pages
 * and of the chips is fixed in build() and relied on by index in sync().
 */
#include "ui/panels/PreviewPopupView.h"

#include "ui/design/FlowLayout.h"
#include "ui/design/LiquidGlassChip.h"
#include "ui/design/Painting.h"
#include "ui/design/PolishedPanel.h"
#include "ui/design/QtText.h"
#include "ui/design/SymbolIcons.h"
#include "ui/panels/PanelWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <array>
#include <string_view>

namespace vantrel::ui::panels {

namespace {

}  // namespace

// Kept out of the anonymous namespace because the header forward-declares it for the view's look
// pointers; inside one it would be a different type. The string views don't own their text, so
// each must point at a literal or something else that lives as long as the program.
struct PreviewActionLook {
    std::string_view symbol;
    Theme::ThemeColor color;
    std::string_view title;
    std::string_view keyLabel;
    std::string_view accessibilityLabel;
    std::string_view hint;
};

namespace {

// The looks are namespace constants because the view stores their addresses and the paint lambdas
// follow them long after build() has returned.
const PreviewActionLook kPaste{"doc.on.doc", Theme::accent, "Paste", "Return", "Paste preview text",
                        "Pastes the polished text into the active app"};
// In the editor Return breaks the line, so the paste key gains Ctrl.
const PreviewActionLook kPasteEditing{"doc.on.doc", Theme::accent, "Paste", "Ctrl+Return", "Paste preview text",
                               "Pastes the edited text into the active app"};
const PreviewActionLook kEdit{"square.and.pencil", Theme::accentLight, "Edit", "E", "Edit preview text",
                       "Lets you adjust the polished text before pasting"};
// While editing, pressMiddle() hands the edit buffer to the same callback as Paste does, which is
// why the hint speaks of pasting rather than of closing the editor.
const PreviewActionLook kDone{"checkmark", Theme::accent, "Done", "Save edits", "Done editing preview text",
                       "Pastes the edited text into the active app"};
const PreviewActionLook kDiscard{"trash", Theme::error, "Discard", "Esc", "Discard preview text",
                          "Closes the preview without pasting"};
// In the editor the first Escape only closes the editor.
const PreviewActionLook kDiscardEditing{"trash", Theme::error, "Discard", "Esc twice", "Discard preview text",
                                 "Closes the preview without pasting"};

// Pairs a restyle action with its chip glyph; an action without a pair still gets a chip, drawn
// with the fallback glyph chosen in build().
struct ChipSymbol {
    RewriteAction action;
    std::string_view symbol;
};
// The size must match the number of entries: a larger one would compile and leave
// value-initialised pairs at the end, whose empty symbol the search in build() would take for the
// action with value 0.
constexpr std::array<ChipSymbol, 9> kChipSymbols{{
    {RewriteAction::fixWriting, "checkmark.circle"},
    {RewriteAction::makeShorter, "text.badge.minus"},
    {RewriteAction::makeLonger, "text.badge.plus"},
    {RewriteAction::soundProfessional, "briefcase"},
    {RewriteAction::soundFriendly, "face.smiling"},
    {RewriteAction::soundConfident, "bolt.circle"},
    {RewriteAction::bulletPoints, "list.bullet"},
    {RewriteAction::keyTakeaways, "text.badge.star"},
    {RewriteAction::keepOriginal, "lock"},
}};

// One of the three large buttons; `look` is read at paint time so Edit can become Done.
PaintedButton* actionButton(const PreviewActionLook* const* look, bool emphasised, FontSizeScale scale, QWidget* parent) {
    // The width of 10 is only nominal, since the size limits and policy set below let the row
    // layout stretch the button. The lambda keeps the address of the view's pointer, so `look`
    // must point at something that outlives the painting, such as a member of the view.
    auto* b = new PaintedButton(QSize(10, 56), [look, emphasised, scale](QPainter& p, const PaintedButton& self, bool hovered) {
        const PreviewActionLook& a = **look;
        // The 2-pixel inset leaves room for the hover growth, because painting outside the widget
        // is clipped. A button 198 wide has a 194-pixel body that grows to about 197, or 1.5 on
        // each side.
        QRectF r = QRectF(self.rect()).adjusted(2, 2, -2, -2);
        if (hovered) {
            const QPointF c = r.center();
            // Scales about the centre, so the body grows evenly on all sides instead of drifting
            // right and down.
            r = QRectF(c - QPointF(r.width() * 1.015 / 2, r.height() * 1.015 / 2), r.size() * 1.015);
        }
        const auto path = continuousRoundedRect(r, 12);
        p.fillPath(path, (hovered || emphasised) ? Theme::surfaceSecondary.on(&self) : Theme::surface.on(&self));
        p.strokePath(path, QPen(Theme::withOpacity(Theme::border.on(&self), 0.45), 0.5));
        const double x = r.left() + 16;
        paintSymbol(p, a.symbol, QRectF(x, r.center().y() - 9, 18, 18), QBrush(a.color.on(&self)));
        const QFont titleFont = Theme::scaledFont(14, scale, QFont::DemiBold);
        const QFont keyFont = Theme::scaledFont(11, scale, QFont::Medium);
        const double titleH = QFontMetricsF(titleFont).height(), keyH = QFontMetricsF(keyFont).height();
        // Centres title, 2-pixel gap and key label as one block. With heights of 17 and 13 the
        // block is 32 high and starts 16 above the middle, whatever the font scale.
        const double top = r.center().y() - (titleH + 2 + keyH) / 2;
        p.setFont(titleFont);
        p.setPen(Theme::textPrimary.on(&self));
        // The text starts 42 pixels into the body (16 to the symbol, 26 past its left edge), so
        // taking 50 off the width leaves 8 free on the right.
        p.drawText(QRectF(x + 26, top, r.width() - 50, titleH), Qt::AlignLeft | Qt::AlignVCenter, qs(a.title));
        p.setFont(keyFont);
        p.setPen(Theme::textSecondary.on(&self));
        p.drawText(QRectF(x + 26, top + titleH + 2, r.width() - 50, keyH), Qt::AlignLeft | Qt::AlignVCenter,
                   qs(a.keyLabel));
    }, parent);
    b->setMinimumWidth(120);
    // Lifts any upper limit on the width so that the three buttons share the row: (660 - 48
    // margins - 16 spacing) / 3 gives each about 198 pixels.
    b->setMaximumWidth(QWIDGETSIZE_MAX);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}

// The painted text is invisible to assistive tools, so the name and hint have to be set on the
// widget itself, and set again whenever its look changes its wording.
void describe(QWidget* w, const PreviewActionLook& a) {
    w->setAccessibleName(qs(a.accessibilityLabel));
    w->setAccessibleDescription(qs(a.hint));
    w->setToolTip(qs(a.hint));
}

// The text and chip areas show the chip behind them.
// (No style sheet: it would hide the palette that tells the views the appearance.)
void makeTransparent(QAbstractScrollArea* area) {
    // The area and its viewport are separate widgets with a background flag each, so both have to
    // be cleared.
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    // The page inside a scroll area is a third layer. It is found only once it has been set, so
    // call this after setWidget(); a text editor has no such page and fails the cast.
    if (auto* scroll = qobject_cast<QScrollArea*>(area); scroll && scroll->widget())
        scroll->widget()->setAutoFillBackground(false);  // setWidget turned it on
}

// Builds one key cap with its label. The result belongs to `parent`, but sync() deletes it earlier
// when the hints change.
QWidget* keyHint(const QString& glyph, const QString& label, FontSizeScale scale, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(11);
    mono.setWeight(QFont::DemiBold);
    auto* key = themedLabel(glyph, mono, Theme::textPrimary, w);
    key->setContentsMargins(5, 1, 5, 1);
    // A label paints no background by default; filling it with the Window colour set below is what
    // draws the key cap. Only that role is replaced in the copied palette, so the others stay as
    // they were.
    key->setAutoFillBackground(true);
    QPalette pal = key->palette();
    pal.setColor(QPalette::Window, Theme::surfaceElevated.on(key));
    key->setPalette(pal);
    l->addWidget(key);
    l->addWidget(themedLabel(label, Theme::scaledFont(11, scale, QFont::Medium), Theme::textSecondary, w));
    return w;
}

}  // namespace

// The widgets must exist before onChange is set, since any model change then runs sync(). The
// closing sync() fills in the texts, hints and visibility that build() leaves open.
PreviewPopupView::PreviewPopupView(std::unique_ptr<PreviewContentModel> model, FontSizeScale scale, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), scale_(scale) {
    setAttribute(Qt::WA_TranslucentBackground);
    build();
    model_->onChange = [this] { sync(); };
    sync();
}

// Cuts the way back from the model before teardown starts. The model is a member and goes first;
// the child widgets are deleted after it by the QWidget base, so nothing may reach sync() from
// here on.
PreviewPopupView::~PreviewPopupView() { model_->onChange = nullptr; }

// Runs once per view. It creates the widgets from top to bottom and connects them to the model,
// leaving whatever depends on the model's state to sync().
void PreviewPopupView::build() {
    auto* panel = new PolishedPanel(PolishedPanel::liquidGlass(26), this);
    shadowMargins_ = panel->contentsMargins();
    // kWidth and kHeight measure the visible panel; the shadow is added around it. With margins of
    // 30 on each side the view would be 720 by 480. The window needs the same margins to place the
    // panel itself.
    setFixedSize(kWidth + shadowMargins_.left() + shadowMargins_.right(),
                 kHeight + shadowMargins_.top() + shadowMargins_.bottom());
    // No layout manages the panel, so it gets its size here by hand, after setFixedSize() has
    // given rect() its final value.
    panel->setGeometry(rect());
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(24, 24, 24, 16);
    header->setSpacing(8);
    header->addWidget(new AppMark(24, 6, panel));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(themedLabel(QStringLiteral("Vantrel Preview"), Theme::scaledFont(18, scale_, QFont::DemiBold),
                                  Theme::textPrimary, panel));
    subtitle_ = themedLabel(qs(kSubtitle), Theme::scaledFont(11, scale_, QFont::Medium), Theme::textSecondary, panel);
    titles->addWidget(subtitle_);
    header->addLayout(titles);
    header->addStretch(1);
    auto* badge = new LiquidGlassChip(9999, Theme::accent, false, panel);
    badge->setAccessibleName(QStringLiteral("Preview waiting for action"));
    badge->setAccessibleDescription(QStringLiteral("Choose Paste, Edit, or Discard"));
    auto* bl = new QHBoxLayout(badge);
    bl->setContentsMargins(8, 4, 8, 4);
    bl->setSpacing(4);
    bl->addWidget(new SymbolView("hand.tap", 12, Theme::accent, badge));
    bl->addWidget(themedLabel(QStringLiteral("Waiting for choice"), Theme::scaledFont(11, scale_, QFont::Medium),
                              Theme::textSecondary, badge));
    header->addWidget(badge);
    column->addLayout(header);

    // The text, or its editor.
    auto* textChip = new LiquidGlassChip(16, Theme::accent, false, panel);
    auto* tl = new QVBoxLayout(textChip);
    tl->setContentsMargins(0, 0, 0, 0);
    textStack_ = new QStackedWidget(textChip);
    auto* scroll = new QScrollArea(textStack_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Keeps the keyboard with the window, whose key handler answers the preview while the text is
    // read-only.
    scroll->setFocusPolicy(Qt::NoFocus);
    // Created without a parent because setWidget() below takes ownership of it.
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(24, 24, 24, 24);
    shownText_ = themedLabel({}, Theme::scaledFont(18, scale_), Theme::textPrimary, page);
    shownText_->setWordWrap(true);
    shownText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Without this a label guesses the format, and dictated text that looks like markup, such as
    // "<b>", would be rendered instead of shown as written.
    shownText_->setTextFormat(Qt::PlainText);
    shownText_->setAccessibleName(QStringLiteral("Preview text"));
    pageLayout->addWidget(shownText_);
    pageLayout->addStretch(1);
    scroll->setWidget(page);
    makeTransparent(scroll);
    // Page 0 is the read-only text and page 1, added below, the editor; sync() selects them by
    // these numbers.
    textStack_->addWidget(scroll);
    editor_ = new QPlainTextEdit(textStack_);
    editor_->setFont(Theme::scaledFont(18, scale_));
    editor_->setFrameShape(QFrame::NoFrame);
    makeTransparent(editor_);
    // Matches the 24-pixel margins of the read-only page, so the text keeps its inset when the
    // editor opens.
    editor_->document()->setDocumentMargin(24);
    editor_->setAccessibleName(QStringLiteral("Editable preview text"));
    editor_->setAccessibleDescription(QStringLiteral("Edit the polished dictation before pasting"));
    // Also fires when sync() fills the editor. That cannot loop, because setEditedText() stores
    // the text without calling onChange.
    connect(editor_, &QPlainTextEdit::textChanged, this,
            [this] { model_->setEditedText(editor_->toPlainText().toStdString()); });
    textStack_->addWidget(editor_);
    tl->addWidget(textStack_);
    auto* textWrap = new QHBoxLayout;
    textWrap->setContentsMargins(22, 4, 22, 4);
    textWrap->addWidget(textChip);
    // The only stretching row in the column: the text area takes the height the fixed rows leave
    // and grows when the restyle row is hidden.
    column->addLayout(textWrap, 1);

    // Key hints and the last restyle message.
    auto* hints = new QHBoxLayout;
    hints->setContentsMargins(22, 8, 22, 0);
    hints->setSpacing(8);
    hints->addWidget(themedLabel(QStringLiteral("Press"), Theme::scaledFont(11, scale_, QFont::Medium),
                                 Theme::textSecondary, panel));
    keyHints_ = new QWidget(panel);
    auto* keys = new QHBoxLayout(keyHints_);
    keys->setContentsMargins(0, 0, 0, 0);
    keys->setSpacing(8);
    hints->addWidget(keyHints_);
    hints->addStretch(1);
    error_ = themedLabel({}, Theme::scaledFont(11, scale_, QFont::Medium), Theme::error, panel);
    hints->addWidget(error_);
    column->addLayout(hints);

    // Restyle chips and their status line.
    styleRow_ = new QWidget(panel);
    auto* sr = new QVBoxLayout(styleRow_);
    sr->setContentsMargins(0, 4, 0, 0);
    sr->setSpacing(2);
    // Every chip whole and in one size: they wrap onto a second line rather than run off the edge.
    auto* chipStrip = new QWidget(styleRow_);
    auto* cl = new FlowLayout(4, chipStrip);
    cl->setContentsMargins(22, 0, 22, 0);
    const QFont chipFont = Theme::scaledFont(11, scale_, QFont::Medium);
    // chips_ is filled in the order of kRewriteActions, and sync() pairs the two by index, so no
    // action may be skipped here.
    for (const auto& info : kRewriteActions) {
        std::string_view symbol = "sparkles";
        for (const auto& c : kChipSymbols)
            if (c.action == info.action) symbol = c.symbol;
        const QString name = qs(info.displayName);
        // Left padding 8, glyph 10, gap 4, the name, right padding 8, and 2 spare for the
        // half-pixel insets and rounding. A name 60 pixels wide gives a chip of 92.
        const int width = QFontMetrics(chipFont).horizontalAdvance(name) + 8 + 10 + 4 + 8 + 2;
        const auto action = info.action;
        auto* chip = new PaintedButton(QSize(width, 24), [this, symbol, name, chipFont, action](
                                                             QPainter& p, const PaintedButton& self, bool) {
            const QRectF r = QRectF(self.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
            p.fillPath(continuousRoundedRect(r, r.height() / 2), Theme::surfaceElevated.on(&self));
            // Read from the model at each paint; with no restyle running the optional is empty and
            // equals no action.
            const bool loading = model_->stylingAction() == action;
            const QColor ink = loading ? Theme::textSecondary.on(&self) : Theme::textPrimary.on(&self);
            const QRectF glyph(r.left() + 8, r.center().y() - 5, 10, 10);
            if (loading) {
                p.setPen(QPen(ink, 1.5));
                // Angles are in sixteenths of a degree and negative spans run clockwise: from
                // twelve o'clock round to nine, leaving the upper left quarter open.
                p.drawArc(glyph, 90 * 16, -270 * 16);  // a still spinner: the request runs
            } else {
                paintSymbol(p, symbol, glyph, QBrush(ink));
            }
            p.setFont(chipFont);
            p.setPen(ink);
            p.drawText(QRectF(glyph.right() + 4, r.top(), r.width(), r.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
        }, chipStrip);
        chip->setAccessibleName(QStringLiteral("Apply ") + name);
        // Another chip may be clicked while a restyle runs: startStyle() raises the request
        // number, so the earlier answer is dropped when it arrives.
        connect(chip, &QAbstractButton::clicked, this, [this, action] { model_->startStyle(action); });
        chips_.push_back(chip);
        cl->addWidget(chip);
    }
    sr->addWidget(chipStrip);
    statusLine_ = new QWidget(styleRow_);
    auto* st = new QHBoxLayout(statusLine_);
    st->setContentsMargins(22, 0, 22, 0);
    st->setSpacing(4);
    status_ = themedLabel({}, Theme::scaledFont(11, scale_, QFont::Medium), Theme::textSecondary, statusLine_);
    st->addWidget(status_);
    st->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), statusLine_);
    cancel->setFlat(true);
    cancel->setFont(Theme::scaledFont(11, scale_, QFont::Medium));
    QPalette cancelPalette = cancel->palette();
    cancelPalette.setColor(QPalette::ButtonText, Theme::accent());
    cancel->setPalette(cancelPalette);
    // Clicking Cancel must not pull the keyboard away from the window, or Return, E and Escape
    // would go to the button first.
    cancel->setFocusPolicy(Qt::NoFocus);
    connect(cancel, &QPushButton::clicked, this, [this] { model_->cancelStyle(); });
    statusCancel_ = cancel;
    st->addWidget(cancel);
    sr->addWidget(statusLine_);
    column->addWidget(styleRow_);

    // Paste, Edit (Done), Discard.
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(24, 16, 24, 24);
    actions->setSpacing(8);
    // Each look pointer is set before its button is made, because the paint lambda follows it
    // without a null check.
    pasteLook_ = &kPaste;
    paste_ = actionButton(&pasteLook_, true, scale_, panel);
    connect(paste_, &QAbstractButton::clicked, this, [this] { model_->pressPaste(); });
    middleLook_ = &kEdit;
    middle_ = actionButton(&middleLook_, false, scale_, panel);
    connect(middle_, &QAbstractButton::clicked, this, [this] { model_->pressMiddle(); });
    discardLook_ = &kDiscard;
    discard_ = actionButton(&discardLook_, false, scale_, panel);
    // Once is enough here: both Discard looks share the same label and hint and differ only in the
    // painted key text. The other two buttons are described in sync().
    describe(discard_, kDiscard);
    connect(discard_, &QAbstractButton::clicked, this, [this] { model_->pressDiscard(); });
    actions->addWidget(paste_);
    actions->addWidget(middle_);
    actions->addWidget(discard_);
    column->addLayout(actions);
}

// Copies the whole model state into the widgets, so it doesn't matter which change triggered it.
// Steps that would disturb the user or rebuild widgets when repeated are guarded by a comparison
// first.
void PreviewPopupView::sync() {
    const bool editing = model_->isEditing();
    // A dictation pressed for meanwhile is told what the preview waits for, where the eye starts.
    if (const auto& reminder = model_->reminder(); reminder && subtitle_->text() != qs(*reminder)) {
        // There is no way back to the default subtitle: a reminder stays until another one
        // replaces it, for example when one is asked for again after editing began.
        subtitle_->setText(qs(*reminder));
        subtitle_->setFont(Theme::scaledFont(11, scale_, QFont::DemiBold));
        setLabelColor(subtitle_, Theme::error);
    }
    shownText_->setText(QString::fromStdString(model_->displayedText()));
    shownText_->setAccessibleDescription(shownText_->text());
    const QString buffer = QString::fromStdString(model_->editedText());
    // setPlainText() would move the cursor to the start and drop the undo history. After typing,
    // the buffer already equals the editor's text and this is skipped; after a restyle has been
    // applied they differ and the new text is loaded.
    if (editor_->toPlainText() != buffer) editor_->setPlainText(buffer);
    textStack_->setCurrentIndex(editing ? 1 : 0);
    middleLook_ = editing ? &kDone : &kEdit;
    describe(middle_, *middleLook_);
    middle_->update();
    pasteLook_ = editing ? &kPasteEditing : &kPaste;
    describe(paste_, *pasteLook_);
    paste_->update();
    discardLook_ = editing ? &kDiscardEditing : &kDiscard;
    discard_->update();
    // The hints change only with the editing state, so most syncs keep the existing widgets.
    // Keeping the returned string views in shownHints_ works because keyHints() builds them from
    // literals.
    if (const auto hints = model_->keyHints(); hints != shownHints_) {
        shownHints_ = hints;
        auto* keys = keyHints_->layout();
        // takeAt() releases the layout item without deleting its widget, so both are deleted here;
        // it returns null once the layout is empty.
        while (auto* item = keys->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const auto& hint : hints) keys->addWidget(keyHint(qs(hint.key), qs(hint.label), scale_, keyHints_));
    }
    // Hiding the row doesn't stop a running restyle. Its result still lands in the editor if the
    // buffer is unchanged; once the user has typed, the model keeps their words.
    styleRow_->setVisible(!editing);
    error_->setText(QString::fromStdString(model_->styleError().value_or("")));
    statusLine_->setVisible(model_->styleStatus().has_value());
    status_->setText(QString::fromStdString(model_->styleStatus().value_or("")));
    statusCancel_->setVisible(model_->stylingAction().has_value());
    const auto styling = model_->stylingAction();
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        // Only the chip whose restyle is running is disabled; the others stay clickable so that
        // the user can switch.
        chips_[i]->setEnabled(!(styling && *styling == kRewriteActions[i].action));
        chips_[i]->update();
    }
    // beginEditing() runs the startEditing callback before onChange, so the window may have asked
    // for the editor's focus while its page was still hidden. By now the page is the current one.
    if (editing && !editor_->hasFocus()) editor_->setFocus();
}

}  // namespace vantrel::ui::panels
