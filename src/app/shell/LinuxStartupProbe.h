#pragma once

#include "app/shell/StartupDiagnostics.h"

#include <filesystem>
#include <string>

namespace vantrel {

// Where the package manager's tools are.
struct PackageTools {
    std::filesystem::path dpkgQuery = "/usr/bin/dpkg-query";
    std::filesystem::path dpkg = "/usr/bin/dpkg";
};

// Gathers the start-up facts from the installed platform services and this machine; asks dpkg
// (when present) which package owns the executable and whether its files are intact.
class LinuxStartupProbe final : public StartupProbe {
public:
    explicit LinuxStartupProbe(std::string build = {}, PackageTools tools = PackageTools());
    StartupFacts collect() const override;

    // "vantrel: /usr/bin/vantrel" -> "vantrel"; "a, b: /path" -> "a"; a diversion line or
    // anything else -> empty.
    static std::string owningPackage(std::string_view dpkgQueryOutput);

private:
    void checkPackage(const std::string& executable, StartupFacts& facts) const;

    std::string build_;
    PackageTools tools_;
};

}  // namespace vantrel
