#pragma once

#include "platform/Clock.h"
#include "snippets/JsonDecodeError.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Reading and writing the values of the settings document by the rules every version of it was
// written with: a missing key or null takes the field's fallback, but a present value of the wrong
// type is an error (no silent coercion of "5" to 5 or of 1 to true).
namespace vantrel::recordjson {

using Json = nlohmann::json;

std::string childPath(const std::string& parent, std::string_view key);
std::string indexPath(const std::string& parent, std::size_t index);

// Throws unless the value is a JSON object.
void requireObject(const Json& value, const std::string& path);
// The value under `key`, or nullptr when the key is absent or holds null.
const Json* present(const Json& object, std::string_view key);
// The value under `key`; a missing key or null is an error.
const Json& required(const Json& object, std::string_view key, const std::string& path);

std::string readString(const Json& value, const std::string& path);
bool readBool(const Json& value, const std::string& path);
// Integral numbers only; 5.0 counts as 5, 5.5 and values outside 64 bits are errors.
std::int64_t readInteger(const Json& value, const std::string& path);
std::vector<std::string> readStringArray(const Json& value, const std::string& path);
std::map<std::string, std::string> readStringMap(const Json& value, const std::string& path);

// Dates are stored as seconds (with fraction) since 2001-01-01 00:00:00 UTC.
platform::WallTime readDate(const Json& value, const std::string& path);
double secondsSinceReferenceDate(platform::WallTime date);
platform::WallTime dateFromSecondsSinceReferenceDate(double seconds);  // throws std::out_of_range

// Reads `key` of `object` into `field` when present. A value of the wrong shape throws, unless
// `rejected` is given: then the field keeps its fallback and the error is added there, so one bad
// field does not cost the record it belongs to.
template <typename T, typename Read>
void readOptionalField(const Json& object, std::string_view key, const std::string& path, T& field, Read read,
                       std::vector<std::string>* rejected) {
    const Json* v = present(object, key);
    if (!v) return;
    try {
        field = read(*v, childPath(path, key));
    } catch (const JsonDecodeError& error) {
        if (!rejected) throw;
        rejected->push_back(error.what());
    }
}

// A text the record cannot do without: strictly read, a missing one throws like a bad one; with
// `rejected`, either is noted there and the text stays empty, so the rest of the record is kept.
inline void readRecordText(const Json& object, std::string_view key, const std::string& path, std::string& field,
                           std::vector<std::string>* rejected) {
    if (!rejected) {
        field = readString(required(object, key, path), childPath(path, key));
        return;
    }
    if (!present(object, key)) rejected->push_back(childPath(path, key) + ": missing");
    readOptionalField(object, key, path, field, readString, rejected);
}

template <typename T, typename ReadElement>
std::vector<T> readArray(const Json& value, const std::string& path, ReadElement readElement) {
    if (!value.is_array()) throw JsonDecodeError(path, "expected an array");
    std::vector<T> out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) out.push_back(readElement(value[i], indexPath(path, i)));
    return out;
}

template <typename T, typename ReadElement>
std::map<std::string, T> readMap(const Json& value, const std::string& path, ReadElement readElement) {
    if (!value.is_object()) throw JsonDecodeError(path, "expected an object");
    std::map<std::string, T> out;
    for (auto it = value.begin(); it != value.end(); ++it)
        out.emplace(it.key(), readElement(it.value(), childPath(path, it.key())));
    return out;
}

}  // namespace vantrel::recordjson
