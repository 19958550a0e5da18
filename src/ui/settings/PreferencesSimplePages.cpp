#include "ui/settings/PreferencesSimplePages.h"

#include "app/ShortcutDisplay.h"
#include "dictation/ShortcutChange.h"
#include "dictation/ShortcutService.h"
#include "platform/Platform.h"
#include "ui/design/OpaqueSurface.h"
#include "ui/design/ShortcutRecorder.h"
#include "ui/design/ThemeButton.h"
#include "ui/settings/LearnedCorrectionsCard.h"
#include "ui/settings/model/PageVisibility.h"
#include "ui/settings/model/SettingsChoices.h"
#include "ui/settings/model/SettingsReset.h"

#include <QMessageBox>
#include <QPushButton>

namespace vantrel::ui::settings {
namespace {

struct ShortcutRowText {
    std::string_view action;
    const char* label;
    const char* subtitle;
};
constexpr ShortcutRowText kShortcutRows[] = {
    {ShortcutService::kDictate, "Dictate", "Hold to record, release to insert"},
    {ShortcutService::kCancel, "Cancel dictation", "Dismiss without inserting"},
    {ShortcutService::kRewrite, "Rewrite palette", "Open the rewrite actions for selected text"},
};

QString shown(std::string_view shortcut) { return QString::fromStdString(shortcutDisplayText(shortcut)); }

}  // namespace

PreferencesShortcutsView::PreferencesShortcutsView(AppState& appState, std::shared_ptr<ShortcutService> shortcuts,
                                                   QWidget* parent)
    : SettingsScrollContent(parent), state_(appState), shortcuts_(shortcuts ? std::move(shortcuts) : ShortcutService::shared()) {
    setObjectName(QStringLiteral("PreferencesShortcutsView"));
    add(new SettingsGroupHeader(QStringLiteral("Keyboard Shortcuts")));
    auto* card = new SettingsCard;
    card->setAccessibleName(QStringLiteral("Keyboard shortcuts"));
    rows_.reserve(std::size(kShortcutRows));
    for (const auto& text : kShortcutRows) {
        auto* recorder = new ShortcutRecorder(QString());
        recorder->setAccessibleDescription(QString::fromUtf8(text.label) +
                                           QStringLiteral(" shortcut. Press to record a new combination."));
        recorder->setObjectName(QString::fromUtf8(text.action.data(), static_cast<int>(text.action.size())) +
                                QStringLiteral("ShortcutRecorder"));
        card->addRow(new SettingsRow(QString::fromUtf8(text.label), QString::fromUtf8(text.subtitle), recorder));
        auto* reason = settingsLabel(QString(), Theme::font(11), Theme::error);
        reason->setWordWrap(true);
        // Room between the line and the divider drawn under it by the next row.
        reason->setContentsMargins(0, 0, 0, 6);
        reason->setVisible(false);
        card->addWidget(reason);
        rows_.push_back({text.action, recorder, reason});
        const auto action = text.action;
        recorder->onRecorded = [this, action](const std::string& candidate) { record(action, candidate); };
        recorder->onRefused = [this, action](const std::string& reason) { refuse(action, reason); };
        // Escape alone is a cancel shortcut (its default) and nothing else's: only there does it
        // record rather than end the recording, and the row says how to leave instead.
        if (action == ShortcutService::kCancel) {
            recorder->setEscapeRecords(true);
            recorder->onStarted = [this, action] { showRecordingHint(action); };
            recorder->onCancelled = [this, action] {
                for (auto& row : rows_)
                    if (row.action == action) showHeldNote(row);
            };
        }
    }
    add(card);
    // A shortcut shown as held may have been let go since the last ask.
    shortcuts_->retryHeld();
    showStored();
    // Onboarding, an import the application noticed, a reset, or the desktop letting go of a held
    // combination all change what this page must show after it was built.
    stateToken_ = state_.addObserver([this](AppState::Property property) {
        if (property == AppState::Property::settings || property == AppState::Property::heldShortcuts) showStored();
    });
}

PreferencesShortcutsView::~PreferencesShortcutsView() { state_.removeObserver(stateToken_); }

void PreferencesShortcutsView::showStored() {
    const ShortcutSet stored = storedShortcuts(state_);
    for (auto& row : rows_) {
        row.recorder->setShown(shown(stored.forAction(row.action)));
        showHeldNote(row);
    }
}

void PreferencesShortcutsView::showHeldNote(Row& row) {
    const auto held = shortcuts_->heldElsewhere(row.action);
    showReason(row, held ? heldShortcutNote(*held) + " Click it to record another." : std::string());
}

void PreferencesShortcutsView::record(std::string_view action, const std::string& candidate) {
    for (auto& row : rows_) {
        if (row.action != action) continue;
        const auto refusal = changeStoredShortcut(state_, *shortcuts_, action, candidate);
        if (refusal == ShortcutRefusal::none) row.recorder->setShown(shown(candidate));
        showReason(row, refusalText(refusal, shortcutDisplayText(candidate)));
    }
}

void PreferencesShortcutsView::refuse(std::string_view action, const std::string& reason) {
    for (auto& row : rows_)
        if (row.action == action) showReason(row, reason);
}

void PreferencesShortcutsView::showRecordingHint(std::string_view action) {
    for (auto& row : rows_)
        if (row.action == action)
            showReason(row,
                       "Press the new combination; Escape on its own is one too. Click elsewhere to keep " +
                           row.recorder->shown().toStdString() + ".",
                       false);
}

void PreferencesShortcutsView::showReason(Row& row, const std::string& text, bool problem) {
    row.reason->setText(QString::fromStdString(text));
    row.reason->setAccessibleName(row.reason->text());
    QPalette palette = row.reason->palette();
    palette.setColor(QPalette::WindowText, problem ? Theme::ThemeColor(Theme::error).on(row.reason)
                                                   : Theme::ThemeColor(Theme::textSecondary).on(row.reason));
    row.reason->setPalette(palette);
    row.reason->setVisible(!text.empty());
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
        // No screen of this version sets per-app overrides, so the text points to none: it says what
        // Smart Context does without them.
        auto* empty = settingsLabel(QStringLiteral("No per-app overrides configured yet. While Smart Context is on, "
                                                   "Vantrel picks a tone for many common apps by itself: casual for "
                                                   "chat, email for mail, professional for code editors."),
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
    auto* button = new ThemeButton(ThemeButton::Kind::secondary, QStringLiteral("Reset…"));
    button->setObjectName(QStringLiteral("resetButton"));
    // The learned corrections' card has a "Reset…" button too: a screen reader must tell them apart.
    button->setAccessibleName(QStringLiteral("Reset all settings"));
    QObject::connect(button, &QAbstractButton::clicked, this, [this] { confirmReset(); });
    reset->addRow(new SettingsRow(QStringLiteral("Reset all settings"),
                                  QStringLiteral("Restore defaults. Does not delete history or snippets."), button));
    add(reset);
}

void PreferencesAdvancedView::confirmReset() {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Reset all settings?"),
                    QStringLiteral("All preferences will be restored to their defaults. Your history and snippets are not affected."),
                    QMessageBox::NoButton, this);
    paintOpaqueSurface(box);
    auto* resetButton = box.addButton(QStringLiteral("Reset"), QMessageBox::DestructiveRole);
    // Return keeps everything: only a deliberate press of Reset resets.
    auto* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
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
