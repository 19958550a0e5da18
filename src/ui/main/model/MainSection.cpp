#include "ui/main/model/MainSection.h"

#include "app/NotificationNames.h"
#include "platform/NotificationCenter.h"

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

void postOpenSettings(PreferencesSection section) {
    auto& center = platform::NotificationCenter::defaultCenter();
    center.post(std::string(NotificationName::navigateToSettings));
    center.post(platform::Notification{std::string(NotificationName::navigateToPreferencesSection), section, {}});
}

}  // namespace vantrel::ui
