#include "ui/main/model/MainSection.h"

#include "app/NotificationNames.h"
#include "platform/NotificationCenter.h"

#include <any>
#include <string>

namespace vantrel::ui {

const MainSectionInfo& info(MainSection section) {
    for (const auto& i : kMainSections)
        if (i.section == section) return i;
    return kMainSections.front();
}

std::string_view title(PreferencesSection section) {
    for (const auto& [s, t] : kPreferencesSections)
        if (s == section) return t;
    return {};
}

std::optional<PreferencesSection> requestedSection(const platform::Notification& notification) {
    if (const auto* section = std::any_cast<PreferencesSection>(&notification.object)) return *section;
    static constexpr std::array<std::pair<std::string_view, PreferencesSection>, 5> kIds{{
        {"general", PreferencesSection::general},
        {"aiAndModel", PreferencesSection::aiAndModel},
        {"shortcuts", PreferencesSection::shortcuts},
        {"smartContext", PreferencesSection::smartContext},
        {"advanced", PreferencesSection::advanced},
    }};
    if (const auto* id = std::any_cast<std::string>(&notification.object))
        for (const auto& [name, section] : kIds)
            if (name == *id) return section;
    return std::nullopt;
}

void postOpenSettings(PreferencesSection section) {
    auto& center = platform::NotificationCenter::defaultCenter();
    center.post(std::string(NotificationName::navigateToSettings));
    center.post(platform::Notification{std::string(NotificationName::navigateToPreferencesSection), section, {}});
}

}  // namespace vantrel::ui
