#include "ui/library/SnippetEditSheet.h"

#include "app/ShortcutDisplay.h"
#include "ui/design/FlowLayout.h"
#include "ui/design/OpaqueSurface.h"
#include "ui/design/QtText.h"
#include "ui/library/LibraryControls.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vantrel::ui::library {
namespace {

using vantrel::library::SnippetEditModel;

constexpr int kHorizontalPadding = 24;
constexpr int kVerticalPadding = 16;

QPushButton* plainButton(const QString& text, Theme::ThemeColor color, bool semibold) {
    auto* button = new QPushButton(widgetLabel(text));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // Only Save answers Return from a field (see build()); a button that had the focus once must
    // not take that over.
    button->setAutoDefault(false);
    QFont font = button->font();
    if (semibold) font.setWeight(QFont::DemiBold);
    button->setFont(font);
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, color.on(button));
    button->setPalette(palette);
    return button;
}

// The application-identifier field: Return adds what was typed rather than saving the sheet
// without it.
class AddingField : public QLineEdit {
public:
    std::function<void()> onReturn;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onReturn) {
            onReturn();
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

QLineEdit* field(const QString& placeholder, const QString& accessibleName, FontSizeScale scale,
                 QLineEdit* edit = nullptr) {
    if (!edit) edit = new QLineEdit;
    edit->setPlaceholderText(placeholder);
    edit->setAccessibleName(accessibleName);
    edit->setFont(Theme::scaledFont(14, scale));
    return edit;
}

}  // namespace

SnippetEditSheet::SnippetEditSheet(std::unique_ptr<SnippetEditModel> model, FontSizeScale scale, QWidget* parent,
                                   std::string dictationShortcut)
    : QDialog(parent), model_(std::move(model)), scale_(scale) {
    setObjectName(QStringLiteral("SnippetEditSheet"));
    paintOpaqueSurface(*this);
    setWindowTitle(qs(model_->sheetTitle()));
    setMinimumSize(480, 500);
    setMaximumWidth(580);
    resize(kIdealWidth, kIdealHeight);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::sheetBackground.on(this));
    setPalette(palette);
    setAutoFillBackground(true);
    build(dictationShortcut);
    model_->refreshExternalApp();
    refresh();
    // The sheet opens on its first field, ready to type, rather than on a header button.
    title_->setFocus(Qt::OtherFocusReason);
}

SnippetEditSheet::~SnippetEditSheet() = default;

void SnippetEditSheet::build(const std::string& dictationShortcut) {
    const FontSizeScale s = scale_;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(kHorizontalPadding, 16, kHorizontalPadding, 16);
    header->addWidget(makeLabel(qs(model_->sheetTitle()), 24, QFont::DemiBold, Theme::textPrimary, s));
    header->addStretch(1);
    auto* cancel = plainButton(QStringLiteral("Cancel"), Theme::textSecondary, false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(cancel);
    saveButton_ = plainButton(QStringLiteral("Save"), Theme::accentText, true);
    // Return in a field saves the sheet when it can be saved and does nothing otherwise.
    saveButton_->setDefault(true);
    connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
    header->addWidget(saveButton_);
    outer->addLayout(header);
    auto* divider = new RoundedBox(Theme::border, 0);
    divider->setFixedHeight(1);
    outer->addWidget(divider);

    auto* scroll = new QScrollArea;
    scroll->setFocusPolicy(Qt::NoFocus);  // the fields and buttons inside take the focus, not the frame
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    body->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(kHorizontalPadding, kVerticalPadding, kHorizontalPadding, kVerticalPadding);
    column->setSpacing(24);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto section = [&](int spacing = 4) {
        auto* layout = new QVBoxLayout;
        layout->setSpacing(spacing);
        column->addLayout(layout);
        return layout;
    };
    auto label = [&](const QString& text) { return makeLabel(text, 11, QFont::Medium, Theme::textSecondary, s); };
    auto hint = [&](const QString& text) {
        auto* l = makeLabel(text, 11, QFont::Medium, Theme::ThemeColor(Theme::textSecondary, 0.7), s);
        l->setWordWrap(true);
        return l;
    };

    // Title.
    auto* titleSection = section();
    titleSection->addWidget(label(QStringLiteral("Title")));
    title_ = field(QStringLiteral("e.g., Signature"), QStringLiteral("Title"), s);
    title_->setText(qs(model_->title));
    connect(title_, &QLineEdit::textChanged, this, [this](const QString& t) {
        model_->title = t.toStdString();
        refresh();
    });
    titleSection->addWidget(title_);

    // Voice cue.
    auto* cueSection = section();
    cueSection->addWidget(label(QStringLiteral("Voice Cue")));
    cue_ = field(QStringLiteral("e.g., my signature"), QStringLiteral("Voice Cue"), s);
    cue_->setText(qs(model_->cue()));
    connect(cue_, &QLineEdit::textChanged, this, [this](const QString& t) {
        model_->setCue(t.toStdString());
        refresh();
    });
    cueSection->addWidget(cue_);
    cueSection->addWidget(
        hint(qs("Say this while holding " + shortcutDisplayText(dictationShortcut) + " to paste the content.")));
    auto* tester = new QHBoxLayout;
    tester->setSpacing(8);
    auto* test = new SymbolButton({"checkmark.seal", 11, Theme::accent, Theme::ThemeColor(Theme::accent, 0.1), 0, 6});
    test->setLabel(QStringLiteral("Test Cue"), s);
    test->setAccessibleName(QStringLiteral("Test Cue"));
    connect(test, &QAbstractButton::clicked, this, [this] {
        model_->testCue();
        refresh();
    });
    tester->addWidget(test);
    cueResult_ = new QWidget;
    auto* result = new QHBoxLayout(cueResult_);
    result->setContentsMargins(0, 0, 0, 0);
    result->setSpacing(4);
    cueResultIcon_ = new SymbolSquare("checkmark.circle.fill", 11, 11, 0, Theme::successInk, std::nullopt);
    result->addWidget(cueResultIcon_);
    cueResultText_ = makeLabel(QString(), 11, QFont::Medium, Theme::successInk, s);
    cueResultText_->setWordWrap(true);
    result->addWidget(cueResultText_, 1);
    tester->addWidget(cueResult_, 1);
    cueSection->addLayout(tester);

    // Content.
    auto* contentSection = section();
    contentSection->addWidget(label(QStringLiteral("Content")));
    auto* editorBox = new RoundedBox(Theme::surfaceElevated, 6);
    auto* editorLayout = new QVBoxLayout(editorBox);
    editorLayout->setContentsMargins(8, 8, 8, 8);
    content_ = new QPlainTextEdit;
    content_->setAccessibleName(QStringLiteral("Content"));
    // Tab moves on to the next control, so a keyboard user is never held inside the editor.
    content_->setTabChangesFocus(true);
    content_->setFont(Theme::scaledFont(14, s));
    content_->setFrameShape(QFrame::NoFrame);
    // Without a frame only the caret would tell that the editor has the focus: it gets a ring.
    content_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: 2px solid transparent; "
                                           "border-radius: 4px; }"
                                           "QPlainTextEdit:focus { border-color: %1; }")
                                .arg(Theme::accent.color().name()));
    // At least 80 high; a fixed height keeps the preview and the scope in view.
    content_->setFixedHeight(100);
    content_->setPlainText(qs(model_->content));
    connect(content_, &QPlainTextEdit::textChanged, this, [this] {
        model_->content = content_->toPlainText().toStdString();
        refresh();
    });
    editorLayout->addWidget(content_);
    contentSection->addWidget(editorBox);
    contentSection->addWidget(hint(QStringLiteral("Use {{date}}, {{shortDate}}, {{time}}, {{clipboard}} for dynamic values.")));
    limitWarning_ = makeLabel(QString(), 11, QFont::Medium, Theme::warningInk, s);
    limitWarning_->setWordWrap(true);
    limitWarning_->setAccessibleName(QStringLiteral("Size warning"));
    contentSection->addWidget(limitWarning_);

    // Preview.
    auto* previewSection = section();
    auto* previewHeader = new QHBoxLayout;
    previewHeader->addWidget(label(QStringLiteral("Resolved Preview")));
    previewHeader->addStretch(1);
    previewHeader->addWidget(makeLabel(QStringLiteral("Live"), 11, QFont::Medium, Theme::successInk, s));
    previewSection->addLayout(previewHeader);
    auto* previewBox = new RoundedBox(Theme::surfaceElevated, 8);
    auto* previewLayout = new QVBoxLayout(previewBox);
    previewLayout->setContentsMargins(16, 16, 16, 16);
    preview_ = makeLabel(QString(), 14, QFont::Normal, Theme::textPrimary, s);
    preview_->setWordWrap(true);
    preview_->setTextFormat(Qt::PlainText);
    preview_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    preview_->setAccessibleName(QStringLiteral("Resolved Preview"));
    previewLayout->addWidget(preview_);
    previewSection->addWidget(previewBox);
    previewStatus_ = hint(QString());
    previewSection->addWidget(previewStatus_);

    // Category.
    auto* categorySection = section();
    categorySection->addWidget(label(QStringLiteral("Category")));
    auto* categoryRow = new QWidget;
    auto* categoryFlow = new FlowLayout(6, categoryRow);
    categoryFlow->setContentsMargins(0, 0, 0, 0);
    for (const auto& info : kSnippetCategories) {
        auto* button = new ChipButton(qs(std::string(info.rawValue)), "");
        button->setFontSizeScale(FontSizeScale::standard);
        button->setAccessibleName(qs(std::string(info.rawValue)));
        button->setAccessibleDescription(QStringLiteral("Category"));
        connect(button, &QAbstractButton::clicked, this, [this, category = info.category] {
            model_->category = category;
            refresh();
        });
        categoryFlow->addWidget(button);
        categoryButtons_.push_back(button);
    }
    categorySection->addWidget(categoryRow);

    // Scope.
    auto* scopeSection = section(16);
    auto* scopeHeader = new QHBoxLayout;
    scopeHeader->addWidget(label(QStringLiteral("Active In")));
    scopeHeader->addStretch(1);
    scopeHeader->addWidget(makeLabel(QStringLiteral("Where this fires"), 11, QFont::Medium, Theme::accentLight, s));
    scopeSection->addLayout(scopeHeader);
    auto* scopeRow = new QHBoxLayout;
    scopeRow->setSpacing(6);
    allApps_ = new ChipButton(QStringLiteral("All apps"), "");
    specificApps_ = new ChipButton(QStringLiteral("Specific apps"), "");
    for (auto* b : {allApps_, specificApps_}) {
        b->setAccessibleDescription(QStringLiteral("Scope"));
        scopeRow->addWidget(b);
    }
    scopeRow->addStretch(1);
    connect(allApps_, &QAbstractButton::clicked, this, [this] {
        model_->appScopeAll = true;
        refresh();
    });
    connect(specificApps_, &QAbstractButton::clicked, this, [this] {
        model_->appScopeAll = false;
        refresh();
    });
    scopeSection->addLayout(scopeRow);

    specificSection_ = new QWidget;
    auto* specific = new QVBoxLayout(specificSection_);
    specific->setContentsMargins(0, 0, 0, 0);
    specific->setSpacing(16);
    specific->addWidget(hint(QStringLiteral("This saved text only fires when the frontmost app is in the list below.")));
    frontmostButton_ = new SymbolButton({"scope", 11, Theme::accent, Theme::ThemeColor(Theme::accent, 0.1), 0, 6});
    connect(frontmostButton_, &QAbstractButton::clicked, this, [this] {
        model_->addFrontmostApp();
        refresh();
    });
    specific->addWidget(frontmostButton_, 0, Qt::AlignLeft);
    bundleRows_ = new QVBoxLayout;
    bundleRows_->setSpacing(6);
    specific->addLayout(bundleRows_);
    auto* manual = new QHBoxLayout;
    manual->setSpacing(8);
    auto* adding = new AddingField;
    manualBundleID_ = field(QStringLiteral("com.bundle.id"), QStringLiteral("Application identifier"), s, adding);
    connect(manualBundleID_, &QLineEdit::textChanged, this, [this](const QString& t) {
        model_->newAppBundleID = t.toStdString();
        addManual_->setEnabled(model_->canAddManualBundleID());
    });
    manual->addWidget(manualBundleID_, 1);
    addManual_ = plainButton(QStringLiteral("Add"), Theme::accentText, false);
    auto addTyped = [this] {
        if (!model_->canAddManualBundleID()) return;
        model_->addManualBundleID();
        manualBundleID_->setText(qs(model_->newAppBundleID));
        refresh();
    };
    connect(addManual_, &QPushButton::clicked, this, addTyped);
    adding->onReturn = addTyped;
    manual->addWidget(addManual_);
    specific->addLayout(manual);
    scopeSection->addWidget(specificSection_);
    column->addStretch(1);
}

void SnippetEditSheet::refresh() {
    saveButton_->setEnabled(model_->canSave());
    const auto limit = model_->limitProblem();
    limitWarning_->setVisible(limit.has_value());
    limitWarning_->setText(limit ? qs(*limit) : QString());
    const auto& result = model_->cueTestResult();
    cueResult_->setVisible(result.has_value());
    if (result) {
        const Theme::ThemeColor color =
            result->isSuccess ? Theme::ThemeColor(Theme::successInk) : Theme::ThemeColor(Theme::warningInk);
        cueResultIcon_->setSymbol(result->isSuccess ? "checkmark.circle.fill" : "exclamationmark.triangle.fill");
        cueResultIcon_->setColor(color);
        cueResultText_->setText(qs(result->message));
        styleLabel(cueResultText_, 11, QFont::Medium, color, scale_);
    }
    preview_->setText(qs(model_->previewText()));
    for (std::size_t i = 0; i < categoryButtons_.size(); ++i)
        categoryButtons_[i]->setChecked(kSnippetCategories[i].category == model_->category);
    allApps_->setChecked(model_->appScopeAll);
    specificApps_->setChecked(!model_->appScopeAll);
    specificSection_->setVisible(!model_->appScopeAll);
    // The application remembered may have changed while the sheet was open.
    model_->refreshExternalApp();
    frontmostButton_->setLabel(qs(model_->frontmostAppButtonTitle()), scale_);
    frontmostButton_->setAccessibleName(qs(model_->frontmostAppButtonTitle()));
    frontmostButton_->setEnabled(model_->frontmostAppButtonEnabled());
    previewStatus_->setText(qs(model_->previewScopeStatus()));
    addManual_->setEnabled(model_->canAddManualBundleID());
    rebuildBundleRows();
}

void SnippetEditSheet::rebuildBundleRows() {
    clearLayout(bundleRows_);
    for (const auto& id : model_->selectedAppBundleIDs()) {
        auto* row = new RoundedBox(Theme::surfaceElevated, 6);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 4, 8, 4);
        layout->addWidget(makeLabel(qs(id), 14, QFont::Normal, Theme::textPrimary, scale_), 1);
        auto* remove = new SymbolButton({"xmark", 10, Theme::destructive, std::nullopt, 18, 0});
        remove->setAccessibleName(QStringLiteral("Remove ") + qs(id));
        connect(remove, &QAbstractButton::clicked, this, [this, id] {
            model_->removeBundleID(id);
            refresh();
        });
        layout->addWidget(remove);
        bundleRows_->addWidget(row);
    }
}

void SnippetEditSheet::save() {
    if (!model_->canSave()) return;
    const Snippet snippet = model_->buildSnippet();
    if (onSave_) onSave_(snippet);
    accept();
}

}  // namespace vantrel::ui::library
