#include "snippets/RecordJson.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace vantrel::recordjson {
namespace {

// 2001-01-01 00:00:00 UTC, the epoch of the stored dates.
constexpr std::chrono::sys_seconds kReferenceDate{std::chrono::sys_days{std::chrono::year{2001} / 1 / 1}};

}  // namespace

std::string childPath(const std::string& parent, std::string_view key) {
    std::string out = parent;
    if (!out.empty()) out.push_back('.');
    out.append(key);
    return out;
}

std::string indexPath(const std::string& parent, std::size_t index) {
    return parent + "[" + std::to_string(index) + "]";
}

void requireObject(const Json& value, const std::string& path) {
    if (!value.is_object()) throw JsonDecodeError(path, "expected an object");
}

const Json* present(const Json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

const Json& required(const Json& object, std::string_view key, const std::string& path) {
    const Json* value = present(object, key);
    if (!value) throw JsonDecodeError(childPath(path, key), "required value is missing");
    return *value;
}

std::string readString(const Json& value, const std::string& path) {
    if (!value.is_string()) throw JsonDecodeError(path, "expected a string");
    return value.get<std::string>();
}

bool readBool(const Json& value, const std::string& path) {
    if (!value.is_boolean()) throw JsonDecodeError(path, "expected a Boolean");
    return value.get<bool>();
}

std::int64_t readInteger(const Json& value, const std::string& path) {
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw JsonDecodeError(path, "integer out of range");
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // 2^63 is exactly representable; anything at or above it does not fit.
        if (std::isfinite(d) && std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return static_cast<std::int64_t>(d);
        throw JsonDecodeError(path, "expected an integer");
    }
    throw JsonDecodeError(path, "expected an integer");
}

std::vector<std::string> readStringArray(const Json& value, const std::string& path) {
    return readArray<std::string>(value, path, readString);
}

std::map<std::string, std::string> readStringMap(const Json& value, const std::string& path) {
    return readMap<std::string>(value, path, readString);
}

double secondsSinceReferenceDate(platform::WallTime date) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(date - kReferenceDate).count();
    // Long double keeps nanoseconds exact, so a stored value survives a decode/encode round trip.
    return static_cast<double>(static_cast<long double>(ns) / 1e9L);
}

platform::WallTime dateFromSecondsSinceReferenceDate(double seconds) {
    const long double ns = std::round(static_cast<long double>(seconds) * 1e9L);
    // The clock's nanosecond range covers about 1677 to 2262; keep a margin for the epoch shift.
    constexpr long double kLimit = 9.0e18L - 1.0e18L;
    if (!std::isfinite(ns) || ns > kLimit || ns < -kLimit) throw std::out_of_range("date out of range");
    const std::chrono::nanoseconds offset(static_cast<long long>(ns));
    return std::chrono::time_point_cast<platform::WallTime::duration>(kReferenceDate + offset);
}

platform::WallTime readDate(const Json& value, const std::string& path) {
    if (!value.is_number()) throw JsonDecodeError(path, "expected a date as a number of seconds");
    try {
        return dateFromSecondsSinceReferenceDate(value.get<double>());
    } catch (const std::out_of_range&) {
        throw JsonDecodeError(path, "date out of range");
    }
}

}  // namespace vantrel::recordjson
