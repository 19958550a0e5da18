/*
 * Keeps one settings snapshot behind a mutex; reads copy it whole, while writes change one field
 * or replace everything under the same lock.
 */
#pragma once

#include "ai/LocalModelSettings.h"

#include <mutex>

namespace vantrel {

// Settings held in memory, for tools that run the local model without the application state.
class MemoryLocalModelSettings final : public LocalModelSettings {
public:
    explicit MemoryLocalModelSettings(LocalModelSettingsSnapshot initial = {}) : values_(std::move(initial)) {}
    LocalModelSettingsSnapshot current() const override {
        std::lock_guard lock(mutex_);
        // The copy is made before the lock is released, so later writes do not reach the caller's
        // snapshot.
        return values_;
    }
    void setTier(const std::string& rawValue) override {
        std::lock_guard lock(mutex_);
        // The name is stored as given, even if it matches no tier.
        values_.localModelTier = rawValue;
    }
    void setDownloaded(bool downloaded) override {
        std::lock_guard lock(mutex_);
        values_.localModelDownloaded = downloaded;
    }
    void set(LocalModelSettingsSnapshot values) {
        std::lock_guard lock(mutex_);
        values_ = std::move(values);
    }

private:
    mutable std::mutex mutex_;
    LocalModelSettingsSnapshot values_;
};

}  // namespace vantrel
