/*
 * Exercises the Linux platform helpers with made-up input where the answer must be fixed, and with
 * the real file system, processes and machine where behaviour depends on them. Path lookups take
 * their variables from a map instead of the process environment, and tests that need files build
 * them in a folder of their own which goes away at scope end. Parsers are fed text directly, then
 * once more through files. The process tests start real programs under time limits, so a blocked
 * child shows up as a timeout rather than a hang.
 */
#include "platform/linux/core/ChildProcess.h"
#include "platform/linux/core/LinuxPermissions.h"
#include "platform/linux/core/LinuxSystemInfo.h"
#include "platform/linux/core/SyslogSystemLog.h"
#include "platform/linux/core/XdgPaths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <syslog.h>
#include <fstream>
#include <map>
#include <set>

using namespace vantrel::platform;
namespace fs = std::filesystem;

namespace {

// Owns a fresh folder for one test. Declare it before anything that uses the path, since the
// destructor deletes the whole tree.
struct TempRoot {
    fs::path path;
    TempRoot() {
        std::string pattern = (fs::temp_directory_path() / "vantrel-paths-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs the string's own writable buffer, and the
        // path can be taken only afterwards.
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        path = pattern;
    }
    ~TempRoot() {
        std::error_code ec;
        // Owner rights come back first, because a folder without them could not be emptied. The
        // error code overloads keep the destructor from throwing.
        fs::permissions(path, fs::perms::owner_all, ec);
        fs::remove_all(path, ec);
    }
};

// Builds a lookup over a fixed set of variables. A missing name gives nullopt while an empty value
// gives an empty string, so tests can tell unset from empty. The map is moved into the lambda,
// which therefore outlives the argument.
XdgPaths::Environment envOf(std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

// Uses lstat so that a symbolic link reports its own mode and not its target's. A path that cannot
// be examined gives 0, which no expected mode here equals.
unsigned permissionBitsOf(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

}  // namespace

TEST(XdgPaths, FollowsXdgVariablesAndIgnoresRelativeOnes) {
    TempRoot t;
    XdgPaths set(envOf({{"HOME", "/home/ada"},
                        {"XDG_DATA_HOME", "/data"},
                        {"XDG_CACHE_HOME", "/cache"},
                        {"XDG_CONFIG_HOME", "/conf"},
                        {"TMPDIR", t.path.string()}}));
    EXPECT_EQ(set.applicationSupport(), fs::path("/data"));
    EXPECT_EQ(set.caches(), fs::path("/cache"));
    EXPECT_EQ(set.configHome(), fs::path("/conf"));

    // Three ways of having no usable value: relative for data, empty for cache, absent for config.
    // Each falls back to a folder under HOME.
    XdgPaths defaults(envOf({{"HOME", "/home/ada"}, {"XDG_DATA_HOME", "relative/data"}, {"XDG_CACHE_HOME", ""}}));
    EXPECT_EQ(defaults.applicationSupport(), fs::path("/home/ada/.local/share"));
    EXPECT_EQ(defaults.caches(), fs::path("/home/ada/.cache"));
    EXPECT_EQ(defaults.configHome(), fs::path("/home/ada/.config"));
    EXPECT_EQ(defaults.documents(), fs::path("/home/ada/Documents"));
}

TEST(XdgPaths, DocumentsComeFromUserDirs) {
    TempRoot t;
    fs::create_directories(t.path / "conf");
    std::ofstream(t.path / "conf" / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                         "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                         "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    // The $HOME in the file is expanded from the supplied environment, so "$HOME/Dokumente"
    // becomes /home/ada/Dokumente whoever runs the test.
    XdgPaths paths(envOf({{"HOME", "/home/ada"}, {"XDG_CONFIG_HOME", (t.path / "conf").string()}}));
    EXPECT_EQ(paths.documents(), fs::path("/home/ada/Dokumente"));
}

TEST(XdgPaths, TemporaryFolderIsPrivateAndNeverOneSomeoneElsePlanted) {
    TempRoot t;
    const auto environment =
        envOf({{"HOME", "/home/ada"}, {"TMPDIR", t.path.string()}, {"XDG_CACHE_HOME", (t.path / "cache").string()}});
    XdgPaths paths(environment);
    // The name carries the user id, so user 1000 gets vantrel-1000 and users sharing one TMPDIR do
    // not collide.
    const fs::path expected = t.path / ("vantrel-" + std::to_string(::getuid()));

    // Ours but too open: tightened and used.
    fs::create_directory(expected);
    ::chmod(expected.c_str(), 0777);
    EXPECT_EQ(paths.temporary(), expected);
    EXPECT_EQ(permissionBitsOf(expected), 0700u);

    // Removed behind our back (a temp cleaner): made again.
    fs::remove(expected);
    // Same object as before: the folder has to be checked on each call, as a remembered path would
    // now point at nothing.
    EXPECT_EQ(paths.temporary(), expected);
    EXPECT_TRUE(fs::is_directory(expected));

    // The name is a link planted to point elsewhere, or another user's folder: neither is used. The
    // folder instead is one in the user's own cache folder, the same one for every process, so a
    // second launch finds what the first keeps there; no folder is made per process.
    const fs::path fallback = t.path / "cache" / XdgPaths::kTemporaryFallbackName;
    fs::remove(expected);
    fs::create_directory(t.path / "elsewhere");
    fs::create_directory_symlink(t.path / "elsewhere", expected);
    EXPECT_EQ(paths.temporary(), fallback);
    EXPECT_EQ(permissionBitsOf(fallback), 0700u);
    // A new object shares no state with the first, so agreement must come from the environment and
    // the disk alone.
    EXPECT_EQ(XdgPaths(environment).temporary(), fallback) << "another process";
    // Giving a folder to another user takes root, so ordinary runs leave this case out.
    if (::geteuid() == 0) {
        // Removes the link itself, not its target, so "elsewhere" is still there for the listing
        // below.
        fs::remove(expected);
        fs::create_directory(expected);
        ASSERT_EQ(::chown(expected.c_str(), 65534, 65534), 0);
        EXPECT_EQ(XdgPaths(environment).temporary(), fallback) << "another user's folder";
    }
    // With or without root, the planted name still exists here, as a link or as a folder. Any
    // extra entry would be a folder made per process.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(t.path)) names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"cache", "elsewhere", expected.filename().string()}));

    // Nowhere private to be had: said, not made up.
    std::ofstream(t.path / "file") << "not a folder";
    XdgPaths nowhere(envOf({{"HOME", "/home/ada"},
                            {"TMPDIR", t.path.string()},
                            {"XDG_CACHE_HOME", (t.path / "file" / "cache").string()}}));
    EXPECT_THROW(nowhere.temporary(), std::runtime_error);
}

TEST(LinuxSystemInfo, ParsesOsReleaseWithQuotesAndEscapes) {
    // Covers both quote styles, a bare value, a carriage return before the newline, and a line
    // without "=", which is skipped without losing the rest.
    const auto r = LinuxSystemInfo::parseOsRelease(
        "# comment\n"
        "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
        "NAME=\"Debian GNU/Linux\"\n"
        "VERSION_ID=\"12\"\r\n"
        "VERSION='12 (bookworm)'\n"
        "ID=debian\n"
        "BROKEN LINE\n");
    EXPECT_EQ(r.name, "Debian GNU/Linux");
    EXPECT_EQ(r.version, "12 (bookworm)");
    EXPECT_EQ(r.versionId, "12");
    EXPECT_EQ(r.prettyName, "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(LinuxSystemInfo::parseOsRelease("NAME=\"A \\\"quoted\\\" \\$name\"").name, "A \"quoted\" $name");
    EXPECT_EQ(LinuxSystemInfo::parseOsRelease("NAME=Arch").name, "Arch");
}

TEST(LinuxSystemInfo, VersionIdsAndMemoryRounding) {
    struct Case {
        const char* id;
        int major, minor, patch;
    };
    // Missing parts count as 0 and parts are read as decimal, so "22.04" gives minor 4. Text
    // without a number gives all zeros.
    for (const Case& c : {Case{"12", 12, 0, 0}, Case{"22.04", 22, 4, 0}, Case{"15.5.1", 15, 5, 1},
                          Case{"rolling", 0, 0, 0}, Case{"", 0, 0, 0}}) {
        const auto v = LinuxSystemInfo::parseVersionId(c.id);
        EXPECT_EQ(v.major, c.major) << c.id;
        EXPECT_EQ(v.minor, c.minor) << c.id;
        EXPECT_EQ(v.patch, c.patch) << c.id;
    }
    constexpr std::uint64_t GiB = 1ULL << 30;
    // What a 16 GiB machine reports: a little less than 16 GiB.
    EXPECT_EQ(LinuxSystemInfo::parseMemTotal("MemTotal:       16318412 kB\nMemFree: 1 kB\n"), 16318412ULL * 1024);
    // 16318412 kB is about 15.56 GiB, which rounds up to 16. An exact multiple stays put, and one
    // byte more moves to the next GiB.
    EXPECT_EQ(LinuxSystemInfo::roundUpToGiB(16318412ULL * 1024), 16 * GiB);
    EXPECT_EQ(LinuxSystemInfo::roundUpToGiB(8 * GiB), 8 * GiB);
    EXPECT_EQ(LinuxSystemInfo::roundUpToGiB(8 * GiB + 1), 9 * GiB);
    EXPECT_FALSE(LinuxSystemInfo::parseMemTotal("MemFree: 12 kB\n"));
}

TEST(LinuxSystemInfo, ReadsThisMachineAndFallsBackWithoutOsRelease) {
    TempRoot t;
    std::ofstream(t.path / "os-release") << "NAME=\"Testix\"\nVERSION_ID=3.1\n";
    std::ofstream(t.path / "meminfo") << "MemTotal: 1000 kB\n";
    // The candidates are tried in order, so the missing first file leads to the second. That one
    // has no VERSION, and the version string then comes from VERSION_ID.
    LinuxSystemInfo info("1.2.3", {t.path / "missing", t.path / "os-release"}, t.path / "meminfo");
    EXPECT_EQ(info.osName(), "Testix");
    EXPECT_EQ(info.osVersionString(), "3.1");
    EXPECT_EQ(info.osVersion().minor, 1);
    // 1000 kB is far below one GiB and still rounds up to a whole one.
    EXPECT_EQ(info.physicalMemoryBytes(), 1ULL << 30);
    EXPECT_EQ(info.bundleVersion(), "1.2.3");
    EXPECT_GE(info.processorCount(), 1);
    EXPECT_FALSE(info.architecture().empty());
    EXPECT_TRUE(fs::exists(info.executablePath()));

    LinuxSystemInfo bare("1", {t.path / "missing"}, t.path / "missing");
    EXPECT_EQ(bare.osName(), "Linux");
    EXPECT_EQ(bare.osVersionString(), "unknown");
    EXPECT_GT(bare.physicalMemoryBytes(), 0u);  // from sysconf
}

TEST(LinuxPermissions, SpeechFollowsTheModelAndTrustIsKeptOnceGranted) {
    int probes = 0;
    bool answer = false;
    bool modelInstalled = false;
    // Both callbacks capture by reference, so changing the locals below changes what the next
    // query sees.
    LinuxPermissions permissions([&] { return modelInstalled; },
                                 [&] {
                                     ++probes;
                                     return answer;
                                 });
    EXPECT_EQ(permissions.speechRecognitionStatus(), PermissionStatus::Denied);
    PermissionStatus requested = PermissionStatus::NotDetermined;
    permissions.requestSpeechRecognition([&](PermissionStatus s) { requested = s; });
    // Checked straight after the request, so the callback must have run before the request
    // returned.
    EXPECT_EQ(requested, PermissionStatus::Denied);
    EXPECT_EQ(permissions.microphoneStatus(), PermissionStatus::Authorized);
    // Asked afresh each time: a package installed while Vantrel runs is seen at once.
    modelInstalled = true;
    EXPECT_EQ(permissions.speechRecognitionStatus(), PermissionStatus::Authorized);

    // A refusal is not remembered: the second query probes again and gets the grant. The third is
    // answered from that grant although the probe would now say no, which leaves the count at 2.
    EXPECT_FALSE(permissions.isAccessibilityTrusted(false));
    answer = true;
    EXPECT_TRUE(permissions.isAccessibilityTrusted(true));
    answer = false;
    EXPECT_TRUE(permissions.isAccessibilityTrusted(false));
    EXPECT_EQ(probes, 2);

    // An empty model check counts as no model installed instead of being called.
    LinuxPermissions noProbe(nullptr, [] { return false; });
    EXPECT_EQ(noProbe.speechRecognitionStatus(), PermissionStatus::Denied);
}

TEST(SyslogSystemLog, MapsTypesToPriorities) {
    EXPECT_EQ(SyslogSystemLog::priorityFor(LogType::Error), LOG_ERR);
    EXPECT_EQ(SyslogSystemLog::priorityFor(LogType::Info), LOG_INFO);
    EXPECT_EQ(SyslogSystemLog::priorityFor(LogType::Default), LOG_NOTICE);
    // A line with format directives is logged as text, not interpreted.
    SyslogSystemLog().write("com.vantrel.vantrel", "general", LogType::Debug, "%s%s%n %x");
}

TEST(ChildProcess, DrainsAChattyChildAndReportsItsStatus) {
    // 4 MB on stdout and on stderr: far more than a pipe holds.
    const auto r = runChildProcess(
        {"/bin/sh", "-c", "head -c 4000000 /dev/zero; head -c 4000000 /dev/zero >&2; exit 3"}, Duration{30}, 1000);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 3);
    EXPECT_EQ(r.standardOutput.size(), 1000u);
    EXPECT_EQ(r.standardError.size(), 1000u);

    // Arguments are passed as they are: no shell sees them.
    const auto echo = runChildProcess({"/bin/echo", "$(id)", "a;b"}, Duration{10});
    EXPECT_EQ(echo.standardOutput, "$(id) a;b\n");
    EXPECT_EQ(echo.exitStatus, 0);
}

TEST(ChildProcess, MissingProgramAndTimeout) {
    const auto missing = runChildProcess({"/nonexistent/program"}, Duration{5});
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.error.empty());

    const auto start = std::chrono::steady_clock::now();
    // The limit is far below the child's 30 seconds. A timed-out child still counts as started but
    // has no exit status, and the bound of 10 seconds shows the call did not wait for the sleep to
    // finish.
    const auto slow = runChildProcess({"/bin/sleep", "30"}, Duration{0.2});
    EXPECT_TRUE(slow.started);
    EXPECT_TRUE(slow.timedOut);
    EXPECT_FALSE(slow.exitStatus);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}
