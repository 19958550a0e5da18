#pragma once

#include "platform/SystemInfo.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::platform {

// Facts of this machine, read once: /etc/os-release, /proc/meminfo, uname, sysconf.
class LinuxSystemInfo final : public SystemInfo {
public:
    struct OsRelease {
        std::string name;        // NAME
        std::string version;     // VERSION
        std::string versionId;   // VERSION_ID
        std::string prettyName;  // PRETTY_NAME
    };

    explicit LinuxSystemInfo(std::string bundleVersion,
                             std::vector<std::filesystem::path> osReleaseFiles = {"/etc/os-release", "/usr/lib/os-release"},
                             std::filesystem::path meminfoFile = "/proc/meminfo");

    std::string osName() const override { return osName_; }
    std::string osVersionString() const override { return osVersionString_; }
    OsVersion osVersion() const override { return osVersion_; }
    std::uint64_t physicalMemoryBytes() const override { return memory_; }
    int processorCount() const override { return processors_; }
    std::string architecture() const override { return architecture_; }
    std::filesystem::path executablePath() const override { return executable_; }
    std::string bundleVersion() const override { return bundleVersion_; }

    // os-release is shell-like KEY=value lines; values may be quoted and escaped.
    static OsRelease parseOsRelease(std::string_view text);
    // "12" -> 12.0.0, "22.04" -> 22.4.0, "rolling" -> 0.0.0.
    static OsVersion parseVersionId(std::string_view text);
    // MemTotal in bytes, from a /proc/meminfo text.
    static std::optional<std::uint64_t> parseMemTotal(std::string_view meminfo);
    // The kernel reports less than what is installed (it keeps some for itself): the next whole
    // GiB is the installed size.
    static std::uint64_t roundUpToGiB(std::uint64_t bytes);

private:
    std::string osName_;
    std::string osVersionString_;
    OsVersion osVersion_;
    std::uint64_t memory_ = 0;
    int processors_ = 1;
    std::string architecture_;
    std::filesystem::path executable_;
    std::string bundleVersion_;
};

}  // namespace vantrel::platform
