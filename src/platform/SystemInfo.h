#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace vantrel::platform {

struct OsVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;
};

class SystemInfo {
public:
    virtual ~SystemInfo() = default;
    virtual std::string osName() const = 0;                 // "Debian GNU/Linux"
    virtual std::string osVersionString() const = 0;        // "12 (bookworm)"
    virtual OsVersion osVersion() const = 0;
    virtual std::uint64_t physicalMemoryBytes() const = 0;  // installed memory, whole GiB
    virtual int processorCount() const = 0;
    virtual std::string architecture() const = 0;           // uname machine: "x86_64"
    virtual std::filesystem::path executablePath() const = 0;
    virtual std::string bundleVersion() const = 0;
};

}  // namespace vantrel::platform
