#pragma once

#include <filesystem>
#include <optional>

namespace vantrel::platform {

// Vantrel's own folder under Application Support and under the configuration folder; the files
// users already have live there, so the name never changes.
inline constexpr char kVantrelFolderName[] = "Vantrel";

// Well-known folders. Application Support is the per-user data root under which Vantrel keeps its
// own "Vantrel" folder (database, logs); it may be absent when the environment gives no home.
class Paths {
public:
    virtual ~Paths() = default;
    virtual std::optional<std::filesystem::path> applicationSupport() const = 0;
    virtual std::filesystem::path caches() const = 0;
    virtual std::filesystem::path documents() const = 0;
    // A private (0700) folder for this user's temporary files; created on first use.
    virtual std::filesystem::path temporary() const = 0;
};

}  // namespace vantrel::platform
