#include "platform/linux/core/XdgPaths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace vantrel::platform {
namespace fs = std::filesystem;

namespace {

std::optional<std::string> processEnvironment(const char* name) {
    if (const char* v = std::getenv(name)) return std::string(v);
    return std::nullopt;
}

std::optional<fs::path> passwdHome() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result || !result->pw_dir ||
        result->pw_dir[0] != '/')
        return std::nullopt;
    return fs::path(result->pw_dir);
}

// A folder is ours to use when it is a real directory (not a link), owned by us and closed to
// others; a folder of ours with looser rights is tightened.
bool claimPrivateFolder(const fs::path& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return false;
    return true;
}

// user-dirs.dirs lines look like XDG_DOCUMENTS_DIR="$HOME/Documents".
std::optional<fs::path> documentsFromUserDirs(const fs::path& file, const fs::path& home) {
    std::ifstream in(file);
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0) {
            std::string rest = value.substr(5);
            if (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
            return rest.empty() ? home : home / rest;
        }
        if (!value.empty() && value.front() == '/') return fs::path(value);
    }
    return std::nullopt;
}

}  // namespace

XdgPaths::XdgPaths() : env_(processEnvironment) {}
XdgPaths::XdgPaths(Environment env) : env_(std::move(env)) {}

std::optional<fs::path> XdgPaths::absoluteVariable(const char* name) const {
    auto v = env_(name);
    if (!v || v->empty() || v->front() != '/') return std::nullopt;
    return fs::path(*v);
}

std::optional<fs::path> XdgPaths::home() const {
    if (auto h = absoluteVariable("HOME")) return h;
    return passwdHome();
}

std::optional<fs::path> XdgPaths::applicationSupport() const {
    if (auto d = absoluteVariable("XDG_DATA_HOME")) return d;
    if (auto h = home()) return *h / ".local" / "share";
    return std::nullopt;
}

std::optional<fs::path> XdgPaths::configHome() const {
    if (auto d = absoluteVariable("XDG_CONFIG_HOME")) return d;
    if (auto h = home()) return *h / ".config";
    return std::nullopt;
}

std::optional<fs::path> XdgPaths::cacheHome() const {
    if (auto d = absoluteVariable("XDG_CACHE_HOME")) return d;
    if (auto h = home()) return *h / ".cache";
    return std::nullopt;
}

fs::path XdgPaths::caches() const {
    if (auto d = cacheHome()) return *d;
    return temporary() / "cache";
}

fs::path XdgPaths::documents() const {
    auto h = home();
    if (!h) return temporary();
    if (auto config = configHome())
        if (auto d = documentsFromUserDirs(*config / "user-dirs.dirs", *h)) return *d;
    return *h / "Documents";
}

fs::path XdgPaths::temporary() const {
    const fs::path base = absoluteVariable("TMPDIR").value_or(fs::path("/tmp"));
    const fs::path wanted = base / ("vantrel-" + std::to_string(getuid()));
    // Checked on every call: a temp cleaner may remove the folder while we run.
    if (claimPrivateFolder(wanted)) return wanted;
    // Never a new name per process: a second launch must find the first one's lock, and a sweep
    // its recordings. The cache folder itself may be made (XDG asks that of its users), never a
    // missing home above it.
    const auto cache = cacheHome();
    if (cache && (::mkdir(cache->c_str(), 0700) == 0 || errno == EEXIST) &&
        claimPrivateFolder(*cache / kTemporaryFallbackName))
        return *cache / kTemporaryFallbackName;
    throw std::runtime_error(wanted.string() + " is not a private folder of this user, and " +
                             (cache ? (*cache / kTemporaryFallbackName).string() + " cannot be made either"
                                    : std::string("there is no home folder for another one")));
}

}  // namespace vantrel::platform
