#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace vantrel {

// Cancels long work from another thread: the worker checks isCancelled() or registers a handler
// that stops what it waits on.
class CancellationToken : public std::enable_shared_from_this<CancellationToken> {
public:
    class Registration {
    public:
        Registration() = default;
        Registration(std::weak_ptr<CancellationToken> token, std::uint64_t id) : token_(std::move(token)), id_(id) {}
        Registration(Registration&& other) noexcept { *this = std::move(other); }
        Registration& operator=(Registration&& other) noexcept {
            reset();
            token_ = std::move(other.token_);
            id_ = other.id_;
            other.id_ = 0;
            return *this;
        }
        ~Registration() { reset(); }
        void reset() {
            if (auto token = token_.lock(); token && id_ != 0) token->remove(id_);
            id_ = 0;
        }

    private:
        std::weak_ptr<CancellationToken> token_;
        std::uint64_t id_ = 0;
    };

    static std::shared_ptr<CancellationToken> make() { return std::shared_ptr<CancellationToken>(new CancellationToken()); }

    // Runs every registered handler once, on the calling thread. Later calls do nothing.
    void cancel() {
        std::map<std::uint64_t, std::function<void()>> handlers;
        {
            std::lock_guard lock(mutex_);
            if (cancelled_) return;
            cancelled_ = true;
            handlers.swap(handlers_);
        }
        for (auto& [id, handler] : handlers) handler();
    }
    bool isCancelled() const {
        std::lock_guard lock(mutex_);
        return cancelled_;
    }
    // Runs `handler` when the token is cancelled (at once when it already is). The handler stays
    // registered while the returned registration lives.
    Registration onCancel(std::function<void()> handler) {
        {
            std::lock_guard lock(mutex_);
            if (!cancelled_) {
                const std::uint64_t id = nextId_++;
                handlers_.emplace(id, std::move(handler));
                return Registration(weak_from_this(), id);
            }
        }
        handler();
        return {};
    }

private:
    CancellationToken() = default;
    void remove(std::uint64_t id) {
        std::lock_guard lock(mutex_);
        handlers_.erase(id);
    }

    mutable std::mutex mutex_;
    bool cancelled_ = false;
    std::uint64_t nextId_ = 1;
    std::map<std::uint64_t, std::function<void()>> handlers_;
};

}  // namespace vantrel
