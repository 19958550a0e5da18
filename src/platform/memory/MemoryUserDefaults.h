#pragma once

#include "platform/UserDefaults.h"

#include <memory>
#include <mutex>

namespace vantrel::platform::memory {

class MemoryUserDefaults final : public UserDefaults {
public:
    MemoryUserDefaults();
    ~MemoryUserDefaults() override;

    std::optional<nlohmann::json> value(const std::string& key) const override;
    std::optional<Bytes> data(const std::string& key) const override;
    void setValue(const std::string& key, const nlohmann::json& v) override;
    void setData(const std::string& key, const Bytes& bytes) override;
    void remove(const std::string& key) override;
    void removeDomain() override;
    bool contains(const std::string& key) const;

private:
    // The values live in the .cpp file so that the many tests including this header do not
    // compile the JSON library.
    struct Values;
    mutable std::mutex mutex_;
    std::unique_ptr<Values> values_;
};

}  // namespace vantrel::platform::memory
