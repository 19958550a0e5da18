#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace vantrel::platform {

// Observers keyed by the token add() returns, safe to use from any thread. notify() calls the
// observers registered when it began, in registration order, on the caller's thread and outside
// the lock. An observer may add or remove observers (itself included) while it runs: one added
// during a notification first hears the next one; one removed is never called again, not even by
// the notification under way (views register callbacks that capture a raw `this` and remove them
// as they go away, so a late call would reach a destroyed object).
template <typename... Args>
class ObserverList {
public:
    using Observer = std::function<void(Args...)>;
    using Token = std::uint64_t;

    Token add(Observer observer) {
        std::lock_guard lock(mutex_);
        const Token token = nextToken_++;
        observers_.emplace(token, std::make_shared<Entry>(std::move(observer)));
        return token;
    }

    void remove(Token token) {
        std::lock_guard lock(mutex_);
        auto it = observers_.find(token);
        if (it == observers_.end()) return;
        it->second->removed.store(true, std::memory_order_release);
        observers_.erase(it);
    }

    void notify(Args... args) const {
        std::vector<std::shared_ptr<Entry>> targets;
        {
            std::lock_guard lock(mutex_);
            targets.reserve(observers_.size());
            for (const auto& entry : observers_) targets.push_back(entry.second);
        }
        for (const auto& entry : targets)
            if (!entry->removed.load(std::memory_order_acquire)) entry->observer(args...);
    }

private:
    struct Entry {
        explicit Entry(Observer o) : observer(std::move(o)) {}
        Observer observer;
        std::atomic<bool> removed{false};
    };

    mutable std::mutex mutex_;
    std::map<Token, std::shared_ptr<Entry>> observers_;
    Token nextToken_ = 1;
};

}  // namespace vantrel::platform
