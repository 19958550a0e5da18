#include "ui/settings/PreferencesAIAndModelView.h"

#include "app/NotificationNames.h"
#include "platform/Platform.h"
#include "rewrite/actions/RewriteAction.h"
#include "ui/design/QtText.h"
#include "ui/design/ThemeButton.h"
#include "ui/settings/model/LocalModelCard.h"
#include "ui/settings/model/PageVisibility.h"
#include "ui/settings/model/SettingsChoices.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QStandardItemModel>

namespace vantrel::ui::settings {
namespace {

QWidget* statusControl(const char* symbol, const QColor& color, const QString& text) {
    auto* box = new QWidget;
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    auto* icon = new QLabel(box);
    icon->setPixmap(styledSymbolPixmap(symbol, 14, color, box));
    h->addWidget(icon);
    auto* label = settingsLabel(text, Theme::font(13, QFont::Medium), Theme::textPrimary, box);
    label->setObjectName(QStringLiteral("modelStatus"));
    h->addWidget(label);
    return box;
}

// The rewrite actions as picker choices, in the order views list them.
using ActionChoice = Choice<std::string_view>;
std::array<ActionChoice, kRewriteActions.size()> actionChoices() {
    std::array<ActionChoice, kRewriteActions.size()> out{};
    for (std::size_t i = 0; i < kRewriteActions.size(); ++i) out[i] = {kRewriteActions[i].displayName, kRewriteActions[i].id};
    return out;
}

}  // namespace

PreferencesAIAndModelView::PreferencesAIAndModelView(AppState& appState, std::shared_ptr<LocalModelDownloads> downloads,
                                                     QWidget* parent)
    : SettingsPage(appState, parent), downloads_(std::move(downloads)) {
    setObjectName(QStringLiteral("PreferencesAIAndModelView"));
    buildPostProcessing();
    buildLocalModel();
    buildPolishOptions();
    settingsObserver_ = platform::ObserverRegistration(
        platform::Platform::notifications(),
        platform::Platform::notifications().addObserver(std::string(NotificationName::appSettingsChanged),
                                                        [this](const platform::Notification&) { reloadSettings(); }));
    if (downloads_) downloadsToken_ = downloads_->observe([this] { rebuildModelCard(); });
    refresh();
}

PreferencesAIAndModelView::~PreferencesAIAndModelView() {
    if (downloads_) downloads_->unobserve(downloadsToken_);
}

void PreferencesAIAndModelView::reloadSettings() {
    settings_ = appState_.settings();
    refresh();
}

void PreferencesAIAndModelView::refresh() {
    const auto rows = providerRows(settings_);
    providerRow_->setVisible(rows.providerRow);
    providerPicker_->setEnabled(rows.providerEnabled);
    providerPicker_->setCurrentIndex(
        static_cast<int>(choiceIndex(kProviderChoices, settings_.postProcessProviderId).value_or(std::size_t(-1))));
    safeModeNotice_->setVisible(rows.safeModeNotice);
    rebuildModelCard();
}

QWidget* PreferencesAIAndModelView::notice(const char* symbol, const QString& title, QWidget*& body) {
    auto* card = new SettingsCard;
    auto* row = new QWidget(card);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 4, 0, 4);
    h->setSpacing(16);
    auto* icon = new QLabel(row);
    icon->setPixmap(styledSymbolPixmap(symbol, 18, Theme::warningInk.on(row), row));
    h->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(settingsLabel(title, Theme::scaledFont(14, settings_.fontSizeScale, QFont::DemiBold), Theme::textPrimary, row));
    auto* text = settingsLabel(QString(), Theme::scaledFont(11, settings_.fontSizeScale, QFont::Medium), Theme::textSecondary, row);
    text->setWordWrap(true);
    texts->addWidget(text);
    h->addLayout(texts, 1);
    card->addWidget(row);
    body = text;
    return card;
}

void PreferencesAIAndModelView::buildPostProcessing() {
    add(new SettingsGroupHeader(QStringLiteral("Post Processing")));
    auto* card = new SettingsCard;
    card->addRow(new SettingsRow(QStringLiteral("Enable post-processing"),
                                 QStringLiteral("Polish transcripts with AI or rule-based cleanup"),
                                 toggle(&AppSettings::postProcessEnabled)));
    providerPicker_ = choicePicker(kProviderChoices, std::nullopt, 220, [this](std::string_view id) {
        store(&AppSettings::postProcessProviderId, std::string(id));
    });
    providerRow_ = card->addHideableRow(
        new SettingsRow(QStringLiteral("Provider"),
                        QStringLiteral("The system language model is used when available. Vantrel AI is the private "
                                       "on-device option and requires a one-time model download. Built-in polishing "
                                       "cleans up with rules and needs nothing more."),
                        providerPicker_));
    if (!appState_.dependencies().systemLanguageModel->isAvailable()) {
        // Item 0 is the system model: a choice that could never run here is shown, not offered.
        const auto& label = kSystemModelUnavailableLabel;
        providerPicker_->setItemText(0, QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())));
        if (auto* items = qobject_cast<QStandardItemModel*>(providerPicker_->model()))
            if (auto* item = items->item(0)) item->setEnabled(false);
    }
    add(card);

    QWidget* body = nullptr;
    safeModeNotice_ = notice("lock.shield", QStringLiteral("Safe Mode is on"), body);
    static_cast<QLabel*>(body)->setText(
        QStringLiteral("Vantrel AI is disabled. Polishing uses the system language model (or built-in polishing if "
                       "unavailable). Turn Safe Mode off in Settings → Advanced → Data Handling."));
    add(safeModeNotice_);
}

void PreferencesAIAndModelView::buildLocalModel() {
    add(new SettingsGroupHeader(QStringLiteral("Vantrel AI")));
    errorNotice_ = notice("exclamationmark.triangle.fill", QStringLiteral("Download failed"), errorBody_);
    errorNotice_->setObjectName(QStringLiteral("downloadError"));
    add(errorNotice_);
    modelCardSlot_ = new QWidget;
    auto* slot = new QVBoxLayout(modelCardSlot_);
    slot->setContentsMargins(0, 0, 0, 0);
    add(modelCardSlot_);
}

void PreferencesAIAndModelView::rebuildModelCard() {
    const LocalModelFacts facts = downloads_ ? downloads_->facts() : LocalModelFacts{};
    const LocalModelCard model = localModelCard(settings_.localModelTier, facts);
    const auto error = downloads_ ? downloads_->state().error : std::nullopt;
    errorNotice_->setVisible(error.has_value());
    if (error) static_cast<QLabel*>(errorBody_)->setText(QString::fromStdString(*error));

    // Progress ticks only move the bar.
    if (modelCard_ && model.state == LocalModelCard::State::downloading) {
        if (auto* bar = modelCard_->findChild<QProgressBar*>()) {
            bar->setValue(static_cast<int>(facts.progress * 1000));
            return;
        }
    }
    // The card may hold the picker whose signal is running: it goes once that returns.
    if (modelCard_) {
        modelCard_->hide();
        modelCardSlot_->layout()->removeWidget(modelCard_);
        modelCard_->deleteLater();
    }
    auto* card = new SettingsCard(QString::fromStdString(model.title), QString::fromStdString(model.subtitle));
    card->setObjectName(QStringLiteral("localModelCard"));
    auto* tier = choicePicker(kTierChoices, model.tierIndex, 180, [this](std::string_view raw) {
        store(&AppSettings::localModelTier, std::string(raw));
    });
    tier->setEnabled(model.tierPickerEnabled);
    card->addRow(new SettingsRow(QStringLiteral("Model size"), QStringLiteral("8 GB RAM minimum"), tier));
    if (model.state == LocalModelCard::State::downloading) {
        auto* bar = new QProgressBar;
        bar->setRange(0, 1000);
        bar->setValue(static_cast<int>(facts.progress * 1000));
        bar->setTextVisible(false);
        bar->setFixedWidth(140);
        card->addRow(new SettingsRow(QStringLiteral("Downloading…"), std::nullopt, bar));
    } else if (model.state == LocalModelCard::State::ready) {
        card->addRow(new SettingsRow(
            QStringLiteral("Status"), std::nullopt,
            statusControl("checkmark.circle.fill", Theme::successInk.on(nullptr), QStringLiteral("Ready"))));
    } else {
        card->addRow(new SettingsRow(
            QStringLiteral("Status"), std::nullopt,
            statusControl("arrow.down.circle", Theme::warningInk.on(nullptr), QStringLiteral("Not downloaded"))));
        // The page's one call to action: the kit's primary button.
        auto* button = makePrimaryButton(QString::fromStdString(model.downloadTitle));
        button->setObjectName(QStringLiteral("downloadButton"));
        button->setEnabled(model.downloadEnabled && downloads_ != nullptr);
        button->setAccessibleName(QString::fromStdString(model.downloadTitle));
        button->setAccessibleDescription(
            QStringLiteral("Downloads the selected local Vantrel AI model for private on-device polishing."));
        const LocalModelTier selected = model.selected;
        QObject::connect(button, &QAbstractButton::clicked, this, [this, selected] {
            if (downloads_) downloads_->start(selected);
        });
        card->addRow(new SettingsRow(QStringLiteral("Download"), std::nullopt, button));
    }
    auto* warm = choicePicker(kWarmWindowChoices, choiceIndex(kWarmWindowChoices, settings_.localModelIdleUnloadMinutes), 140,
                              [this](std::int64_t minutes) { store(&AppSettings::localModelIdleUnloadMinutes, minutes); });
    warm->setToolTip(QStringLiteral("Vantrel AI holds the model in memory for this long after your last dictation, then "
                                    "unloads it to free GPU memory. Choose Never to keep the model loaded permanently."));
    card->addRow(new SettingsRow(QStringLiteral("Warm window"),
                                 QStringLiteral("How long the AI model stays loaded in memory after the last dictation. "
                                                "Shorter frees ~2.2 GB of RAM faster; longer keeps dictation instant."),
                                 warm));
    modelCardSlot_->layout()->addWidget(card);
    modelCard_ = card;
}

void PreferencesAIAndModelView::buildPolishOptions() {
    add(new SettingsGroupHeader(QStringLiteral("Polish Behavior")));
    auto* behaviour = new SettingsCard;
    behaviour->addRow(new SettingsRow(QStringLiteral("Polish level"), QStringLiteral("How much processing to apply"),
                                      enumPicker(&AppSettings::polishLevel, 160)));
    behaviour->addRow(new SettingsRow(QStringLiteral("Jargon handling"), QStringLiteral("How to treat technical terms"),
                                      enumPicker(&AppSettings::jargonHandling, 140)));
    static const auto actions = actionChoices();
    behaviour->addRow(new SettingsRow(
        QStringLiteral("Default rewrite action"), QStringLiteral("Command used when polishing dictation"),
        choicePicker(actions, choiceIndex(actions, settings_.defaultPolishRewriteActionId), 180,
                     [this](std::string_view id) { store(&AppSettings::defaultPolishRewriteActionId, std::string(id)); })));
    add(behaviour);

    add(new SettingsGroupHeader(QStringLiteral("Protection")));
    auto* protection = new SettingsCard;
    auto wordField = [this](std::vector<std::string> AppSettings::*field, const QString& placeholder) {
        auto* edit = new QLineEdit(qs(wordListText(settings_.*field)));
        edit->setPlaceholderText(placeholder);
        edit->setFixedWidth(220);
        // Stored when editing ends: re-parsing every keystroke would eat the comma being typed.
        QObject::connect(edit, &QLineEdit::editingFinished, this, [this, edit, field] {
            auto words = parseWordList(edit->text().toStdString());
            if (words == settings_.*field) return;
            store(field, std::move(words));
            edit->setText(qs(wordListText(settings_.*field)));
        });
        return edit;
    };
    protection->addRow(new SettingsRow(QStringLiteral("Protected words"), QStringLiteral("Comma-separated words to preserve verbatim"),
                                       wordField(&AppSettings::protectedWords, QStringLiteral("e.g. AcmeCorp, Jira"))));
    protection->addRow(new SettingsRow(QStringLiteral("Custom keywords"),
                                       QStringLiteral("Comma-separated terms to listen for and keep as written"),
                                       wordField(&AppSettings::customKeywords, QStringLiteral("e.g. PRD, OKR"))));
    add(protection);

    add(new SettingsGroupHeader(QStringLiteral("Per-Stage Toggles")));
    auto* stages = new SettingsCard(std::nullopt,
                                    QStringLiteral("Fine-tune the rule-based polisher. These do not affect AI providers."));
    constexpr std::pair<const char*, bool AppSettings::*> kStages[] = {
        {"Active voice rewrite", &AppSettings::polishEnableActiveVoiceRewrite},
        {"Email composition", &AppSettings::polishEnableEmailComposition},
        {"Hedging removal", &AppSettings::polishEnableHedgingRemoval},
        {"Run-on splitting", &AppSettings::polishEnableRunOnSplitting},
        {"Tone vocabulary swap", &AppSettings::polishEnableToneVocabularySwap},
        {"Jargon simplification", &AppSettings::polishEnableJargonSimplify},
        {"Shorten long sentences", &AppSettings::polishEnableShortenLongSentences},
    };
    for (const auto& [label, field] : kStages) stages->addRow(new SettingsRow(QString::fromUtf8(label), std::nullopt, toggle(field)));
    add(stages);
}

}  // namespace vantrel::ui::settings
