#pragma once

#include "platform/Paths.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace vantrel::platform {

// The XDG base directories. Application Support is $XDG_DATA_HOME (~/.local/share): callers add
// their "Vantrel" folder under it. Relative XDG values are ignored, as the XDG base-directory
// rules require.
class XdgPaths final : public Paths {
public:
    using Environment = std::function<std::optional<std::string>(const char* name)>;

    XdgPaths();                           // the process environment
    explicit XdgPaths(Environment env);   // tests pass their own

    std::optional<std::filesystem::path> applicationSupport() const override;
    std::filesystem::path caches() const override;
    std::filesystem::path documents() const override;
    // ${TMPDIR:-/tmp}/vantrel-<uid>, 0700 and ours; when that name is taken by someone else (or
    // is a link), a fresh private folder is made instead: /tmp is shared with every user.
    std::filesystem::path temporary() const override;

    std::optional<std::filesystem::path> configHome() const;
    std::optional<std::filesystem::path> home() const;

private:
    std::optional<std::filesystem::path> absoluteVariable(const char* name) const;

    Environment env_;
    mutable std::mutex tempMutex_;
    mutable std::optional<std::filesystem::path> fallbackTemp_;
};

}  // namespace vantrel::platform
