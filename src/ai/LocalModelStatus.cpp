#include "ai/LocalModelStatus.h"

#include <vector>

namespace vantrel {

std::string_view statusName(LocalModelStatus status) {
    switch (status) {
        case LocalModelStatus::notDownloaded: return "notDownloaded";
        case LocalModelStatus::sleeping: return "sleeping";
        case LocalModelStatus::loading: return "loading";
        case LocalModelStatus::loaded: return "loaded";
    }
    return "notDownloaded";
}

std::shared_ptr<LocalModelStatusBox> LocalModelStatusBox::shared() {
    static const auto box = std::make_shared<LocalModelStatusBox>();
    return box;
}

void LocalModelStatusBox::setStatus(LocalModelStatus status) {
    if (status_.exchange(status) == status) return;
    std::vector<std::shared_ptr<Observer>> observers;
    {
        std::lock_guard lock(observersMutex_);
        for (const auto& [token, observer] : observers_) observers.push_back(observer);
    }
    for (const auto& observer : observers) (*observer)(status);
}

LocalModelStatusBox::ObserverToken LocalModelStatusBox::addObserver(Observer observer) {
    std::lock_guard lock(observersMutex_);
    const ObserverToken token = nextToken_++;
    observers_.emplace(token, std::make_shared<Observer>(std::move(observer)));
    return token;
}

void LocalModelStatusBox::removeObserver(ObserverToken token) {
    std::lock_guard lock(observersMutex_);
    observers_.erase(token);
}

}  // namespace vantrel
