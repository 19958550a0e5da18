#pragma once

#include "platform/UserDefaults.h"

#include <map>
#include <mutex>
#include <variant>

namespace vantrel::platform::memory {

class MemoryUserDefaults final : public UserDefaults {
public:
    std::optional<nlohmann::json> value(const std::string& key) const override {
        std::lock_guard lock(mutex_);
        auto it = values_.find(key);
        if (it == values_.end() || !std::holds_alternative<nlohmann::json>(it->second)) return std::nullopt;
        return std::get<nlohmann::json>(it->second);
    }
    std::optional<Bytes> data(const std::string& key) const override {
        std::lock_guard lock(mutex_);
        auto it = values_.find(key);
        if (it == values_.end() || !std::holds_alternative<Bytes>(it->second)) return std::nullopt;
        return std::get<Bytes>(it->second);
    }
    void setValue(const std::string& key, const nlohmann::json& v) override {
        std::lock_guard lock(mutex_);
        values_[key] = v;
    }
    void setData(const std::string& key, const Bytes& bytes) override {
        std::lock_guard lock(mutex_);
        values_[key] = bytes;
    }
    void remove(const std::string& key) override {
        std::lock_guard lock(mutex_);
        values_.erase(key);
    }
    void removeDomain() override {
        std::lock_guard lock(mutex_);
        values_.clear();
    }
    bool contains(const std::string& key) const {
        std::lock_guard lock(mutex_);
        return values_.count(key) > 0;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::variant<nlohmann::json, Bytes>> values_;
};

}  // namespace vantrel::platform::memory
