/*
 * Guards a single in-memory snapshot with one mutex, so a read returns a complete copy and cannot
 * fall in the middle of a write.
 */
#pragma once

#include "ai/TamrinSettings.h"

#include <mutex>

namespace vantrel {

// Settings held in memory, for tools that run the local model without the application state.
class MemoryTamrinSettings final : public TamrinSettings {
public:
    explicit MemoryTamrinSettings(TamrinSettingsSnapshot initial = {}) : values_(std::move(initial)) {}
    TamrinSettingsSnapshot current() const override {
        std::lock_guard lock(mutex_);
        return values_;
    }
    void setModelSize(const std::string& rawValue) override {
        std::lock_guard lock(mutex_);
        // Any string is accepted; nothing here checks it.
        values_.mlTamrinModelSize = rawValue;
    }
    void setDownloaded(bool downloaded) override {
        std::lock_guard lock(mutex_);
        values_.mlTamrinDownloaded = downloaded;
    }
    void set(TamrinSettingsSnapshot values) {
        std::lock_guard lock(mutex_);
        // Replaces both fields set above in one step, so no reader sees the new size with the old
        // downloaded flag.
        values_ = std::move(values);
    }

private:
    mutable std::mutex mutex_;
    TamrinSettingsSnapshot values_;
};

}  // namespace vantrel
