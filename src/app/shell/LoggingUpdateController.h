#pragma once

#include "app/AlertDescriptor.h"
#include "platform/UpdateController.h"

#include <filesystem>
#include <string>

namespace vantrel {

// Updates do not come from a feed this program reads: a check request is logged and answered with
// an alert that says how this copy is updated (its package manager, the way it was installed, or
// rebuilding the folder it runs from), so the menu and settings items that ask for one do
// something visible and true.
class LoggingUpdateController final : public platform::UpdateController {
public:
    static constexpr const char* kFeedAddress = "https://vantrel.app/appcast.xml";
    std::string feedAddress() const override { return kFeedAddress; }
    void checkForUpdates() override;

    // How this copy came to the computer, read from where its executable lies: that decides
    // how it is updated.
    enum class Origin { packageManager, installedByHand, buildFolder };
    static Origin originOf(const std::filesystem::path& executable);

    // The alert a check shows, naming the running version and how this copy is updated.
    static AlertDescriptor notice(const std::string& version, Origin origin, const std::filesystem::path& executable);
};

}  // namespace vantrel
