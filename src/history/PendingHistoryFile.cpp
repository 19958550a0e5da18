#include "history/PendingHistoryFile.h"

#include "app/KeptAsideNotice.h"
#include "app/Logger.h"
#include "history/HistoryTimestamp.h"
#include "platform/BoundedJson.h"
#include "platform/Platform.h"
#include "platform/PrivateFolders.h"
#include "platform/UtcStamp.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The field names of `vantrel-cli history list`, so the file reads like its output.
json pendingEntryJson(const HistoryEntry& e) {
    auto optional = [](const auto& v) { return v ? json(*v) : json(nullptr); };
    return json{{"originalText", e.originalText},
                {"processedText", optional(e.processedText)},
                {"timestamp", HistoryTimestamp::storedText(e.timestamp)},
                {"duration", optional(e.duration)},
                {"model", optional(e.model)},
                {"audioPath", optional(e.audioPath)},
                {"polishProvider", optional(e.polishProvider)}};
}

// A field left out reads as one left empty.
std::optional<std::string> pendingText(const json& entry, const char* key) {
    if (!entry.contains(key) || entry[key].is_null()) return std::nullopt;
    const auto& value = entry[key];
    if (!value.is_string()) throw std::invalid_argument(std::string(key) + " is not a text");
    return value.get<std::string>();
}

HistoryEntry pendingEntryFrom(const json& j) {
    if (!j.is_object()) throw std::invalid_argument("an entry is not an object");
    HistoryEntry e;
    const auto original = pendingText(j, "originalText");
    if (!original) throw std::invalid_argument("an entry has no original text");
    e.originalText = *original;
    e.processedText = pendingText(j, "processedText");
    const auto stamp = HistoryTimestamp::fromStoredText(pendingText(j, "timestamp").value_or(""));
    if (!stamp) throw std::invalid_argument("an entry has no readable timestamp");
    e.timestamp = *stamp;
    if (j.contains("duration") && !j["duration"].is_null()) {
        if (!j["duration"].is_number()) throw std::invalid_argument("duration is not a number");
        e.duration = j["duration"].get<double>();
    }
    e.model = pendingText(j, "model");
    e.audioPath = pendingText(j, "audioPath");
    e.polishProvider = pendingText(j, "polishProvider");
    return e;
}

// The whole of a regular file opened without following a link; a reason when it is no such file.
std::optional<std::string> readPendingBytes(int fd, std::string& bytes) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    if (static_cast<std::size_t>(st.st_size) > PendingHistoryFile::kMaxBytes)
        return "larger than any list Vantrel writes";
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::strerror(errno);
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return std::nullopt;
}

// One writer at a time across processes, for as long as the object lives. Without a lock file (a
// folder that cannot be written) nothing is held, and the write that follows fails and says why.
class PendingListLock {
public:
    explicit PendingListLock(const fs::path& file)
        : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
        if (fd_ < 0) return;
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {}
    }
    ~PendingListLock() {
        if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
    }
    PendingListLock(const PendingListLock&) = delete;
    PendingListLock& operator=(const PendingListLock&) = delete;

private:
    int fd_;
};

fs::path withSuffix(fs::path file, const char* suffix) {
    file += suffix;
    return file;
}

}  // namespace

PendingHistoryFile::PendingHistoryFile(const fs::path& databaseFile)
    : file_(withSuffix(databaseFile, kSuffix)), lockFile_(withSuffix(databaseFile, kLockSuffix)) {}

bool PendingHistoryFile::exists() const {
    struct stat st {};
    return ::lstat(file_.c_str(), &st) == 0;
}

bool PendingHistoryFile::update(const std::function<bool(std::vector<HistoryEntry>&)>& change, std::string& error) {
    const PendingListLock lock(lockFile_);
    auto entries = read(error);
    if (!entries) {
        std::vector<HistoryEntry> none;
        change(none);
        return false;
    }
    if (!change(*entries)) return true;
    return write(*entries, error);
}

std::optional<std::vector<HistoryEntry>> PendingHistoryFile::read(std::string& error) {
    // Non-blocking, so a FIFO put in its place cannot hold the history queue.
    const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT) return std::vector<HistoryEntry>{};
    std::string bytes;
    std::optional<std::string> unreadable;
    if (fd < 0) {
        unreadable = errno == ELOOP ? "a symbolic link, which Vantrel does not follow" : std::strerror(errno);
    } else {
        unreadable = readPendingBytes(fd, bytes);
        ::close(fd);
    }
    if (!unreadable) {
        std::string parseError;
        if (const auto parsed = platform::parseBoundedJson(bytes, parseError)) {
            try {
                if (!parsed->is_object() || !parsed->contains("entries") || !(*parsed)["entries"].is_array())
                    throw std::invalid_argument("no list of entries");
                std::vector<HistoryEntry> entries;
                for (const auto& entry : (*parsed)["entries"]) entries.push_back(pendingEntryFrom(entry));
                return entries;
            } catch (const std::exception& e) {
                unreadable = e.what();
            }
        } else {
            unreadable = parseError;
        }
    }
    if (!keepAside(*unreadable, error)) return std::nullopt;
    return std::vector<HistoryEntry>{};
}

bool PendingHistoryFile::write(const std::vector<HistoryEntry>& entries, std::string& error) {
    if (entries.empty()) {
        if (::unlink(file_.c_str()) == 0 || errno == ENOENT) return true;
        error = std::strerror(errno);
        return false;
    }
    json list = json::array();
    for (const auto& entry : entries) list.push_back(pendingEntryJson(entry));
    // A text that is not UTF-8 (only `vantrel-cli history add` can bring one) keeps its readable part.
    const std::string text =
        json{{"entries", std::move(list)}}.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    // A whole new file, then a rename over the old one: a crash leaves the old list or the new one.
    // A link or file left at the temporary name goes first; unlinking removes the link, not its target.
    const fs::path temporary = withSuffix(file_, ".new");
    ::unlink(temporary.c_str());
    if (!platform::writeNewPrivateFile(temporary, std::vector<std::uint8_t>(text.begin(), text.end()))) {
        error = std::strerror(errno);
        return false;
    }
    if (::rename(temporary.c_str(), file_.c_str()) != 0) {
        error = std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    if (const int folder = ::open(file_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder >= 0) {
        ::fsync(folder);  // the rename itself survives a power cut
        ::close(folder);
    }
    return true;
}

bool PendingHistoryFile::keepAside(const std::string& reason, std::string& error) {
    const std::string stamp = ".unreadable-" + platform::utcStamp(platform::Platform::clock().wallNow());
    fs::path aside = withSuffix(file_, stamp.c_str());
    struct stat st {};
    for (int n = 2; ::lstat(aside.c_str(), &st) == 0; ++n)
        aside = withSuffix(file_, (stamp + "-" + std::to_string(n)).c_str());
    // A link is moved as a link: whatever it names is left as it is.
    if (::rename(file_.c_str(), aside.c_str()) != 0) {
        error = "the list of entries waiting for the history file is unreadable (" + reason +
                ") and could not be moved aside: " + std::strerror(errno);
        Logger::error(error);
        return false;
    }
    Logger::warning("Unreadable list of history entries waiting to be saved kept aside as " +
                    aside.filename().string() + " (" + reason + ")");
    KeptAsideNotice::shared().report(
        KeptAsideNotice::Kind::historyPending,
        "Vantrel could not read its list of dictations waiting to be added to your history (" + reason +
            "). Those dictations are not in your history; the list is kept as " + aside.string() + ".");
    return true;
}

}  // namespace vantrel
