#include "platform/NotificationCenter.h"

#include <algorithm>

namespace vantrel::platform {

NotificationCenter::Token NotificationCenter::addObserver(const std::string& name, Observer observer) {
    std::lock_guard lock(mutex_);
    const Token token = nextToken_++;
    entries_.push_back({token, name, std::make_shared<Observer>(std::move(observer))});
    return token;
}

void NotificationCenter::removeObserver(Token token) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [token](const Entry& e) { return e.token == token; });
}

void NotificationCenter::post(const Notification& notification) {
    // Snapshot under the lock, call outside it: observers may post or (un)register.
    std::vector<std::pair<Token, std::shared_ptr<Observer>>> targets;
    {
        std::lock_guard lock(mutex_);
        for (const auto& e : entries_)
            if (e.name == notification.name) targets.emplace_back(e.token, e.observer);
    }
    for (const auto& [token, observer] : targets) {
        bool stillRegistered;
        {
            std::lock_guard lock(mutex_);
            stillRegistered = std::any_of(entries_.begin(), entries_.end(),
                                          [t = token](const Entry& e) { return e.token == t; });
        }
        if (stillRegistered) (*observer)(notification);
    }
}

NotificationCenter& NotificationCenter::defaultCenter() {
    static auto* const center = new NotificationCenter;  // never destroyed: workers post to it up to the end
    return *center;
}

}  // namespace vantrel::platform
