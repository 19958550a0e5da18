#pragma once

// The forward declarations only: the JSON library is heavy, and most includers never touch a value.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::platform {

using Bytes = std::vector<std::uint8_t>;

// The most a store kept in a file reads of it: past this the file is damage, kept aside unread.
// Far above what Vantrel writes (its largest value, the settings document, has a bound of its own).
inline constexpr std::uintmax_t kMaxStoredDefaultsBytes = 32u << 20;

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

    // Stores what `change` makes of the data under `key` (none: nothing stored there); `change`
    // returning none leaves it as it is. Where the store is shared with other processes, nobody
    // writes in between, so a change to one part of a document never undoes another writer's.
    // `change` must not call back into this store.
    virtual void updateData(const std::string& key,
                            const std::function<std::optional<Bytes>(const std::optional<Bytes>&)>& change) {
        if (auto next = change(data(key))) setData(key, *next);
    }
    // Why the last write could not be stored (a read-only folder, a full disk); none after a write
    // that was stored. A store in memory never fails.
    virtual std::optional<std::string> writeFailure() const { return std::nullopt; }

    // A store kept in a file that was found unreadable (damaged, emptied by another program), and
    // what was done about it. Found at the first read, the store starts empty; found later, it
    // writes back every value it holds, so nothing is lost to a damage made while it runs.
    struct UnreadableFile {
        std::string file;
        std::string reason;                 // "not valid JSON", "the file is empty"...
        bool empty = false;                 // it held nothing at all, so nothing was kept aside
        std::optional<std::string> keptAs;  // where its bytes were kept
        bool wroteBack = false;             // the values held were stored over it
        bool notAFile = false;              // a FIFO, a device, a folder... stood at its place, unread
    };
    // The last such finding not yet taken; none until the next one. A store in memory has none.
    virtual std::optional<UnreadableFile> takeUnreadableFile() { return std::nullopt; }

    bool boolForKey(const std::string& key) const;  // missing reads false
    void setBool(const std::string& key, bool v);
    std::optional<std::string> stringForKey(const std::string& key) const;
    void setString(const std::string& key, const std::string& v);
    void setInteger(const std::string& key, std::int64_t v);
    std::optional<double> numberForKey(const std::string& key) const;
};

}  // namespace vantrel::platform
