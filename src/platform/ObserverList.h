#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace vantrel::platform {

// Observers keyed by the token add() returns, safe to use from any thread. notify() calls the
// observers registered when it began, in registration order, on the caller's thread and outside
// the lock: an observer may add or remove observers (itself included) while it runs; one removed
// during a notification still receives that notification, never a later one.
template <typename... Args>
class ObserverList {
public:
    using Observer = std::function<void(Args...)>;
    using Token = std::uint64_t;

    Token add(Observer observer) {
        std::lock_guard lock(mutex_);
        const Token token = nextToken_++;
        observers_.emplace(token, std::make_shared<Observer>(std::move(observer)));
        return token;
    }

    void remove(Token token) {
        std::lock_guard lock(mutex_);
        observers_.erase(token);
    }

    void notify(Args... args) const {
        std::vector<std::shared_ptr<Observer>> targets;
        {
            std::lock_guard lock(mutex_);
            targets.reserve(observers_.size());
            for (const auto& entry : observers_) targets.push_back(entry.second);
        }
        for (const auto& observer : targets) (*observer)(args...);
    }

private:
    mutable std::mutex mutex_;
    std::map<Token, std::shared_ptr<Observer>> observers_;
    Token nextToken_ = 1;
};

}  // namespace vantrel::platform
