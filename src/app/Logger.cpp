#include "app/Logger.h"

#include "platform/Platform.h"
#include "platform/PrivateFolders.h"
#include "platform/RegularFileRead.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// One lock around rotation and append: lines from many threads never interleave or get lost in
// a rename.
std::mutex& fileMutex() {
    static std::mutex m;
    return m;
}

// Control characters that never occur in dictated text; any that do are dropped from the value, so
// a value can never close its own marking early.
constexpr char kPrivateOpen = '\x1e';
constexpr char kPrivateClose = '\x1f';

std::atomic<int>& withheldHolds() {
    static std::atomic<int> holds{0};
    return holds;
}

std::string localTimestamp(platform::WallTime now) {
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// The log folder is created once per location (tests swap the service set, and with it the folder).
struct PreparedLogFolder {
    std::mutex mutex;
    fs::path file;
    std::error_code folderError;  // why the folder could not be made, when it could not
};

// Never destroyed: any thread may log while static objects go away at exit.
PreparedLogFolder& preparedLogFolder() {
    static auto* const prepared = new PreparedLogFolder;
    return *prepared;
}

std::optional<fs::path> resolveLogFile(const platform::Paths& paths) {
    auto support = paths.applicationSupport();
    if (!support) return std::nullopt;
    const fs::path vantrelDir = *support / platform::kVantrelFolderName;
    const fs::path logs = vantrelDir / "logs";
    fs::path file = logs / "vantrel.log";
    auto& prepared = preparedLogFolder();
    std::lock_guard lock(prepared.mutex);
    if (prepared.file != file) {
        std::error_code ec;
        // The log names files and errors the user would not publish: keep it private, including
        // any parent folder made for it (a umask of 0 would leave them open to everyone).
        platform::createPrivateFolders(logs, ec);
        ::chmod(vantrelDir.c_str(), 0700);
        ::chmod(logs.c_str(), 0700);
        prepared.file = file;
        prepared.folderError = ec;
    }
    return file;
}

// Why the folder of `file` could not be made, when that is why the file cannot be opened.
std::error_code folderErrorOf(const fs::path& file) {
    auto& prepared = preparedLogFolder();
    std::lock_guard lock(prepared.mutex);
    return prepared.file == file ? prepared.folderError : std::error_code();
}

void rotateIfNeeded(const fs::path& file) {
    struct stat st{};
    if (::stat(file.c_str(), &st) != 0) return;
    if (static_cast<std::uintmax_t>(st.st_size) <= Logger::kRotationThresholdBytes) return;
    fs::path old = file;
    old += ".old";
    std::error_code ec;
    fs::remove(old, ec);
    fs::rename(file, old, ec);
}

// The log file open for appending, or -1 with `failure` saying why not. What stands at its path may
// be a folder, or a pipe, which would hold every logging thread until someone reads it; its
// folder may be missing because it could not be made (a read-only file system).
int openLogFile(const fs::path& file, Logger::FileFailure& failure) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
    struct stat st{};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
    const int error = errno;
    if (fd >= 0) ::close(fd);
    const auto folderError = folderErrorOf(file);
    if (fd >= 0 || (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode))) {
        failure = {file.string() + ": " + platform::notARegularFile(st.st_mode), true};
    } else if (error == ENOENT && folderError) {
        // A file where a folder should be is in the way; a read-only or full file system is not.
        failure = {"cannot create the folder " + file.parent_path().string() + ": " + folderError.message(),
                   folderError == std::errc::not_a_directory};
    } else {
        failure = {file.string() + ": " + std::strerror(error), error == ENOTDIR};
    }
    return -1;
}

// Said once per run on standard error: the user's notice comes from the launch (Logger::fileFailure).
void tellFileFailure(const Logger::FileFailure& failure) {
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
        std::fprintf(stderr, "vantrel: [WARNING] Cannot write the log file (%s); log lines go to the system log only\n",
                     failure.reason.c_str());
}

void appendToFile(const fs::path& file, std::string_view line) {
    std::lock_guard lock(fileMutex());
    rotateIfNeeded(file);
    std::string entry(line);
    entry.push_back('\n');
    Logger::FileFailure failure;
    const int fd = openLogFile(file, failure);
    if (fd < 0) {
        tellFileFailure(failure);
        return;
    }
    const char* p = entry.data();
    std::size_t left = entry.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n <= 0) break;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    ::close(fd);
}

}  // namespace

std::string_view Logger::categoryName(Category category) {
    switch (category) {
        case Category::general: return "general";
        case Category::audio: return "audio";
        case Category::transcription: return "transcription";
        case Category::settings: return "settings";
        case Category::shortcut: return "shortcut";
        case Category::llm: return "llm";
        case Category::fieldDetection: return "fieldDetection";
    }
    return "general";
}

std::string Logger::formatLine(std::string_view timestamp, Category category, std::string_view message) {
    std::string line;
    line.reserve(timestamp.size() + message.size() + 32);
    line.append("[").append(timestamp).append("] [").append(categoryName(category)).append("][Vantrel] ");
    line.append(message);
    return line;
}

std::string Logger::privateValue(std::string_view text) {
    std::string value;
    value.reserve(text.size() + 2);
    value.push_back(kPrivateOpen);
    for (char c : text)
        if (c != kPrivateOpen && c != kPrivateClose) value.push_back(c);
    value.push_back(kPrivateClose);
    return value;
}

std::shared_ptr<void> Logger::withholdPrivateText() {
    withheldHolds().fetch_add(1);
    return std::shared_ptr<void>(nullptr, [](void*) { withheldHolds().fetch_sub(1); });
}

std::string Logger::renderPrivateValues(std::string_view message, bool reveal) {
    if (message.find(kPrivateOpen) == std::string_view::npos) return std::string(message);
    std::string out;
    out.reserve(message.size());
    bool inside = false;
    for (char c : message) {
        if (c == kPrivateOpen && !inside) {
            inside = true;
            if (!reveal) out.append(kPrivatePlaceholder);
        } else if (c == kPrivateClose && inside) {
            inside = false;
        } else if (!inside || reveal) {
            out.push_back(c);
        }
    }
    return out;
}

std::optional<std::filesystem::path> Logger::logFileURL() {
    return resolveLogFile(platform::Platform::paths());
}

std::optional<Logger::FileFailure> Logger::fileFailure() {
    const auto file = logFileURL();
    if (!file) return std::nullopt;
    std::lock_guard lock(fileMutex());
    FileFailure failure;
    const int fd = openLogFile(*file, failure);
    if (fd < 0) {
        tellFileFailure(failure);
        return failure;
    }
    ::close(fd);
    return std::nullopt;
}

void Logger::log(std::string_view message, Category category, Type type) {
    const auto services = platform::Platform::current();
    const std::string line = formatLine(localTimestamp(services.clock->wallNow()), category, message);
    const std::string shared = renderPrivateValues(line, false);
    services.systemLog->write(kSubsystem, categoryName(category), type, shared);
    if (auto file = resolveLogFile(*services.paths))
        appendToFile(*file, withheldHolds().load() > 0 ? shared : renderPrivateValues(line, true));
}

void Logger::info(std::string_view message, Category category) {
    log(std::string("[INFO] ").append(message), category, Type::Info);
}
void Logger::warning(std::string_view message, Category category) {
    log(std::string("[WARNING] ").append(message), category, Type::Default);
}
void Logger::error(std::string_view message, Category category) {
    log(std::string("[ERROR] ").append(message), category, Type::Error);
}

}  // namespace vantrel
