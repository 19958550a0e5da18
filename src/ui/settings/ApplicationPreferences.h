#pragma once

#include "ui/settings/PreferencesHomeView.h"

#include <memory>

namespace vantrel::ui::settings {

// The preferences over the process's own services: the shared application state, the local model
// service (one download tracker for the whole run) and the history archive (its statistics; a new
// retention is only stored, the next launch applies it). Build one in the composition root; its homes and its
// window may be made any number of times after the services are installed.
class ApplicationPreferences {
public:
    ApplicationPreferences();
    ~ApplicationPreferences();

    QWidget* makeHome(AppState& state, PreferencesSection start = PreferencesSection::general);
    // The "Settings…" window.
    void showWindow(std::optional<PreferencesSection> section = std::nullopt);

private:
    PreferencesServices services(AppState& state);

    std::shared_ptr<LocalModelDownloads> downloads_;
    std::unique_ptr<PreferencesWindow> window_;
};

}  // namespace vantrel::ui::settings
