#pragma once

#include "platform/UserDefaults.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vantrel::platform {

// User defaults kept in one JSON object on disk, rewritten whole and atomically on every change
// (temporary file in the same folder, fsync, rename, fsync of the folder): after a crash at any
// point the file holds either the old or the new complete document.
//
// Types survive the round trip: JSON keeps strings, booleans, integers, floating-point numbers,
// arrays and objects apart; raw bytes are stored as {"$data": "<base64>"}, and an object value
// that happens to look like that marker is wrapped as {"$json": <value>}.
//
// A file that cannot be read or parsed (nested deeper than any stored value, see BoundedJson.h,
// counts as unparsable) is renamed aside to "<name>.corrupt-<UTC timestamp>" and reported, never
// overwritten; the application then starts from empty defaults. Opened read-only, the file is
// never renamed nor written: changes stay in memory.
class JsonFileUserDefaults final : public UserDefaults {
public:
    using WarningReporter = std::function<void(const std::string& message)>;
    enum class Access { readWrite, readOnly };

    explicit JsonFileUserDefaults(std::filesystem::path file, WarningReporter reportWarning = {},
                                  Access access = Access::readWrite);

    std::optional<nlohmann::json> value(const std::string& key) const override;
    std::optional<Bytes> data(const std::string& key) const override;
    void setValue(const std::string& key, const nlohmann::json& value) override;
    void setData(const std::string& key, const Bytes& bytes) override;
    void remove(const std::string& key) override;
    void removeDomain() override;
    std::optional<std::string> storedText(const std::string& key) const override;

    const std::filesystem::path& file() const { return file_; }

    static std::string encodeBase64(const Bytes& bytes);
    static std::optional<Bytes> decodeBase64(std::string_view text);

private:
    using Warnings = std::vector<std::string>;

    // The file is read on first use, so a warning about it reaches a logger that is set up after
    // this object was made.
    void loadLocked(Warnings& warnings) const;
    void storeLocked(const std::string& key, nlohmann::json stored, Warnings& warnings);
    void persistLocked(Warnings& warnings);
    void report(const Warnings& warnings) const;
    // The stored value under `key` through `read`, loading the file first.
    template <typename T, typename Read>
    std::optional<T> readStored(const std::string& key, Read read) const;

    std::filesystem::path file_;
    WarningReporter reportWarning_;
    mutable std::mutex mutex_;
    mutable bool loaded_ = false;
    // Opened read-only, or the unreadable file could not be moved aside: nothing is written over
    // it this run.
    mutable bool readOnly_ = false;
    mutable nlohmann::json stored_ = nlohmann::json::object();  // values as they are on disk
};

}  // namespace vantrel::platform
