#include "ui/settings/PreferencesSimplePages.h"

#include "platform/Platform.h"
#include "ui/settings/LearnedCorrectionsCard.h"
#include "ui/settings/model/PageVisibility.h"
#include "ui/settings/model/SettingsChoices.h"
#include "ui/settings/model/SettingsReset.h"

#include <QMessageBox>
#include <QPushButton>

namespace vantrel::ui::settings {
namespace {

struct ShortcutText {
    const char* label;
    const char* subtitle;
    const char* keys;
};
// The defaults the shortcut service registers, as the keys read on a PC keyboard.
constexpr ShortcutText kShortcutTexts[] = {
    {"Dictate", "Hold to record, release to insert", "Alt + Space"},
    {"Cancel dictation", "Dismiss without inserting", "Esc"},
    {"Rewrite palette", "Open the rewrite actions for selected text", "Alt + Shift + Space"},
};

QFont monospaced(double points) {
    QFont font = Theme::font(points);
    font.setFamily(QStringLiteral("DejaVu Sans Mono"));
    return font;
}

}  // namespace

PreferencesShortcutsView::PreferencesShortcutsView(QWidget* parent) : SettingsScrollContent(parent) {
    setObjectName(QStringLiteral("PreferencesShortcutsView"));
    add(new SettingsGroupHeader(QStringLiteral("Keyboard Shortcuts")));
    auto* card = new SettingsCard;
    card->setAccessibleName(QStringLiteral("Keyboard shortcuts"));
    for (const auto& s : kShortcutTexts)
        card->addRow(new SettingsRow(QString::fromUtf8(s.label), QString::fromUtf8(s.subtitle),
                                     settingsLabel(QString::fromUtf8(s.keys), monospaced(12), Theme::textPrimary)));
    add(card);
}

PreferencesSmartContextView::PreferencesSmartContextView(AppState& appState, QWidget* parent)
    : SettingsPage(appState, parent) {
    setObjectName(QStringLiteral("PreferencesSmartContextView"));
    add(new SettingsGroupHeader(QStringLiteral("Smart Context")));
    auto* toggleCard = new SettingsCard;
    toggleCard->addRow(new SettingsRow(QStringLiteral("Enable smart context"), QStringLiteral("Adapt tone to the focused app"),
                                       toggle(&AppSettings::smartContextEnabled)));
    add(toggleCard);

    add(new SettingsGroupHeader(QStringLiteral("Per-App Preferences")));
    auto* card = new SettingsCard(QStringLiteral("App-aware defaults"),
                                  QStringLiteral("Set provider, tone, and preview preferences per app. Vantrel detects "
                                                 "the frontmost app and applies your settings."));
    const PerAppCounts counts = perAppCounts(settings_);
    if (counts.configuredApps == 0) {
        auto* empty = settingsLabel(QStringLiteral("No per-app overrides configured yet. Set per-app tone, provider, or "
                                                   "preview preferences from the History or Rewrite Modes screens."),
                                    Theme::font(12), Theme::textSecondary);
        empty->setWordWrap(true);
        empty->setContentsMargins(0, 8, 0, 8);
        card->addWidget(empty);
    } else {
        const std::pair<const char*, std::size_t> rows[] = {
            {"Configured apps", counts.configuredApps},
            {"Tone overrides", counts.toneOverrides},
            {"Provider overrides", counts.providerOverrides},
            {"Rewrite mode overrides", counts.rewriteModeOverrides},
        };
        const char* subtitles[] = {"Apps with custom preferences", "Per-app refinement tone", "Per-app polish provider",
                                   "Per-app default rewrite action"};
        for (std::size_t i = 0; i < 4; ++i)
            card->addRow(new SettingsRow(QString::fromUtf8(rows[i].first), QString::fromUtf8(subtitles[i]),
                                         settingsLabel(QString::number(rows[i].second), Theme::font(13, QFont::Medium),
                                                       Theme::textPrimary)));
    }
    add(card);
}

PreferencesAdvancedView::PreferencesAdvancedView(AppState& appState, Hooks hooks, QWidget* parent)
    : SettingsPage(appState, parent), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("PreferencesAdvancedView"));
    add(new SettingsGroupHeader(QStringLiteral("Privacy")));
    auto* privacy = new SettingsCard;
    privacy->addRow(new SettingsRow(
        QStringLiteral("History retention"), QStringLiteral("Auto-delete after this many days"),
        choicePicker(kRetentionChoices, choiceIndex(kRetentionChoices, shownRetentionDays(settings_.historyRetentionDays)), 140,
                     // Stored only: the launch applies it. Deleting at once would let one slip of
                     // the picker remove years of history with no way back.
                     [this](std::int64_t days) { store(&AppSettings::historyRetentionDays, std::optional<std::int64_t>(days)); })));
    add(privacy);

    add(new SettingsGroupHeader(QStringLiteral("Data Handling")));
    auto* data = new SettingsCard;
    data->addWidget(new SettingsRow(QStringLiteral("Safe Mode"),
                                    QStringLiteral("Force the system language model or rule-based only. No local Vantrel AI model."),
                                    toggle(&AppSettings::safeModeEnabled)));
    data->addWidget(new SettingsRow(QStringLiteral("Clipboard handling"), QStringLiteral("How to manage the clipboard after paste"),
                                    enumPicker(&AppSettings::clipboardHandling, 180)));
    add(data);

    if (hooks_.corrections) {
        add(new SettingsGroupHeader(QStringLiteral("Learned Corrections")));
        add(new LearnedCorrectionsCard(hooks_.corrections));
    }
    if (hooks_.statistics) {
        add(new SettingsGroupHeader(QStringLiteral("Statistics")));
        add(hooks_.statistics());
    }

    add(new SettingsGroupHeader(QStringLiteral("Reset")));
    auto* reset = new SettingsCard;
    auto* button = new QPushButton(QStringLiteral("Reset…"));
    button->setObjectName(QStringLiteral("resetButton"));
    // The learned corrections' card has a "Reset…" button too: a screen reader must tell them apart.
    button->setAccessibleName(QStringLiteral("Reset all settings"));
    QObject::connect(button, &QPushButton::clicked, this, [this] { confirmReset(); });
    reset->addRow(new SettingsRow(QStringLiteral("Reset all settings"),
                                  QStringLiteral("Restore defaults. Does not delete history or snippets."), button));
    add(reset);
}

void PreferencesAdvancedView::confirmReset() {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Reset all settings?"),
                    QStringLiteral("All preferences will be restored to their defaults. Your history and snippets are not affected."),
                    QMessageBox::NoButton, this);
    auto* resetButton = box.addButton(QStringLiteral("Reset"), QMessageBox::DestructiveRole);
    box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setObjectName(QStringLiteral("resetConfirmation"));
    box.exec();
    if (box.clickedButton() == resetButton) resetAllSettings();
}

void PreferencesAdvancedView::resetAllSettings() {
    auto& defaults = hooks_.defaults ? *hooks_.defaults : platform::Platform::defaults();
    const AppSettings before = appState_.settings();
    settings::resetAllSettings(appState_, defaults);
    if (hooks_.afterReset) hooks_.afterReset(before);
}

}  // namespace vantrel::ui::settings
