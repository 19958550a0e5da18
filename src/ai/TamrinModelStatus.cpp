/*
 * Holds one process-wide model status and tells registered observers when it changes. setStatus
 * swaps in the new value, copies the observer list under the mutex and calls the copies on the
 * caller's thread after releasing it. Setting the status it already has notifies nobody.
 */
#include "ai/TamrinModelStatus.h"

#include <vector>

namespace vantrel {

std::string_view statusName(TamrinModelStatus status) {
    switch (status) {
        case TamrinModelStatus::notDownloaded: return "notDownloaded";
        case TamrinModelStatus::sleeping: return "sleeping";
        case TamrinModelStatus::loading: return "loading";
        case TamrinModelStatus::loaded: return "loaded";
    }
    return "notDownloaded";
}

std::shared_ptr<TamrinStatusBox> TamrinStatusBox::shared() {
    static const auto box = std::make_shared<TamrinStatusBox>();
    return box;
}

void TamrinStatusBox::setStatus(TamrinModelStatus status) {
    if (status_.exchange(status) == status) return;
    std::vector<std::shared_ptr<Observer>> observers;
    {
        // The copied pointers let a callback add or remove observers without waiting on this
        // mutex, and keep its callable alive until the call ends.
        std::lock_guard lock(observersMutex_);
        for (const auto& [token, observer] : observers_) observers.push_back(observer);
    }
    for (const auto& observer : observers) (*observer)(status);
}

TamrinStatusBox::ObserverToken TamrinStatusBox::addObserver(Observer observer) {
    std::lock_guard lock(observersMutex_);
    const ObserverToken token = nextToken_++;
    observers_.emplace(token, std::make_shared<Observer>(std::move(observer)));
    return token;
}

void TamrinStatusBox::removeObserver(ObserverToken token) {
    std::lock_guard lock(observersMutex_);
    observers_.erase(token);
}

}  // namespace vantrel
