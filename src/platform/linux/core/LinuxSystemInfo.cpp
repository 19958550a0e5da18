/*
 * Gathers a description of the machine once, in the constructor, from os-release and meminfo text,
 * sysconf, uname and /proc. The parsers work on text alone and keep no state, so they can be run
 * on any sample. A source that is missing or malformed leads to a fallback, such as "Linux",
 * "unknown" or one processor, instead of an error.
 */
#include "platform/linux/core/LinuxSystemInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <sstream>

namespace vantrel::platform {
namespace {

constexpr std::uint64_t kGiB = 1ULL << 30;

// A file that cannot be opened gives an empty string, which the parsers take as holding no values.
// The stream is read to its end because files under /proc report a size of zero.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Strips one matching pair of quotes, following shell rules: single-quoted text is literal, while
// in double quotes a backslash escapes only a quote, backslash, dollar sign or backtick. So "5\$
// \n" becomes 5$ \n, with the last backslash kept.
std::string unquote(std::string_view raw) {
    if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front()) {
        const char quote = raw.front();
        raw = raw.substr(1, raw.size() - 2);
        if (quote == '\'') return std::string(raw);
        std::string out;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\\' && i + 1 < raw.size() && std::string_view("\"\\$`").find(raw[i + 1]) != std::string_view::npos)
                ++i;
            out.push_back(raw[i]);
        }
        return out;
    }
    return std::string(raw);
}

}  // namespace

LinuxSystemInfo::OsRelease LinuxSystemInfo::parseOsRelease(std::string_view text) {
    OsRelease out;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline is still parsed; emptying the text then ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        const auto eq = line.find('=');
        if (line.empty() || line.front() == '#' || eq == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, eq);
        const std::string value = unquote(line.substr(eq + 1));
        if (key == "NAME") out.name = value;
        else if (key == "VERSION") out.version = value;
        else if (key == "VERSION_ID") out.versionId = value;
        else if (key == "PRETTY_NAME") out.prettyName = value;
    }
    return out;
}

// Reads up to three dot-separated numbers and stops at the first thing that is not one. "22.04"
// sets major 22 and minor 4 and leaves patch at its default; an empty or non-numeric text changes
// nothing, since from_chars leaves its target alone on failure.
OsVersion LinuxSystemInfo::parseVersionId(std::string_view text) {
    OsVersion v;
    int* parts[] = {&v.major, &v.minor, &v.patch};
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int* part : parts) {
        auto [next, ec] = std::from_chars(p, end, *part);
        if (ec != std::errc{}) break;
        p = next;
        if (p == end || *p != '.') break;
        ++p;
    }
    return v;
}

std::optional<std::uint64_t> LinuxSystemInfo::parseMemTotal(std::string_view meminfo) {
    const auto at = meminfo.find("MemTotal:");
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = meminfo.substr(at + 9);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    std::uint64_t kib = 0;
    auto [next, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), kib);
    if (ec != std::errc{} || kib == 0) return std::nullopt;
    // The kernel labels this figure kB but counts units of 1024 bytes.
    return kib * 1024;
}

// MemTotal leaves out memory the kernel reserves, so rounding up comes closer to the installed
// size: 15.5 GiB becomes 16 GiB, while exactly 16 GiB stays 16.
std::uint64_t LinuxSystemInfo::roundUpToGiB(std::uint64_t bytes) { return (bytes + kGiB - 1) / kGiB * kGiB; }

LinuxSystemInfo::LinuxSystemInfo(std::string bundleVersion, std::vector<std::filesystem::path> osReleaseFiles,
                                 std::filesystem::path meminfoFile)
    : bundleVersion_(std::move(bundleVersion)) {
    OsRelease release;
    // The first file that exists wins, even if it yields no values; later ones are not merged in.
    for (const auto& file : osReleaseFiles) {
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) continue;
        release = parseOsRelease(readFile(file));
        break;
    }
    osName_ = !release.name.empty() ? release.name : "Linux";
    osVersionString_ = !release.version.empty() ? release.version
                       : !release.versionId.empty() ? release.versionId
                                                     : "unknown";
    // Taken from VERSION_ID even when the display string came from VERSION, which may carry words.
    osVersion_ = parseVersionId(release.versionId);

    if (auto total = parseMemTotal(readFile(meminfoFile))) {
        memory_ = roundUpToGiB(*total);
    } else {
        const long pages = ::sysconf(_SC_PHYS_PAGES);
        const long pageSize = ::sysconf(_SC_PAGESIZE);
        // Both factors are widened before multiplying, so the product cannot overflow a 32-bit
        // long.
        if (pages > 0 && pageSize > 0)
            memory_ = roundUpToGiB(static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize));
    }

    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    processors_ = online > 0 ? static_cast<int>(online) : 1;

    utsname uts{};
    architecture_ = ::uname(&uts) == 0 ? uts.machine : "unknown";

    std::error_code ec;
    // With the error code passed, a failed read leaves the path empty instead of throwing.
    executable_ = std::filesystem::read_symlink("/proc/self/exe", ec);
}

}  // namespace vantrel::platform
