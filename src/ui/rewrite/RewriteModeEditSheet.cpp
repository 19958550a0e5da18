/*
 * Builds the sheet for making or editing a rewrite mode around one model: the fields are filled
 * from model_ first, and from then on each edit is written straight back into it. Each edit ends
 * in refresh(), which asks the model whether Save may be pressed and whether a size warning is
 * due, then repaints the icon cells. The cells hold no chosen state of their own; they ask the
 * model while painting. Save hands the built mode to onSave_ before closing, and Cancel closes
 * without calling it.
 */
#include "ui/rewrite/WidgetText.h"
#include "ui/rewrite/RewriteModeEditSheet.h"

#include "ui/design/OpaqueSurface.h"
#include "ui/design/Painting.h"
#include "ui/design/SymbolIcons.h"
#include "ui/design/Theme.h"

#include <QAbstractButton>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vantrel::ui {

namespace {

// One 36 pt icon cell: white symbol on the accent when chosen.
class IconCell : public QAbstractButton {
public:
    // `symbol` is kept as a view, not copied, so the text behind it must outlive the cell; the
    // sheet passes entries of the model's kIconOptions. `selected` is called on every paint, so
    // whatever it captures must stay valid as long as the cell does.
    IconCell(std::string_view symbol, std::function<bool()> selected, QWidget* parent)
        : QAbstractButton(parent), symbol_(symbol), selected_(std::move(selected)) {
        setFixedSize(36, 36);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(qs(RewriteModeEditModel::iconName(symbol)));
        setAccessibleDescription(QStringLiteral("Icon"));
        // Not checkable, so a click leaves no state in the button that could disagree with the
        // model's icon.
        setCheckable(false);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool on = selected_();
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        p.fillPath(shape, on ? QColor(Theme::accent) : Theme::controlBackground.on(this));
        // Centres the 16 px symbol in the 36 px cell: (36 - 16) / 2 = 10 on each side.
        const QRectF r(10, 10, 16, 16);
        paintSymbol(p, symbol_, r, on ? QColor(Qt::white) : Theme::textSecondary.on(this));
        paintFocusRing(p, this, rect(), 6, on ? std::optional<QColor>(Theme::accent.color()) : std::nullopt);
    }

private:
    std::string_view symbol_;
    std::function<bool()> selected_;
};

// Adds a titled group to `into` and returns its inner layout, so the caller can put the field,
// help text or grid under the title. `parent` owns the label; the layout passes to `into`.
QVBoxLayout* section(const QString& title, FontSizeScale fs, QWidget* parent, QVBoxLayout* into) {
    auto* box = new QVBoxLayout;
    box->setSpacing(4);
    auto* label = new QLabel(title, parent);
    label->setFont(Theme::scaledFont(11, fs, QFont::Medium));
    setRoleColor(label, QPalette::WindowText, Theme::textSecondary.on(parent));
    box->addWidget(label);
    into->addLayout(box);
    return box;
}

// Wraps, so a long sentence grows downwards instead of asking for a wider sheet. The caller still
// has to add the label to a layout.
QLabel* help(const QString& text, FontSizeScale fs, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(Theme::scaledFont(11, fs, QFont::Medium));
    setRoleColor(label, QPalette::WindowText, Theme::withOpacity(Theme::textSecondary.on(parent), 0.7));
    return label;
}

}  // namespace

// `mode` and `storedModes` go only into the model, and everything shown is read back from there.
// `onSave` may be empty: Save then just closes the sheet.
RewriteModeEditSheet::RewriteModeEditSheet(std::optional<RewriteMode> mode,
                                           std::function<void(const RewriteMode&)> onSave, FontSizeScale scale,
                                           QWidget* parent, std::size_t storedModes)
    : QDialog(parent), model_(std::move(mode), storedModes), onSave_(std::move(onSave)) {
    setWindowTitle(qs(model_.title()));
    paintOpaqueSurface(*this);
    setMinimumSize(480, 500);
    setMaximumWidth(580);
    resize(520, 600);
    setRoleColor(this, QPalette::Window, Theme::sheetBackground.on(nullptr));
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 16, 20, 16);
    auto* title = new QLabel(qs(model_.title()), this);
    title->setFont(Theme::scaledFont(24, scale, QFont::DemiBold));
    setRoleColor(title, QPalette::WindowText, Theme::textPrimary.on(this));
    header->addWidget(title);
    header->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setFlat(true);
    setRoleColor(cancel_, QPalette::ButtonText, Theme::textSecondary.on(this));
    save_ = new QPushButton(QStringLiteral("Save"), this);
    save_->setFlat(true);
    QFont saveFont = save_->font();
    saveFont.setWeight(QFont::DemiBold);
    save_->setFont(saveFont);
    setRoleColor(save_, QPalette::ButtonText, Theme::accent);
    // Return in a field saves (when the form can be saved); neither button takes Return over just
    // because it was made first or last had the focus.
    for (auto* b : {cancel_, save_}) b->setAutoDefault(false);
    // As the default button, Save is clicked by Return in the name and cue fields, and a disabled
    // default button ignores it. In the prompt editor Return starts a new line instead.
    save_->setDefault(true);
    header->addWidget(cancel_);
    header->addWidget(save_);
    column->addLayout(header);

    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    setRoleColor(divider, QPalette::Window, Theme::border.on(this));
    column->addWidget(divider);

    auto* scroller = new QScrollArea(this);
    scroller->setFocusPolicy(Qt::NoFocus);  // the fields and buttons inside take the focus, not the frame
    scroller->setFrameShape(QFrame::NoFrame);
    // The body follows the width of the scroll area, so with the horizontal bar off the labels
    // wrap to the sheet and only the height scrolls.
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent because setWidget() below hands it to the scroll area, which then owns
    // it with all the fields in it.
    auto* body = new QWidget;
    auto* sections = new QVBoxLayout(body);
    sections->setContentsMargins(20, 20, 20, 20);
    sections->setSpacing(24);
    const QFont fieldFont = Theme::scaledFont(14, scale);

    auto* nameBox = section(QStringLiteral("Name"), scale, body, sections);
    name_ = new QLineEdit(body);
    name_->setPlaceholderText(QStringLiteral("e.g., Legal Brief"));
    name_->setAccessibleName(QStringLiteral("Name"));
    name_->setFont(fieldFont);
    nameBox->addWidget(name_);

    auto* cueBox = section(QStringLiteral("Voice Cue (Optional)"), scale, body, sections);
    cue_ = new QLineEdit(body);
    cue_->setPlaceholderText(QStringLiteral("e.g., legal mode"));
    cue_->setAccessibleName(QStringLiteral("Voice Cue (Optional)"));
    const QString cueHelp = QStringLiteral("Say this after dictating to rewrite your text in this style.");
    cue_->setAccessibleDescription(cueHelp);
    cue_->setFont(fieldFont);
    cueBox->addWidget(cue_);
    cueBox->addWidget(help(cueHelp, scale, body));

    auto* promptBox = section(QStringLiteral("AI Prompt"), scale, body, sections);
    prompt_ = new QPlainTextEdit(body);
    prompt_->setMinimumHeight(120);
    prompt_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    prompt_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    prompt_->setAccessibleName(QStringLiteral("AI Prompt"));
    // Tab moves on to the icons, so a keyboard user is never held inside the editor.
    prompt_->setTabChangesFocus(true);
    const QString promptHelp = QStringLiteral("This prompt is sent to Vantrel AI (or the system language model) after dictation.");
    prompt_->setAccessibleDescription(promptHelp);
    prompt_->setFont(fieldFont);
    // The border is also the editor's focus sign: 1 px in the border colour at rest, 2 px in the
    // accent while it has the keyboard.
    prompt_->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 6px; }"
                                          "QPlainTextEdit:focus { border: 2px solid %2; }")
                               .arg(Theme::border.on(this).name(), Theme::accent.color().name()));
    promptBox->addWidget(prompt_);
    promptBox->addWidget(help(promptHelp, scale, body));
    // Made without text; refresh() fills, shows and hides it. While hidden it takes no room in the
    // prompt section.
    limitWarning_ = new QLabel(body);
    limitWarning_->setWordWrap(true);
    limitWarning_->setFont(Theme::scaledFont(11, scale, QFont::Medium));
    limitWarning_->setAccessibleName(QStringLiteral("Size warning"));
    setRoleColor(limitWarning_, QPalette::WindowText, Theme::warningInk.on(limitWarning_));
    promptBox->addWidget(limitWarning_);

    auto* iconBox = section(QStringLiteral("Icon"), scale, body, sections);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    constexpr int kIconColumns = 8;
    for (std::size_t i = 0; i < RewriteModeEditModel::kIconOptions.size(); ++i) {
        const auto symbol = RewriteModeEditModel::kIconOptions[i];
        // The cell compares its own symbol with the model's icon each time it paints, so an icon
        // matching none of the options simply leaves every cell unchosen.
        auto* cell = new IconCell(symbol, [this, symbol] { return model_.icon == symbol; }, body);
        connect(cell, &QAbstractButton::clicked, this, [this, symbol] {
            model_.icon = std::string(symbol);
            refresh();
        });
        // Fills row by row, eight to a row: the cell with i = 10 lands in row 1, column 2.
        grid->addWidget(cell, static_cast<int>(i) / kIconColumns, static_cast<int>(i) % kIconColumns);
        icons_.push_back(cell);
    }
    // Column 8 lies just past the last cell, in 0 to 7; giving it the stretch keeps the cells
    // together on the left instead of spreading them over the width.
    grid->setColumnStretch(kIconColumns, 1);
    iconBox->addLayout(grid);
    sections->addStretch(1);
    scroller->setWidget(body);
    column->addWidget(scroller, 1);

    // The fields are filled before their signals are connected. The other way round, loading would
    // write the values back into the model and run refresh() once per field; now the single
    // refresh() further down sets the first state.
    name_->setText(QString::fromStdString(model_.name));
    cue_->setText(QString::fromStdString(model_.voiceCue));
    prompt_->setPlainText(QString::fromStdString(model_.prompt));
    connect(name_, &QLineEdit::textChanged, this, [this](const QString& t) {
        model_.name = t.toStdString();
        refresh();
    });
    connect(cue_, &QLineEdit::textChanged, this, [this](const QString& t) {
        model_.voiceCue = t.toStdString();
        refresh();
    });
    // This signal carries no text, unlike that of the line edits, so the whole prompt is read from
    // the editor at each change.
    connect(prompt_, &QPlainTextEdit::textChanged, this, [this] {
        model_.prompt = prompt_->toPlainText().toStdString();
        refresh();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // canSave() is asked again here, so the handler does not rely on the button having been
    // disabled. onSave_ runs before accept(), while the sheet is still open, so its owner has the
    // mode by the time finished() is emitted.
    connect(save_, &QPushButton::clicked, this, [this] {
        if (!model_.canSave()) return;
        if (onSave_) onSave_(model_.build());
        accept();
    });
    refresh();
    // The sheet opens on its first field, ready to type, rather than on a header button.
    name_->setFocus(Qt::OtherFocusReason);
}

// Must run after each change to the model that this sheet makes. A change made from outside
// through model() does not come through here and does not reach the fields either.
void RewriteModeEditSheet::refresh() {
    save_->setEnabled(model_.canSave());
    // An empty result means no size problem: the warning is hidden and its text cleared, so no old
    // message is left in the label.
    const auto limit = model_.limitProblem();
    limitWarning_->setVisible(limit.has_value());
    limitWarning_->setText(limit ? qs(*limit) : QString());
    // All the cells are repainted, not just the clicked one, because the previously chosen cell
    // has to lose its accent too.
    for (auto* cell : icons_) cell->update();
}

}  // namespace vantrel::ui
