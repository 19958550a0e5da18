#include "ui/settings/PreferencesGeneralView.h"

#include "app/NotificationNames.h"
#include "platform/Platform.h"
#include "platform/SpeechRecognizer.h"
#include "ui/design/ThemeButton.h"
#include "ui/settings/model/LanguageChoices.h"
#include "ui/settings/model/PageVisibility.h"
#include "ui/settings/model/SettingsChoices.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStandardItemModel>
#include <QUrl>

namespace vantrel::ui::settings {
PreferencesGeneralView::PreferencesGeneralView(AppState& appState, QWidget* parent) : SettingsPage(appState, parent) {
    setObjectName(QStringLiteral("PreferencesGeneralView"));

    add(new SettingsGroupHeader(QStringLiteral("Recording")));
    auto* recording = new SettingsCard;
    recording->addRow(new SettingsRow(QStringLiteral("Sound feedback"), QStringLiteral("Play start and stop chimes"),
                                      toggle(&AppSettings::audioFeedbackEnabled)));
    feedbackStyle_ = recording->addHideableRow(new SettingsRow(QStringLiteral("Feedback style"),
                                                               QStringLiteral("Choose a start/stop sound profile"),
                                                               enumPicker(&AppSettings::audioFeedbackStyle, 160)));
    recording->addRow(new SettingsRow(QStringLiteral("Auto-correct hesitations"), QStringLiteral("Remove um, uh, false starts"),
                                      toggle(&AppSettings::autoCorrectHesitations)));
    recording->addRow(languageRow());
    add(recording);

    add(new SettingsGroupHeader(QStringLiteral("Output")));
    auto* output = new SettingsCard;
    output->addRow(new SettingsRow(QStringLiteral("Preview before paste"), QStringLiteral("Review polished text before inserting"),
                                   toggle(&AppSettings::previewBeforePaste)));
    output->addRow(new SettingsRow(QStringLiteral("Paste method"), QStringLiteral("How text is inserted into the target app"),
                                   enumPicker(&AppSettings::pasteMethod, 140)));
    output->addRow(new SettingsRow(QStringLiteral("Default refinement tone"), QStringLiteral("How polished the output should be"),
                                   enumPicker(&AppSettings::refinementTone, 140)));
    output->addRow(new SettingsRow(QStringLiteral("Default conciseness"), QStringLiteral("How much to tighten the text"),
                                   enumPicker(&AppSettings::conciseness, 140)));
    add(output);

    add(new SettingsGroupHeader(QStringLiteral("Appearance")));
    auto* appearance = new SettingsCard;
    appearance->addRow(new SettingsRow(QStringLiteral("Show recording overlay"), QStringLiteral("Visual feedback while recording"),
                                       toggle(&AppSettings::showOverlay)));
    overlayPosition_ = appearance->addHideableRow(new SettingsRow(QStringLiteral("Overlay position"),
                                                                  QStringLiteral("Where the overlay appears on screen"),
                                                                  enumPicker(&AppSettings::overlayPosition, 120)));
    appearance->addRow(new SettingsRow(QStringLiteral("Show tray icon"), QStringLiteral("Quick access from the system tray"),
                                       toggle(&AppSettings::showTrayIcon)));
    add(appearance);

    add(new SettingsGroupHeader(QStringLiteral("About")));
    add(aboutCard());
    refresh();
}

// Only the languages recognition follows here are offered; a stored one it would not follow still
// shows, greyed, saying what it is recognised as.
SettingsRow* PreferencesGeneralView::languageRow() {
    const auto recognizer = platform::Platform::current().speechRecognizer;
    const auto choices = languageChoices(
        settings_.selectedLanguage,
        [recognizer](const std::string& locale) { return recognizer && recognizer->recognizer(locale) != nullptr; },
        recognizer ? recognizer->systemLocaleIdentifier() : std::string());
    std::vector<Choice<std::string>> items;
    std::optional<std::size_t> current;
    for (const auto& choice : choices) {
        if (choice.value == settings_.selectedLanguage) current = items.size();
        items.push_back({choice.label, choice.value});
    }
    auto* picker = choicePicker(items, current, 240,
                                [this](const std::string& code) { store(&AppSettings::selectedLanguage, code); });
    if (auto* model = qobject_cast<QStandardItemModel*>(picker->model()))
        for (std::size_t i = 0; i < choices.size(); ++i)
            if (auto* item = model->item(static_cast<int>(i))) item->setEnabled(choices[i].offered);
    return new SettingsRow(QStringLiteral("Transcription language"),
                           QString::fromStdString(languageRowSubtitle(choices)), picker);
}

void PreferencesGeneralView::refresh() {
    const auto rows = generalRows(settings_);
    feedbackStyle_->setVisible(rows.feedbackStyle);
    overlayPosition_->setVisible(rows.overlayPosition);
}

QWidget* PreferencesGeneralView::aboutCard() {
    auto* card = new SettingsCard;
    auto* header = new QWidget(card);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(0, 4, 0, 4);
    h->setSpacing(16);
    auto* icon = new QLabel(header);
    icon->setFixedSize(56, 56);
    icon->setPixmap(styledSymbolPixmap("waveform", 56, Theme::accent.color(), header));
    h->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(settingsLabel(QStringLiteral("Vantrel"), Theme::font(15, QFont::DemiBold), Theme::textPrimary, header));
    texts->addWidget(settingsLabel(QStringLiteral("Private, on-device dictation"), Theme::font(12), Theme::textSecondary, header));
    const QString version = QCoreApplication::applicationVersion();
    std::optional<std::string> shortVersion;
    if (!version.isEmpty()) shortVersion = version.toStdString();
    QFont mono = Theme::font(11);
    mono.setFamily(QStringLiteral("DejaVu Sans Mono"));
    auto* versionLabel = settingsLabel(QString::fromStdString(versionText(shortVersion, std::nullopt)), mono,
                                       Theme::withOpacity(Theme::textSecondary.on(header), 0.7), header);
    versionLabel->setObjectName(QStringLiteral("versionText"));
    texts->addWidget(versionLabel);
    h->addLayout(texts, 1);
    card->addWidget(header);

    card->addRow(new SettingsRow(QStringLiteral("Developer"), std::nullopt,
                                 settingsLabel(QStringLiteral("Orbisk LLP"), Theme::font(13, QFont::Medium), Theme::textPrimary)));
    auto* website = new QPushButton(QStringLiteral("vantrel.app"));
    website->setFlat(true);
    website->setCursor(Qt::PointingHandCursor);
    website->setFont(Theme::font(13));
    QObject::connect(website, &QPushButton::clicked, this, [] {
        const QUrl url(QString::fromLatin1(kWebsite));
        if (url.isValid()) QDesktopServices::openUrl(url);
    });
    card->addRow(new SettingsRow(QStringLiteral("Website"), std::nullopt, website));
    auto* updates = makeSecondaryButton(QStringLiteral("Check for Updates…"));
    updates->setObjectName(QStringLiteral("checkForUpdates"));
    QObject::connect(updates, &QAbstractButton::clicked, this, [] {
        platform::Platform::notifications().post(std::string(NotificationName::checkForUpdatesRequested));
    });
    card->addRow(new SettingsRow(QStringLiteral("Updates"), std::nullopt, updates));
    card->addWidget(new SettingsDivider(card));
    auto* copyright = settingsLabel(QStringLiteral("© 2026 Orbisk LLP. All rights reserved."), Theme::font(11),
                                    Theme::withOpacity(Theme::textSecondary.on(card), 0.7), card);
    copyright->setAlignment(Qt::AlignCenter);
    copyright->setContentsMargins(0, 4, 0, 0);
    card->addWidget(copyright);
    return card;
}

}  // namespace vantrel::ui::settings
