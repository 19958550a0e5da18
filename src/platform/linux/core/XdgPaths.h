#pragma once

#include "platform/Paths.h"

#include <functional>
#include <optional>
#include <string>

namespace vantrel::platform {

// The XDG base directories. Application Support is $XDG_DATA_HOME (~/.local/share): callers add
// their "Vantrel" folder under it. Relative XDG values are ignored, as the XDG base-directory
// rules require.
class XdgPaths final : public Paths {
public:
    using Environment = std::function<std::optional<std::string>(const char* name)>;

    XdgPaths();                          // the process environment
    explicit XdgPaths(Environment env);  // tests pass their own

    std::optional<std::filesystem::path> applicationSupport() const override;
    std::filesystem::path caches() const override;
    std::filesystem::path documents() const override;
    // ${TMPDIR:-/tmp}/vantrel-<uid>, 0700 and ours. /tmp is shared with every user: when that name
    // is taken by someone else (or is a link), the folder is kTemporaryFallbackName in the user's
    // own cache folder, which nobody else can take. Always the same folder for every process of
    // the user, so that they find each other's files and locks. Throws std::runtime_error when
    // neither can be made.
    std::filesystem::path temporary() const override;
    static constexpr const char* kTemporaryFallbackName = "vantrel-tmp";

    std::optional<std::filesystem::path> configHome() const;
    std::optional<std::filesystem::path> home() const;

private:
    std::optional<std::filesystem::path> absoluteVariable(const char* name) const;
    std::optional<std::filesystem::path> cacheHome() const;

    Environment env_;
};

}  // namespace vantrel::platform
