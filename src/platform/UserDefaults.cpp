#include "platform/UserDefaults.h"

#include <nlohmann/json.hpp>

namespace vantrel::platform {

std::optional<std::string> UserDefaults::storedText(const std::string& key) const {
    if (auto bytes = data(key)) return std::string(bytes->begin(), bytes->end());
    if (auto v = value(key)) return v->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return std::nullopt;
}

bool UserDefaults::boolForKey(const std::string& key) const {
    auto v = value(key);
    return v && v->is_boolean() && v->get<bool>();
}

void UserDefaults::setBool(const std::string& key, bool v) { setValue(key, v); }

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    auto v = value(key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

void UserDefaults::setString(const std::string& key, const std::string& v) { setValue(key, v); }

void UserDefaults::setInteger(const std::string& key, std::int64_t v) { setValue(key, v); }

std::optional<double> UserDefaults::numberForKey(const std::string& key) const {
    auto v = value(key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

}  // namespace vantrel::platform
