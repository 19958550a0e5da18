#include "platform/memory/MemoryUserDefaults.h"

#include <nlohmann/json.hpp>

#include <map>
#include <variant>

namespace vantrel::platform::memory {

struct MemoryUserDefaults::Values {
    std::map<std::string, std::variant<nlohmann::json, Bytes>> byKey;
};

MemoryUserDefaults::MemoryUserDefaults() : values_(std::make_unique<Values>()) {}
MemoryUserDefaults::~MemoryUserDefaults() = default;

std::optional<nlohmann::json> MemoryUserDefaults::value(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_->byKey.find(key);
    if (it == values_->byKey.end() || !std::holds_alternative<nlohmann::json>(it->second)) return std::nullopt;
    return std::get<nlohmann::json>(it->second);
}

std::optional<Bytes> MemoryUserDefaults::data(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_->byKey.find(key);
    if (it == values_->byKey.end() || !std::holds_alternative<Bytes>(it->second)) return std::nullopt;
    return std::get<Bytes>(it->second);
}

void MemoryUserDefaults::setValue(const std::string& key, const nlohmann::json& v) {
    std::lock_guard lock(mutex_);
    values_->byKey[key] = v;
}

void MemoryUserDefaults::setData(const std::string& key, const Bytes& bytes) {
    std::lock_guard lock(mutex_);
    values_->byKey[key] = bytes;
}

void MemoryUserDefaults::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    values_->byKey.erase(key);
}

void MemoryUserDefaults::removeDomain() {
    std::lock_guard lock(mutex_);
    values_->byKey.clear();
}

bool MemoryUserDefaults::contains(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return values_->byKey.count(key) > 0;
}

}  // namespace vantrel::platform::memory
