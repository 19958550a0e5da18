#include "platform/linux/desktop/TerminalSession.h"

#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace vantrel::platform::desktop {
namespace {

namespace fs = std::filesystem;

// The files of Konsole's terminal: the part KDE applications load (konsolepart.so, a plugin) and
// the library it is made of.
constexpr std::string_view kKonsolePartFiles[] = {"konsolepart.", "libkonsoleprivate."};

// Unix98 pseudo-terminal slaves (/dev/pts/N) have these device majors.
constexpr unsigned kFirstPtyMajor = 136, kLastPtyMajor = 143;

struct Stat {
    int pid = 0, ppid = 0, session = 0;
    unsigned ttyMajor = 0;
};

// The fields of /proc/<pid>/stat this needs. The command name (second field) may hold spaces and
// parentheses: the fields after it are counted from its last ')'.
std::optional<Stat> readStat(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    const auto close = line.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    Stat stat;
    std::from_chars(line.data(), line.data() + line.size(), stat.pid);
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    long pgrp = 0, tty = 0;
    if (!(rest >> state >> stat.ppid >> pgrp >> stat.session >> tty)) return std::nullopt;
    stat.ttyMajor = static_cast<unsigned>((tty >> 8) & 0xfff);
    return stat;
}

bool leadsPtySession(const Stat& child) {
    return child.session == child.pid && child.ttyMajor >= kFirstPtyMajor && child.ttyMajor <= kLastPtyMajor;
}

// The children of `pid`, from each thread's list (a child belongs to the thread that forked it),
// or from the whole process table where the kernel keeps no such list.
std::vector<int> childrenOf(int pid, const fs::path& proc) {
    std::vector<int> children;
    std::error_code ec;
    bool listed = false;
    for (const auto& task : fs::directory_iterator(proc / std::to_string(pid) / "task", ec)) {
        std::ifstream in(task.path() / "children");
        if (!in) continue;
        listed = true;
        for (int child; in >> child;) children.push_back(child);
    }
    if (listed) return children;
    for (const auto& entry : fs::directory_iterator(proc, ec)) {
        const auto name = entry.path().filename().string();
        int candidate = 0;
        if (std::from_chars(name.data(), name.data() + name.size(), candidate).ec != std::errc{}) continue;
        if (const auto stat = readStat(entry.path() / "stat"); stat && stat->ppid == pid) children.push_back(candidate);
    }
    return children;
}

}  // namespace

bool showsKonsolePart(int pid, const fs::path& proc) {
    if (pid <= 0) return false;
    std::ifstream maps(proc / std::to_string(pid) / "maps");
    for (std::string line; std::getline(maps, line);) {
        // The mapped file's path is the last field; its name is what is looked for.
        const auto slash = line.rfind('/');
        if (slash == std::string::npos) continue;
        const std::string_view name = std::string_view(line).substr(slash + 1);
        for (const auto file : kKonsolePartFiles)
            if (name.starts_with(file)) return true;
    }
    return false;
}

bool runsTerminalSession(int pid, const fs::path& proc) {
    if (pid <= 0) return false;
    for (const int child : childrenOf(pid, proc))
        if (const auto stat = readStat(proc / std::to_string(child) / "stat"); stat && leadsPtySession(*stat))
            return true;
    return false;
}

}  // namespace vantrel::platform::desktop
