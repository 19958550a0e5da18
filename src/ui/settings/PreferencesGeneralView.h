#pragma once

#include "ui/settings/SettingsPage.h"

namespace vantrel::ui::settings {

// Recording, Output and Appearance settings, and the About card.
class PreferencesGeneralView : public SettingsPage {
public:
    explicit PreferencesGeneralView(AppState& appState, QWidget* parent = nullptr);

    static constexpr const char* kWebsite = "https://vantrel.app";

protected:
    void refresh() override;

private:
    QWidget* aboutCard();
    SettingsRow* languageRow();

    QWidget* feedbackStyle_ = nullptr;    // the row and its divider
    QWidget* overlayPosition_ = nullptr;
};

}  // namespace vantrel::ui::settings
