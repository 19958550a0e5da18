#include "ai/LocalModelStatus.h"

namespace vantrel {

std::shared_ptr<LocalModelStatusBox> LocalModelStatusBox::shared() {
    static const auto box = std::make_shared<LocalModelStatusBox>();
    return box;
}

void LocalModelStatusBox::setStatus(LocalModelStatus status) {
    if (status_.exchange(status) == status) return;
    observers_.notify(status);
}

LocalModelStatusBox::ObserverToken LocalModelStatusBox::addObserver(Observer observer) {
    return observers_.add(std::move(observer));
}

void LocalModelStatusBox::removeObserver(ObserverToken token) { observers_.remove(token); }

}  // namespace vantrel
