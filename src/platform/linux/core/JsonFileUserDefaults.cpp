#include "platform/linux/core/JsonFileUserDefaults.h"

#include "platform/BoundedJson.h"
#include "platform/PrivateFolders.h"
#include "platform/RegularFileRead.h"
#include "platform/UtcStamp.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace vantrel::platform {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDataMarker = "$data";
constexpr std::string_view kJsonMarker = "$json";
constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kEmptyFileReason[] = "the file is empty";
// Temporary files of writers that crashed are removed once they are clearly abandoned; a younger
// one may belong to another process writing right now.
constexpr auto kAbandonedTempAge = std::chrono::hours(1);

bool isMarkerObject(const nlohmann::json& v, std::string_view marker) {
    return v.is_object() && v.size() == 1 && v.contains(std::string(marker));
}

std::string errnoText(int err) { return std::strerror(err); }

// The bytes of a stored data value; none for another value or a damaged encoding.
std::optional<Bytes> storedBytes(const nlohmann::json& v) {
    if (!isMarkerObject(v, kDataMarker)) return std::nullopt;
    const auto& encoded = v[std::string(kDataMarker)];
    if (!encoded.is_string()) return std::nullopt;
    return JsonFileUserDefaults::decodeBase64(encoded.get_ref<const std::string&>());
}

bool writeAll(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

void syncFolder(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The folder is created private; an existing folder is left as the user set it up.
bool ensureFolder(const fs::path& dir, std::string& error) {
    std::error_code ec;
    if (createPrivateFolders(dir, ec)) return true;
    error = "cannot create " + dir.string() + ": " + ec.message();
    return false;
}

// The regular file a symbolic link at `path` names, when the link and that file are both the
// user's own: a dotfile manager keeps the settings in a folder of its own and leaves a link here.
// Nothing for anything else (no link, a dangling one, one to a pipe or a device, or one that is
// someone else's or names someone else's file), which is replaced as any file is.
struct LinkedFile {
    fs::path path;
    mode_t mode;
};
std::optional<LinkedFile> ownLinkedFile(const fs::path& path) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode) || link.st_uid != ::geteuid()) return std::nullopt;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return std::nullopt;
    fs::path target(resolved);
    std::free(resolved);
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return std::nullopt;
    return LinkedFile{std::move(target), static_cast<mode_t>(st.st_mode & 0777)};
}

void removeAbandonedTemps(const fs::path& file) {
    std::error_code ec;
    const std::string prefix = file.filename().string() + ".tmp-";
    const auto now = fs::file_time_type::clock::now();
    for (const auto& entry : fs::directory_iterator(file.parent_path(), ec)) {
        if (entry.path().filename().string().rfind(prefix, 0) != 0) continue;
        std::error_code timeError;
        const auto written = entry.last_write_time(timeError);
        if (!timeError && now - written > kAbandonedTempAge) fs::remove(entry.path(), timeError);
    }
}

}  // namespace

JsonFileUserDefaults::JsonFileUserDefaults(fs::path file, WarningReporter reportWarning, Access access)
    : file_(std::move(file)), reportWarning_(std::move(reportWarning)), readOnly_(access == Access::readOnly) {}

std::string JsonFileUserDefaults::encodeBase64(const Bytes& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        for (int shift : {18, 12, 6, 0}) out.push_back(kBase64Alphabet[(n >> shift) & 63]);
    }
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        std::uint32_t n = bytes[i] << 16;
        if (rest == 2) n |= bytes[i + 1] << 8;
        out.push_back(kBase64Alphabet[(n >> 18) & 63]);
        out.push_back(kBase64Alphabet[(n >> 12) & 63]);
        out.push_back(rest == 2 ? kBase64Alphabet[(n >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

std::optional<Bytes> JsonFileUserDefaults::decodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t n = 0;
        int padding = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const char c = text[i + j];
            std::uint32_t v = 0;
            if (c == '=') {
                // Padding only at the very end, and at most two.
                if (i + 4 != text.size() || j < 2) return std::nullopt;
                ++padding;
            } else {
                if (padding > 0) return std::nullopt;
                const auto pos = kBase64Alphabet.find(c);
                if (pos == std::string_view::npos) return std::nullopt;
                v = static_cast<std::uint32_t>(pos);
            }
            n = (n << 6) | v;
        }
        out.push_back(static_cast<std::uint8_t>(n >> 16));
        if (padding < 2) out.push_back(static_cast<std::uint8_t>((n >> 8) & 0xff));
        if (padding < 1) out.push_back(static_cast<std::uint8_t>(n & 0xff));
    }
    return out;
}

std::optional<JsonFileUserDefaults::FileStamp> JsonFileUserDefaults::stampOf(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        if (errno == ENOENT) return FileStamp{};
        return std::nullopt;  // cannot tell (a folder we may not search): not a change
    }
    return FileStamp{true, st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

bool JsonFileUserDefaults::loadLocked(Warnings& warnings, bool fileLocked) const {
    // Another process (vantrel-cli, a second instance) may have replaced the file since it was read:
    // a rename gives a new inode, so a changed stamp means the document on disk is another one.
    const auto seen = stampOf(file_);
    if (loaded_ && (!seen || *seen == stamp_)) return true;
    const FileStamp now = seen.value_or(FileStamp{});
    const bool firstLoad = !loaded_;
    if (firstLoad && !readOnly_) {
        removeAbandonedTemps(file_);
        if (const auto linked = ownLinkedFile(file_)) removeAbandonedTemps(linked->path);
    }
    if (!now.exists && !firstLoad) {
        stamp_ = now;
        stored_ = nlohmann::json::object();  // removed by another process
        return true;
    }

    std::string reason;
    bool notAFile = false;
    // Read as a regular file within bounds: a FIFO, a device or a folder at the path (or a link to
    // one) is an unreadable file like a damaged one, never a read that blocks or fills memory.
    auto read = readRegularFile(file_, kMaxStoredDefaultsBytes);
    if (const auto* error = std::get_if<FileReadError>(&read)) {
        if (error->code == FileReadError::Code::missing) {  // first launch
            loaded_ = true;
            stamp_ = now;
            return true;
        }
        reason = error->reason;
        notAFile = error->code == FileReadError::Code::notRegularFile;
    } else if (const auto& text = std::get<std::string>(read); text.find_first_not_of(" \t\r\n") == std::string::npos) {
        reason = kEmptyFileReason;
    } else {
        auto parsed = parseBoundedJson(text, reason);
        if (parsed && parsed->is_object()) {
            loaded_ = true;
            stamp_ = now;
            stored_ = std::move(*parsed);
            return true;
        }
        if (parsed) reason = "not a JSON object";
    }

    // Values held already (read earlier, or written by this process) are the user's: the damage
    // happened meanwhile, and what is held goes back to the file under the writers' lock.
    if (!firstLoad && !readOnly_ && !fileLocked) return false;
    loaded_ = true;
    stamp_ = now;

    if (readOnly_) {
        warnings.push_back("User defaults file " + file_.string() + " could not be read (" + reason +
                           "); left in place, " +
                           (firstLoad ? "defaults start empty" : "the values read before are kept"));
        unreadable_ = UnreadableFile{file_.string(), reason, reason == kEmptyFileReason, std::nullopt, false, notAFile};
        return true;
    }
    const bool empty = reason == kEmptyFileReason;
    std::optional<fs::path> aside;
    if (!empty) {
        aside = moveAsideLocked(reason, warnings);
        if (!aside) {  // left in place and read-only: said by moveAsideLocked
            unreadable_->notAFile = notAFile;
            return true;
        }
    }
    if (firstLoad) {
        if (aside)
            warnings.push_back("User defaults file " + file_.string() + " could not be read (" + reason +
                               "); it was kept as " + aside->string() + " and defaults start empty");
        else
            warnings.push_back("User defaults file " + file_.string() + " is empty; defaults start empty");
        unreadable_ = UnreadableFile{
            file_.string(), reason, empty, aside ? std::optional(aside->string()) : std::nullopt, false, notAFile};
        return true;
    }
    persistLocked(warnings);
    const bool restored = !writeFailure_;
    warnings.push_back(
        "User defaults file " + file_.string() + " became unreadable (" + reason + ")" +
        (aside ? "; it was kept as " + aside->string() : std::string()) +
        (restored ? "; the values held were written back" : "; the values held could not be written back"));
    unreadable_ = UnreadableFile{
        file_.string(), reason, empty, aside ? std::optional(aside->string()) : std::nullopt, restored, notAFile};
    return true;
}

std::optional<fs::path> JsonFileUserDefaults::moveAsideLocked(const std::string& reason, Warnings& warnings) const {
    fs::path aside = file_;
    aside += ".corrupt-" + utcStamp(std::chrono::system_clock::now());
    for (int i = 2; fs::exists(aside); ++i) {
        aside = file_;
        aside += ".corrupt-" + utcStamp(std::chrono::system_clock::now()) + "-" + std::to_string(i);
    }
    if (::rename(file_.c_str(), aside.c_str()) == 0) {
        syncFolder(file_.parent_path());
        stamp_ = FileStamp{};
        return aside;
    }
    readOnly_ = true;
    warnings.push_back("User defaults file " + file_.string() + " could not be read (" + reason +
                       ") nor moved aside (" + errnoText(errno) +
                       "); changes to the defaults will not be saved this run");
    unreadable_ = UnreadableFile{file_.string(), reason, false, std::nullopt, false};
    return std::nullopt;
}

void JsonFileUserDefaults::persistLocked(Warnings& warnings) const {
    if (readOnly_) return;
    // Collected here and handed to the caller's list, so fail() needs no list of its own passed in.
    struct Hand {
        Warnings& to;
        Warnings& from;
        ~Hand() {
            for (auto& w : from) to.push_back(std::move(w));
            from.clear();
        }
    } hand{warnings, pendingWarnings_};
    // A link the user keeps in the file's place is written through: the new document replaces the
    // file it names, with that file's mode, and the link stays the user's.
    const auto linked = ownLinkedFile(file_);
    const fs::path target = linked ? linked->path : file_;
    const fs::path dir = target.parent_path();
    std::string error;
    if (!ensureFolder(dir, error)) {
        fail("User defaults not saved: " + error);
        return;
    }
    std::string tempName = (dir / (target.filename().string() + ".tmp-XXXXXX")).string();
    const int fd = ::mkostemp(tempName.data(), O_CLOEXEC);
    if (fd < 0) {
        fail("User defaults not saved: cannot create a file in " + dir.string() + ": " + errnoText(errno));
        return;
    }
    // Strings that are not valid UTF-8 are stored with replacement characters rather than lost.
    const std::string text = stored_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    bool ok = ::fchmod(fd, linked ? linked->mode : 0600) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
    const int writeErrno = errno;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(tempName.c_str(), target.c_str()) == 0) {
        syncFolder(dir);
        stamp_ = stampOf(file_).value_or(FileStamp{});
        writeFailure_.reset();
        return;
    }
    const int err = ok ? errno : writeErrno;
    ::unlink(tempName.c_str());
    fail("User defaults not saved to " + file_.string() + ": " + errnoText(err));
}

void JsonFileUserDefaults::fail(std::string message) const {
    pendingWarnings_.push_back(message);
    writeFailure_ = std::move(message);
}

void JsonFileUserDefaults::report(const Warnings& warnings) const {
    for (const auto& w : warnings) {
        if (reportWarning_)
            reportWarning_(w);
        else
            std::fprintf(stderr, "vantrel: [WARNING] %s\n", w.c_str());
    }
}

template <typename T, typename Read>
std::optional<T> JsonFileUserDefaults::readStored(const std::string& key, Read read) const {
    Warnings warnings;
    std::optional<T> out;
    {
        std::lock_guard lock(mutex_);
        if (!loadLocked(warnings, false)) {
            const FileLock fileLock(file_, readOnly_);
            loadLocked(warnings, true);
        }
        if (auto it = stored_.find(key); it != stored_.end()) out = read(*it);
    }
    report(warnings);
    return out;
}

std::optional<nlohmann::json> JsonFileUserDefaults::value(const std::string& key) const {
    return readStored<nlohmann::json>(key, [](const nlohmann::json& v) -> std::optional<nlohmann::json> {
        if (isMarkerObject(v, kDataMarker)) return std::nullopt;
        return isMarkerObject(v, kJsonMarker) ? v[std::string(kJsonMarker)] : v;
    });
}

std::optional<Bytes> JsonFileUserDefaults::data(const std::string& key) const {
    return readStored<Bytes>(key, storedBytes);
}

std::optional<std::string> JsonFileUserDefaults::storedText(const std::string& key) const {
    return readStored<std::string>(key, [](const nlohmann::json& v) {
        if (const auto bytes = storedBytes(v)) return std::string(bytes->begin(), bytes->end());
        return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);  // as on disk
    });
}

JsonFileUserDefaults::FileLock::FileLock(const fs::path& file, bool readOnly) {
    if (readOnly) return;
    std::error_code ec;
    createPrivateFolders(file.parent_path(), ec);
    fs::path lockFile = file;
    lockFile += ".lock";
    fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;  // a folder we cannot write: the write below fails and says why
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
}

JsonFileUserDefaults::FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

void JsonFileUserDefaults::storeLocked(const std::string& key, nlohmann::json stored, Warnings& warnings) {
    const FileLock lock(file_, readOnly_);
    loadLocked(warnings, true);
    stored_[key] = std::move(stored);
    persistLocked(warnings);
}

void JsonFileUserDefaults::updateData(const std::string& key,
                                      const std::function<std::optional<Bytes>(const std::optional<Bytes>&)>& change) {
    Warnings warnings;
    {
        std::lock_guard lock(mutex_);
        const FileLock fileLock(file_, readOnly_);
        loadLocked(warnings, true);
        std::optional<Bytes> current;
        if (auto it = stored_.find(key); it != stored_.end()) current = storedBytes(*it);
        if (auto next = change(current)) {
            stored_[key] = nlohmann::json{{std::string(kDataMarker), encodeBase64(*next)}};
            persistLocked(warnings);
        }
    }
    report(warnings);
}

std::optional<std::string> JsonFileUserDefaults::writeFailure() const {
    std::lock_guard lock(mutex_);
    return writeFailure_;
}

std::optional<UserDefaults::UnreadableFile> JsonFileUserDefaults::takeUnreadableFile() {
    std::lock_guard lock(mutex_);
    return std::exchange(unreadable_, std::nullopt);
}

void JsonFileUserDefaults::setValue(const std::string& key, const nlohmann::json& v) {
    Warnings warnings;
    {
        std::lock_guard lock(mutex_);
        const bool looksLikeMarker = isMarkerObject(v, kDataMarker) || isMarkerObject(v, kJsonMarker);
        storeLocked(key, looksLikeMarker ? nlohmann::json{{std::string(kJsonMarker), v}} : v, warnings);
    }
    report(warnings);
}

void JsonFileUserDefaults::setData(const std::string& key, const Bytes& bytes) {
    Warnings warnings;
    {
        std::lock_guard lock(mutex_);
        storeLocked(key, nlohmann::json{{std::string(kDataMarker), encodeBase64(bytes)}}, warnings);
    }
    report(warnings);
}

void JsonFileUserDefaults::remove(const std::string& key) {
    Warnings warnings;
    {
        std::lock_guard lock(mutex_);
        const FileLock fileLock(file_, readOnly_);
        loadLocked(warnings, true);
        if (stored_.erase(key) > 0) persistLocked(warnings);
    }
    report(warnings);
}

void JsonFileUserDefaults::removeDomain() {
    Warnings warnings;
    {
        std::lock_guard lock(mutex_);
        const FileLock fileLock(file_, readOnly_);
        loadLocked(warnings, true);
        stored_ = nlohmann::json::object();
        if (!readOnly_ && ::unlink(file_.c_str()) == 0) syncFolder(file_.parent_path());
        stamp_ = FileStamp{};
    }
    report(warnings);
}

}  // namespace vantrel::platform
