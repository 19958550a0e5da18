#include "app/KeptAsideNotice.h"

#include "app/AlertPresenter.h"
#include "app/ServiceWiring.h"

namespace vantrel {
namespace {

SharedServiceSlot<KeptAsideNotice>& keptAsideSlot() { return leakedSlot<KeptAsideNotice>("KeptAsideNotice"); }

}  // namespace

KeptAsideNotice& KeptAsideNotice::shared() {
    return *keptAsideSlot().get([] {
        return std::make_shared<KeptAsideNotice>(
            [](AlertDescriptor alert) { AlertPresenter::shared().present(std::move(alert)); });
    });
}

void KeptAsideNotice::installShared(std::shared_ptr<KeptAsideNotice> notice) { keptAsideSlot().install(std::move(notice)); }

KeptAsideNotice::KeptAsideNotice(std::function<void(AlertDescriptor)> present) : present_(std::move(present)) {}

void KeptAsideNotice::report(Kind kind, const std::string& detail) {
    if (!told_.first(kind)) return;
    if (present_) present_(alertFor(kind, detail));
}

AlertDescriptor KeptAsideNotice::alertFor(Kind kind, const std::string& detail) {
    AlertDescriptor alert;
    switch (kind) {
    case Kind::settingsValues: alert.title = "Some settings were reset"; break;
    case Kind::settingsDocument: alert.title = "Settings could not be read"; break;
    case Kind::settingsMissing: alert.title = "Settings were not found"; break;
    case Kind::settingsRestored: alert.title = "Settings file was damaged"; break;
    case Kind::history: alert.title = "History was damaged"; break;
    case Kind::historyPending: alert.title = "Dictations waiting for history could not be read"; break;
    case Kind::beyondLimits: alert.title = "Some entries were not kept"; break;
    }
    alert.message = detail;
    alert.primaryButton = "OK";
    return alert;
}

}  // namespace vantrel
