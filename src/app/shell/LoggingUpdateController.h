#pragma once

#include "app/AlertDescriptor.h"
#include "platform/UpdateController.h"

#include <string>

namespace vantrel {

// Updates come from the distribution's packages, not from a feed this program reads: a check
// request is logged and answered with an alert that says where updates come from, so the menu
// and settings items that ask for one do something visible and true.
class LoggingUpdateController final : public platform::UpdateController {
public:
    static constexpr const char* kFeedAddress = "https://vantrel.app/appcast.xml";
    std::string feedAddress() const override { return kFeedAddress; }
    void checkForUpdates() override;

    // The alert a check shows, naming the running version.
    static AlertDescriptor notice(const std::string& version);
};

}  // namespace vantrel
