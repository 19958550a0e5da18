/*
 * Holds one published status and passes real changes on to the observers; the process-wide box
 * sits in a named slot, built on demand or installed.
 */
#include "ai/LocalModelStatus.h"

#include "app/ServiceWiring.h"
namespace vantrel {

std::shared_ptr<LocalModelStatusBox> LocalModelStatusBox::shared() {
    return leakedSlot<LocalModelStatusBox>("LocalModelStatusBox").get([] { return std::make_shared<LocalModelStatusBox>(); });
}

void LocalModelStatusBox::installShared(std::shared_ptr<LocalModelStatusBox> service) {
    leakedSlot<LocalModelStatusBox>("LocalModelStatusBox").install(std::move(service));
}

void LocalModelStatusBox::setStatus(LocalModelStatus status) {
    // Storing and comparing are one atomic step, so setting `loading` twice in a row notifies
    // once.
    if (status_.exchange(status) == status) return;
    observers_.notify(status);
}

LocalModelStatusBox::ObserverToken LocalModelStatusBox::addObserver(Observer observer) {
    return observers_.add(std::move(observer));
}

void LocalModelStatusBox::removeObserver(ObserverToken token) { observers_.remove(token); }

}  // namespace vantrel
