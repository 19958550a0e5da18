#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace vantrel::platform {
struct Notification;
}

namespace vantrel::ui {

// The sidebar's sections, in sidebar order. The title is also the section's raw value.
enum class MainSection { dictate, history, snippets, styles, settings };

struct MainSectionInfo {
    MainSection section;
    std::string_view title;
    std::string_view symbol;  // the icon's name
};

inline constexpr std::array<MainSectionInfo, 5> kMainSections{{
    {MainSection::dictate, "Dictate", "mic.fill"},
    {MainSection::history, "History", "clock.fill"},
    {MainSection::snippets, "Saved Text", "doc.text"},
    {MainSection::styles, "Rewrite Modes", "sparkles"},
    {MainSection::settings, "Settings", "gearshape.fill"},
}};

const MainSectionInfo& info(MainSection section);

// The pages of the settings home, in order; the object of "navigateToPreferencesSection".
enum class PreferencesSection { general, aiAndModel, shortcuts, smartContext, advanced };

inline constexpr std::array<std::pair<PreferencesSection, std::string_view>, 5> kPreferencesSections{{
    {PreferencesSection::general, "General"},
    {PreferencesSection::aiAndModel, "AI & Model"},
    {PreferencesSection::shortcuts, "Shortcuts"},
    {PreferencesSection::smartContext, "Smart Context"},
    {PreferencesSection::advanced, "Advanced"},
}};

std::string_view title(PreferencesSection section);

// The section a "navigateToPreferencesSection" notification asks for. Code below the views (the
// launch's alerts) cannot name the enum and posts the section's id as text: "shortcuts".
std::optional<PreferencesSection> requestedSection(const platform::Notification& notification);

// Posts "navigateToSettings", then "navigateToPreferencesSection" with `section`: how every part
// of the window asks for one settings page.
void postOpenSettings(PreferencesSection section);

}  // namespace vantrel::ui
