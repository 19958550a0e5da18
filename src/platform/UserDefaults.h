#pragma once

// The forward declarations only: the JSON library is heavy, and most includers never touch a value.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::platform {

using Bytes = std::vector<std::uint8_t>;

// Typed values per key, kept across launches. Values are JSON-typed (string, bool, number, array,
// object); raw bytes ("data") are a separate type and come back as bytes only. A missing key or
// a value of another type reads as absent. Safe to call from any thread.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    virtual std::optional<nlohmann::json> value(const std::string& key) const = 0;
    virtual std::optional<Bytes> data(const std::string& key) const = 0;
    virtual void setValue(const std::string& key, const nlohmann::json& value) = 0;
    virtual void setData(const std::string& key, const Bytes& bytes) = 0;
    virtual void remove(const std::string& key) = 0;
    // Forgets every key of this application.
    virtual void removeDomain() = 0;

    // Whatever is stored under `key` as text, readable as its type or not (a data value whose
    // encoding is damaged, a value of another type): what must be kept before a save replaces a
    // value that could not be read. Absent only when nothing is stored.
    virtual std::optional<std::string> storedText(const std::string& key) const;

    bool boolForKey(const std::string& key) const;  // missing reads false
    void setBool(const std::string& key, bool v);
    std::optional<std::string> stringForKey(const std::string& key) const;
    void setString(const std::string& key, const std::string& v);
    void setInteger(const std::string& key, std::int64_t v);
    std::optional<double> numberForKey(const std::string& key) const;
};

}  // namespace vantrel::platform
