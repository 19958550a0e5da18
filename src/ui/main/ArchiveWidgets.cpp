/*
 * Paints the filter chips and entry rows of a history list and builds the dialog that shows one
 * entry in full. Chips and rows are buttons that draw themselves from their own fields, so their
 * paint code must stay in step with their size hints. The dialog makes its frame once, in the
 * constructor, and rebuild() then refills the header, body and action areas from entry_ and
 * editor_. Opening, cancelling or saving a correction changes editor_ first and then calls
 * rebuild(), so what must survive a refill has to live in those two members and not in a widget.
 * Copying and storing leave the dialog through the two callbacks, and either callback may be
 * empty.
 */
#include "ui/main/ArchiveWidgets.h"

#include "history/HistoryDateFormatter.h"
#include "ui/design/OpaqueSurface.h"
#include "ui/design/Painting.h"
#include "ui/design/QtText.h"
#include "ui/design/SymbolIcons.h"
#include "ui/design/Theme.h"
#include "ui/main/MainWidgets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>

namespace vantrel::ui {
namespace {

// Both the row and the sheet's header take their time from here, so an entry reads the same in the
// list and when opened.
QString dateText(const HistoryEntry& entry) { return qs(HistoryEntry::dateFormatter().string(entry.timestamp)); }

// A plain text button of the sheet's action row.
QPushButton* textButton(const QString& text, const QFont& font, Theme::ThemeColor color, const QString& name,
                        const QString& hint) {
    auto* b = new QPushButton(widgetLabel(text));
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(font);
    // The colour is resolved once, when the button is made, and written into the style sheet as
    // #RRGGBB. name() leaves alpha out, so a translucent colour would come out solid here.
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 2px 4px; }").arg(color.on(b).name()));
    b->setAccessibleName(name);
    b->setAccessibleDescription(hint);
    return b;
}

}  // namespace

// text() holds the widgetLabel form of the label, which is why sizeHint() and paintEvent() both
// read it back through labelText(). The accessible name takes the label as it was given.
FilterChip::FilterChip(const QString& label, bool selected, QWidget* parent) : QAbstractButton(parent) {
    setText(widgetLabel(label));
    setFont(Theme::font(11, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
    setCheckable(true);
    setChecked(selected);
}

QSize FilterChip::sizeHint() const {
    const QSize t = fontMetrics().size(Qt::TextSingleLine, labelText(text()));
    // The text gets 16 pixels on either side and 4 above and below: a label measuring 40 by 14
    // asks for 72 by 22. paintEvent() centres the text in the whole rectangle, so the padding
    // exists in these two numbers alone.
    return {t.width() + 32, t.height() + 8};
}

void FilterChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? Theme::accent.color() : Theme::controlBackground.on(this));
    p.drawRoundedRect(QRectF(rect()), 6, 6);
    p.setPen(isChecked() ? QColor(Qt::white) : Theme::textPrimary.on(this));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, labelText(text()));
    // A checked chip is filled with the accent, so the ring is told that fill and can be drawn to
    // stand out from it. An unchecked chip passes no fill.
    paintFocusRing(p, this, rect(), 6, isChecked() ? std::optional<QColor>(Theme::accent.color()) : std::nullopt);
}

// The row keeps its own copies of the entry, status and scale, so painting does not depend on the
// caller's entry staying alive. The accessible name is worked out here once; a changed entry needs
// a new row.
ArchiveEntryRow::ArchiveEntryRow(const HistoryEntry& entry, ArchiveEntryStatus status, FontSizeScale scale, QWidget* parent)
    : QAbstractButton(parent), entry_(entry), status_(status), scale_(scale) {
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(qs(ArchiveEntryText::accessibilityLabel(entry_, status_)));
    setAccessibleDescription(QStringLiteral("Opens the full transcription details"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The height is binding, because the vertical size policy is Fixed, while the width is a starting
// wish that the layout may stretch. The three lines drawn in paintEvent() have to fit in these 74
// pixels.
QSize ArchiveEntryRow::sizeHint() const { return {600, 74}; }

// Works down the row with y as the running top edge: title line, preview, metadata, with 4 pixels
// between them. Anything made taller pushes the lines below it towards the fixed bottom edge.
void ArchiveEntryRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor primary = Theme::textPrimary.on(this);
    const QColor secondary = Theme::textSecondary.on(this);
    // The content sits inside the focus ring's inset, so the ring never covers its first characters.
    constexpr double kRingInset = 10;
    p.translate(kRingInset, 0);
    const double contentWidth = width() - 2 * kRingInset;
    // At a width of 600 the content is 580 wide and the text ends at 556. The chevron starts at
    // 566, so 10 pixels stay free between them.
    const double right = contentWidth - 24;  // room for the chevron
    double y = 8;

    // Title line: the title (cut by width too) and the status badge.
    const auto& badge = info(status_);
    const QColor badgeColor = themeColor(badge.color).on(this);
    const QFont badgeFont = Theme::scaledFont(11, scale_, QFont::Medium);
    const QFontMetricsF bm(badgeFont);
    // Padding 8, symbol 10, gap 4, the text, padding 8. The text below is therefore drawn 22 in
    // from the badge's left edge (8 + 10 + 4); these numbers have to change together.
    const double badgeWidth = 8 + 10 + 4 + bm.horizontalAdvance(QString::fromUtf8(badge.label.data(), static_cast<int>(badge.label.size()))) + 8;
    const QFont titleFont = Theme::font(13, QFont::DemiBold);
    const QFontMetricsF tm(titleFont);
    // The badge keeps its full width and the title gives way. With 556 available and a badge of
    // 80, the title is cut at 468; the badge then starts at 474 and ends at 554, still inside the
    // text area.
    const QString title = tm.elidedText(qs(ArchiveEntryText::title(entry_)), Qt::ElideRight, right - badgeWidth - 8);
    p.setFont(titleFont);
    p.setPen(primary);
    const double titleHeight = std::max(tm.height(), bm.height() + 8);
    p.drawText(QRectF(0, y, tm.horizontalAdvance(title) + 2, titleHeight), Qt::AlignVCenter | Qt::AlignLeft, title);
    // Centres the badge on the title line. With a title height of 26 and a badge font height of
    // 14, the badge is 22 high and starts 2 below y; when the badge is the taller one it starts at
    // y itself.
    const QRectF badgeRect(tm.horizontalAdvance(title) + 6, y + (titleHeight - bm.height() - 8) / 2, badgeWidth, bm.height() + 8);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::withOpacity(badgeColor, 0.12));
    p.drawRoundedRect(badgeRect, badgeRect.height() / 2, badgeRect.height() / 2);
    paintSymbol(p, std::string(badge.symbol), QRectF(badgeRect.left() + 8, badgeRect.center().y() - 5, 10, 10), badgeColor);
    p.setPen(badgeColor);
    p.setFont(badgeFont);
    p.drawText(badgeRect.adjusted(22, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
               QString::fromUtf8(badge.label.data(), static_cast<int>(badge.label.size())));
    y += titleHeight + 4;

    // Preview: one line.
    const QFont small = Theme::font(11);
    const QFontMetricsF sm(small);
    p.setFont(small);
    p.setPen(secondary);
    QString preview = qs(ArchiveEntryText::preview(entry_));
    // A line break would defeat the one-line layout, since the text is measured and cut as a
    // single line. It becomes a space before elidedText() sees it.
    preview.replace(QLatin1Char('\n'), QLatin1Char(' '));
    p.drawText(QRectF(0, y, right, sm.height()), Qt::AlignLeft | Qt::AlignVCenter, sm.elidedText(preview, Qt::ElideRight, right));
    y += sm.height() + 4;

    // Metadata: words, rate, time.
    double x = 0;
    // Draws one metadata item at x and moves x past it, so the items must be called in reading
    // order. An item with a symbol spends 14 pixels on it (10 for the symbol, 4 for the gap).
    // After a first text 50 wide the next symbol sits at 66 and its text at 80.
    auto item = [&](const char* symbol, const QString& text) {
        if (symbol) {
            paintSymbol(p, symbol, QRectF(x, y + (sm.height() - 10) / 2, 10, 10), secondary);
            x += 14;
        }
        p.setPen(secondary);
        p.drawText(QRectF(x, y, sm.horizontalAdvance(text) + 2, sm.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        x += sm.horizontalAdvance(text) + 16;
    };
    item(nullptr, QString::number(ArchiveEntryText::wordCount(entry_.displayText())) + QStringLiteral(" words"));
    // An entry without a rate leaves this item out, and the clock moves left into its place
    // because x has not advanced.
    if (const auto rate = ArchiveEntryText::wordsPerMinute(entry_)) item("speedometer", QStringLiteral("~%1 WPM").arg(*rate));
    item("clock", dateText(entry_));

    paintSymbol(p, "chevron.right", QRectF(contentWidth - 14, height() / 2.0 - 6, 12, 12), secondary);
    // The ring belongs to the widget's whole rectangle, so the content's shift to the right has to
    // be undone first.
    p.resetTransform();
    paintFocusRing(p, this, rect(), 8);
}

// Builds the parts that last as long as the dialog: the frame, the scroll area and three empty
// layouts. Header and actions stay outside the scroll area, so they remain in view while a long
// transcript scrolls. rebuild() comes last because it fills header_, body_ and actions_, which
// must exist by then.
ArchiveEntryDetailSheet::ArchiveEntryDetailSheet(HistoryEntry entry, FontSizeScale scale, std::function<void()> onCopy,
                                                 std::function<void(const std::string&)> onCorrect, QWidget* parent)
    : QDialog(parent), entry_(std::move(entry)), scale_(scale), onCopy_(std::move(onCopy)), onCorrect_(std::move(onCorrect)) {
    setObjectName(QStringLiteral("ArchiveEntryDetailSheet"));
    paintOpaqueSurface(*this);
    setWindowTitle(QStringLiteral("History Entry"));
    setFixedWidth(560);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Theme::background.on(this));
    setPalette(pal);
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 32, 32, 32);
    outer->setSpacing(24);
    header_ = new QVBoxLayout;
    outer->addLayout(header_);
    auto* scroll = new QScrollArea;
    scroll->setFocusPolicy(Qt::NoFocus);  // the fields and buttons inside take the focus, not the frame
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumHeight(260);
    scroll->setMaximumHeight(420);
    auto* bodyWidget = new QWidget;
    bodyWidget->setAutoFillBackground(false);
    body_ = new QVBoxLayout(bodyWidget);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(16);
    scroll->setWidget(bodyWidget);
    outer->addWidget(scroll);
    actions_ = new QVBoxLayout;
    outer->addLayout(actions_);
    rebuild();
}

// editor_ is left alone, so a correction in progress stays open when the entry is replaced. The
// text field itself is a new one, filled again from editor_.
void ArchiveEntryDetailSheet::setEntry(HistoryEntry entry) {
    entry_ = std::move(entry);
    rebuild();
}

// Throws away the contents of the three areas and makes them again, in whichever state editor_ is
// in. Pointers to widgets inside those areas do not outlast a call, so nothing outside may keep
// one.
void ArchiveEntryDetailSheet::rebuild() {
    const QFont title = Theme::scaledFont(18, scale_, QFont::Medium);
    const QFont body = Theme::scaledFont(14, scale_);
    const QFont caption = Theme::scaledFont(11, scale_, QFont::Medium);
    const QFont captionBold = Theme::scaledFont(11, scale_, QFont::DemiBold);
    auto label = [](const QString& text, const QFont& font, Theme::ThemeColor color) { return makeLabel(text, font, color); };

    clearLayout(header_);
    auto* headerRow = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(label(QStringLiteral("History Entry"), title, Theme::textPrimary));
    titles->addWidget(label(dateText(entry_), caption, Theme::textSecondary));
    // An entry without a provider name gets no badge at all, rather than an empty box.
    if (const auto provider = entry_.providerDisplayName()) {
        auto* badge = new RoundedBox(Theme::surfaceElevated, 4);
        auto* b = new QHBoxLayout(badge);
        b->setContentsMargins(4, 2, 4, 2);
        b->addWidget(label(qs(*provider), caption, Theme::textSecondary));
        titles->addWidget(badge, 0, Qt::AlignLeft);
    }
    headerRow->addLayout(titles);
    headerRow->addStretch(1);
    auto* close = new QPushButton;
    close->setFlat(true);
    close->setFixedSize(28, 28);
    close->setIcon(symbolIcon("xmark", Theme::textSecondary.on(this), 12));
    close->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 14px; }")
                             .arg(Theme::surfaceElevated.on(this).name()));
    close->setAccessibleName(QStringLiteral("Close history entry"));
    close->setAccessibleDescription(QStringLiteral("Closes the entry detail view"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    headerRow->addWidget(close, 0, Qt::AlignTop);
    header_->addLayout(headerRow);

    clearLayout(body_);
    // Appends a heading and its content at the end of body_, so the order of the calls is the
    // order on screen: the entry's texts, the editor if open, then the diagnostics.
    auto section = [&](const QString& heading, QWidget* content) {
        auto* v = new QVBoxLayout;
        v->setSpacing(4);
        v->addWidget(label(heading, captionBold, Theme::textSecondary));
        v->addWidget(content);
        body_->addLayout(v);
    };
    for (const auto& s : ArchiveEntryText::sections(entry_)) {
        auto* box = new RoundedBox(Theme::surfaceElevated, 8);
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(16, 16, 16, 16);
        auto* text = label(qs(s.text), body, Theme::textPrimary);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->addWidget(text);
        section(qs(s.title), box);
    }
    // The earlier field went with the old body contents. The pointer is cleared here because it is
    // set again only when a correction is open.
    editorField_ = nullptr;
    if (editor_.isCorrecting()) {
        auto* v = new QVBoxLayout;
        v->setSpacing(4);
        v->addWidget(label(QStringLiteral("Correct Transcript"), captionBold, Theme::textSecondary));
        auto* note = makeLabel(QStringLiteral("Vantrel will remember names, acronyms, and product terms you correct here. "
                                              "Everything stays on this computer."),
                               11, QFont::Normal, Theme::textSecondary);
        note->setWordWrap(true);
        v->addWidget(note);
        editorField_ = new QTextEdit;
        editorField_->setAcceptRichText(false);
        editorField_->setTabChangesFocus(true);  // a keyboard user leaves the editor with Tab
        editorField_->setFont(body);
        editorField_->setPlainText(qs(editor_.correctedText()));
        editorField_->setMinimumHeight(120);
        editorField_->setStyleSheet(QStringLiteral("QTextEdit { background: %1; color: %2; border: none; border-radius: 8px; padding: 8px; }")
                                        .arg(Theme::surfaceElevated.on(this).name(), Theme::textPrimary.on(this).name()));
        editorField_->setAccessibleName(QStringLiteral("Corrected transcript"));
        editorField_->setAccessibleDescription(QStringLiteral("Edit the transcript to teach Vantrel future corrections"));
        // Connected after setPlainText(), so filling the field does not count as an edit. From
        // here on each change goes straight into editor_, which is what lets typed text survive
        // the next rebuild().
        connect(editorField_, &QTextEdit::textChanged, this,
                [this] { editor_.setCorrectedText(editorField_->toPlainText().toStdString()); });
        v->addWidget(editorField_);
        body_->addLayout(v);
    }
    auto* diagnostics = new RoundedBox(Theme::surfaceElevated, 8);
    auto* rows = new QVBoxLayout(diagnostics);
    rows->setContentsMargins(16, 16, 16, 16);
    rows->setSpacing(4);
    for (const auto& r : ArchiveEntryText::diagnostics(entry_)) {
        auto* row = new QHBoxLayout;
        row->addWidget(makeLabel(qs(r.label), 11, QFont::Normal, Theme::textSecondary));
        row->addStretch(1);
        auto* value = makeLabel(qs(r.value), 11, QFont::Normal, Theme::textPrimary);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(value);
        rows->addLayout(row);
    }
    section(QStringLiteral("Diagnostics"), diagnostics);
    // The scroll area is at least 260 high; with less content than that, the stretch takes the
    // spare room and the sections stay at the top.
    body_->addStretch(1);

    clearLayout(actions_);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    const QFont bodyBold = Theme::scaledFont(14, scale_, QFont::DemiBold);
    auto* copy = textButton(QStringLiteral("Copy Text"), bodyBold, Theme::accent, QStringLiteral("Copy history text"),
                            QStringLiteral("Copies the displayed entry text to the clipboard"));
    connect(copy, &QPushButton::clicked, this, [this] {
        if (onCopy_) onCopy_();
    });
    row->addWidget(copy);
    const bool correcting = editor_.isCorrecting();
    auto* toggle = textButton(qs(editor_.toggleTitle()), bodyBold, Theme::accent,
                              correcting ? QStringLiteral("Cancel correction") : QStringLiteral("Correct transcript"),
                              correcting ? QStringLiteral("Hides the correction editor")
                                         : QStringLiteral("Opens an editor to teach Vantrel the corrected transcript"));
    // toggle() receives the entry shown now, and rebuild() then brings the editor, this button's
    // title and the Save button into line with the new state.
    connect(toggle, &QPushButton::clicked, this, [this] {
        editor_.toggle(entry_);
        rebuild();
    });
    row->addWidget(toggle);
    if (correcting) {
        auto* save = textButton(
            QStringLiteral("Save Correction"), bodyBold, Theme::successInk, QStringLiteral("Save correction"),
            QStringLiteral("Saves the corrected transcript and learns high-confidence wording changes"));
        connect(save, &QPushButton::clicked, this, [this] {
            // The text is taken into a local first, so the callback's argument does not depend on
            // editor_. onCorrect_ may lead back into setEntry(), and the rebuild() after it then
            // draws from the entry stored there.
            const std::string text = editor_.save();
            if (onCorrect_) onCorrect_(text);
            rebuild();
        });
        row->addWidget(save);
    }
    row->addStretch(1);
    auto* done = new QPushButton(QStringLiteral("Done"));
    done->setFont(body);
    done->setCursor(Qt::PointingHandCursor);
    done->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 14px; padding: 8px 16px; }")
                            .arg(Theme::accent.color().name(), Theme::sheetBackground.on(this).name()));
    // Filled with the accent, the button needs a ring that reads on it, not the accent's own.
    done->setProperty("focusRingFill", QColor(Theme::accent));
    done->setAccessibleName(QStringLiteral("Done"));
    done->setAccessibleDescription(QStringLiteral("Closes the entry detail view"));
    // Done accepts and the close button rejects, but neither calls editor_.save() or onCorrect_.
    // Text typed in an open correction reaches the caller through Save Correction alone.
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(done);
    actions_->addLayout(row);
}

}  // namespace vantrel::ui
