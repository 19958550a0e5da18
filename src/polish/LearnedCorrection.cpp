/*
 * Converts learned corrections to and from JSON. Reading goes key by key through helpers that
 * check presence and type before a value is taken, so a bad element ends in a
 * LearnedCorrectionDecodeError and never in a half-filled object. Timestamps are shifted between
 * the clock's Unix epoch and the stored reference date, and the source is stored by name through
 * one table that serves both directions.
 */
#include "polish/LearnedCorrection.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cctype>
#include <cmath>
#include <utility>

namespace vantrel {
namespace {

// These strings are the stored form: changing one makes elements saved under the old string
// unreadable.
constexpr std::array<std::pair<CorrectionSource, std::string_view>, 3> kSources{{
    {CorrectionSource::previewEdit, "previewEdit"},
    {CorrectionSource::historyEdit, "historyEdit"},
    {CorrectionSource::manualDictionary, "manualDictionary"},
}};

// 2001-01-01 00:00:00 UTC in Unix seconds: the reference date of the stored timestamps.
constexpr double kReferenceDateUnixSeconds = 978307200.0;

// A null counts as missing. The reference points into `object` and is valid only as long as that
// is.
const nlohmann::json& required(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        throw LearnedCorrectionDecodeError(std::string("learned correction: missing \"") + key + "\"");
    return *it;
}

// Being [[noreturn]], it lets callers use an optional or a value straight after the check that
// calls it.
[[noreturn]] void wrongShape(const char* key) {
    throw LearnedCorrectionDecodeError(std::string("learned correction: bad value for \"") + key + "\"");
}

std::string requiredString(const nlohmann::json& object, const char* key) {
    const auto& v = required(object, key);
    if (!v.is_string()) wrongShape(key);
    return v.get<std::string>();
}

// The canonical upper-case form of a UUID string, or nothing when it is not one.
std::optional<std::string> canonicalUuid(std::string_view s) {
    // Only the 8-4-4-4-12 layout and the hex digits are checked, not the UUID's version or variant
    // bits.
    if (s.size() != 36) return std::nullopt;
    std::string out(s);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash) {
            if (out[i] != '-') return std::nullopt;
            continue;
        }
        // The cast matters: a negative char passed to the <cctype> functions is undefined
        // behaviour.
        if (!std::isxdigit(static_cast<unsigned char>(out[i]))) return std::nullopt;
        out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[i])));
    }
    return out;
}

// One minute past the reference date is 978307260 in Unix seconds and gives 60; earlier times give
// negative values.
double referenceSeconds(platform::WallTime t) {
    const std::chrono::duration<double> unix = t.time_since_epoch();
    return unix.count() - kReferenceDateUnixSeconds;
}

platform::WallTime fromReferenceSeconds(double seconds) {
    const std::chrono::duration<double> unix(seconds + kReferenceDateUnixSeconds);
    return platform::WallTime(std::chrono::duration_cast<platform::WallTime::duration>(unix));
}

}  // namespace

// Returns an empty view for a value that has no row in the table.
std::string_view rawValue(CorrectionSource source) {
    for (const auto& [s, raw] : kSources)
        if (s == source) return raw;
    return {};
}

std::optional<CorrectionSource> correctionSourceFromRawValue(std::string_view raw) {
    for (const auto& [s, r] : kSources)
        if (r == raw) return s;
    return std::nullopt;
}

// ordered_json keeps insertion order, so the assignments below fix the order of the keys in the
// output.
nlohmann::ordered_json LearnedCorrection::toJson() const {
    nlohmann::ordered_json o;
    o["id"] = id;
    o["heard"] = heard;
    o["corrected"] = corrected;
    if (appBundleID) o["appBundleID"] = *appBundleID;
    o["source"] = std::string(rawValue(source));
    o["confidence"] = confidence;
    o["count"] = count;
    o["lastUsedAt"] = referenceSeconds(lastUsedAt);
    o["isEnabled"] = isEnabled;
    return o;
}

LearnedCorrection LearnedCorrection::fromJson(const nlohmann::json& object) {
    if (!object.is_object()) throw LearnedCorrectionDecodeError("learned correction: not an object");
    LearnedCorrection c;
    // Identifiers that differ only in case become equal here, which matters to operator==, as it
    // compares the strings.
    const auto id = canonicalUuid(requiredString(object, "id"));
    if (!id) wrongShape("id");
    c.id = *id;
    c.heard = requiredString(object, "heard");
    c.corrected = requiredString(object, "corrected");
    // The one optional key: absent and null both mean no application, but a value of another type
    // is still an error.
    if (auto it = object.find("appBundleID"); it != object.end() && !it->is_null()) {
        if (!it->is_string()) wrongShape("appBundleID");
        c.appBundleID = it->get<std::string>();
    }
    const auto source = correctionSourceFromRawValue(requiredString(object, "source"));
    if (!source) wrongShape("source");
    c.source = *source;
    const auto& confidence = required(object, "confidence");
    // The type is tested first because get on a non-number would throw the JSON library's own
    // exception instead of the decode error.
    if (!confidence.is_number() || !std::isfinite(confidence.get<double>())) wrongShape("confidence");
    c.confidence = confidence.get<double>();
    const auto& count = required(object, "count");
    // Accepts 3 but refuses 3.0 and "3".
    if (!count.is_number_integer()) wrongShape("count");
    c.count = count.get<std::int64_t>();
    const auto& lastUsed = required(object, "lastUsedAt");
    // Within some thirty thousand years of the reference date: anything else is not a date.
    if (!lastUsed.is_number() || !std::isfinite(lastUsed.get<double>()) || std::fabs(lastUsed.get<double>()) > 1e12)
        wrongShape("lastUsedAt");
    c.lastUsedAt = fromReferenceSeconds(lastUsed.get<double>());
    const auto& enabled = required(object, "isEnabled");
    if (!enabled.is_boolean()) wrongShape("isEnabled");
    c.isEnabled = enabled.get<bool>();
    return c;
}

}  // namespace vantrel
