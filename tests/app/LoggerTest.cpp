/*
 * Checks the static Logger against an in-memory platform: what reaches the log file, what reaches
 * the system log, and what happens when the file cannot be written. Each test builds a
 * MemoryPlatform before its first Logger call, because the log path and the captured system lines
 * both come from it. The file side covers permissions, rotation, blocked paths and many threads
 * writing at once. The last test covers private values, which the two logs show differently.
 */
#include "app/Logger.h"

#include "platform/memory/MemoryPlatform.h"
#include "support/ReadOnlyPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>

using namespace vantrel;
using namespace vantrel::platform::memory;
namespace fs = std::filesystem;

namespace {
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
// Replaces what the file held, so the size afterwards is exactly n. The parent folder must already
// exist, since ofstream does not make it.
void writeBytes(const fs::path& p, std::size_t n) {
    std::ofstream out(p, std::ios::binary);
    out << std::string(n, 'x');
}
}  // namespace

TEST(Logger, FirstCallCreatesPrivateFileWithOneFormattedLine) {
    MemoryPlatform p;
    Logger::log("Vantrel started");
    auto file = Logger::logFileURL();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->filename(), "vantrel.log");
    const std::string content = readAll(*file);
    // The expected time is the platform's fixed clock written in local time, so the exact match
    // holds only when the zone is UTC.
    EXPECT_EQ(content, Logger::formatLine("2026-03-14 09:00:00", Logger::Category::general, "Vantrel started") + "\n")
        << "(run with TZ=UTC)";
    struct stat st{};
    ASSERT_EQ(::stat(file->c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file->parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    auto lines = p.log->lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].subsystem, "com.vantrel.vantrel");
    EXPECT_EQ(lines[0].category, "general");
}

// A desktop session may run with umask 0: every folder made on the way to the log stays private.
TEST(Logger, MissingParentFoldersArePrivateUnderUmaskZero) {
    MemoryPlatform p;
    const fs::path support = *p.paths->applicationSupport();
    // The folder has to be gone, or the check would see the modes of folders that were there
    // before the Logger made its own.
    fs::remove_all(support);
    // The umask belongs to the whole process, so it is put back right after the one call that
    // needs it, before any assertion can leave the test early.
    const mode_t previous = ::umask(0);
    Logger::log("Vantrel started");
    ::umask(previous);
    const auto file = Logger::logFileURL();
    ASSERT_TRUE(file);
    ASSERT_TRUE(fs::exists(*file));
    // Walks up from the logs folder and stops at the parent of Application Support, so Application
    // Support itself is checked too.
    for (fs::path folder = file->parent_path(); folder != support.parent_path(); folder = folder.parent_path()) {
        struct stat st{};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
}

TEST(Logger, LineFormatAndLevelShorthands) {
    EXPECT_EQ(Logger::formatLine("2026-03-14 09:26:53", Logger::Category::fieldDetection, "x"),
              "[2026-03-14 09:26:53] [fieldDetection][Vantrel] x");
    MemoryPlatform p;
    Logger::warning("disk", Logger::Category::llm);
    Logger::error("boom", Logger::Category::audio);
    auto lines = p.log->lines();
    ASSERT_EQ(lines.size(), 2u);
    // The level shorthand is part of the message text, after category and app name. For errors the
    // next check looks at the type given to the system log instead.
    EXPECT_NE(lines[0].line.find("] [llm][Vantrel] [WARNING] disk"), std::string::npos);
    EXPECT_EQ(lines[1].type, vantrel::platform::LogType::Error);
}

TEST(Logger, RotatesOnlyAboveFiveMebibytes) {
    MemoryPlatform p;
    auto file = *Logger::logFileURL();
    fs::path old = file;
    old += ".old";

    // The size is compared before the new line is added: at exactly the threshold the line is
    // appended, and the file may end up larger than the limit.
    writeBytes(file, Logger::kRotationThresholdBytes);  // exactly 5 MiB: appended to
    Logger::log("a");
    EXPECT_FALSE(fs::exists(old));
    EXPECT_GT(fs::file_size(file), Logger::kRotationThresholdBytes);

    // Ten bytes here against threshold + 1 in the next file: the size of the .old file afterwards
    // shows that it was replaced, not kept or appended to.
    writeBytes(old, 10);  // an older generation is replaced
    writeBytes(file, Logger::kRotationThresholdBytes + 1);
    Logger::log("b");
    EXPECT_EQ(fs::file_size(old), Logger::kRotationThresholdBytes + 1);
    const std::string fresh = readAll(file);
    // One newline means the line that set off the rotation went into the new file and nothing was
    // carried over.
    EXPECT_EQ(std::count(fresh.begin(), fresh.end(), '\n'), 1);
    EXPECT_NE(fresh.find("[Vantrel] b\n"), std::string::npos);
}

TEST(Logger, WithoutApplicationSupportOnlyTheSystemLogGetsTheLine) {
    MemoryPlatform p;
    p.paths->setApplicationSupportAvailable(false);
    Logger::log("multi\nline");
    EXPECT_FALSE(Logger::logFileURL());
    EXPECT_TRUE(p.log->contains("multi\nline"));
    EXPECT_FALSE(fs::exists(p.paths->root() / "Application Support" / "Vantrel" / "logs" / "vantrel.log"));
}

// Something else where the log file should be: no line waits on it (a pipe nobody reads would hold
// every logging thread), what stands there is left as it is, the system log still gets every
// line, and the launch can learn why (Logger::fileFailure) while standard error hears it once.
TEST(Logger, ALogPathThatIsNoFileHoldsNothingUpAndIsSaidOnce) {
    // make puts the obstacle at the log path or above it; reason is a piece of text the reported
    // failure must contain.
    struct Case {
        const char* name;
        std::function<void(const fs::path& file)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"a folder", [](const fs::path& file) { fs::create_directories(file / "inside"); }, "folder"},
        {"a FIFO", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "named pipe"},
        {"a file where the logs folder should be",
         [](const fs::path& file) {
             // The logs folder itself becomes a plain file, so the log path runs through something
             // that is no directory. Its own status is then "not found" before and after the call.
             fs::remove_all(file.parent_path());
             std::ofstream(file.parent_path()) << "notes";
         },
         "Not a directory"},
    };
    ::testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh platform for each case gives a fresh log path, while the capture of standard
        // error spans all three. The single newline counted below therefore shows that the message
        // is not repeated for a new path.
        MemoryPlatform p;
        const auto file = *Logger::logFileURL();
        c.make(file);
        const auto before = fs::symlink_status(file).type();
        Logger::log("Vantrel started");
        EXPECT_TRUE(p.log->contains("Vantrel started"));
        const auto failure = Logger::fileFailure();
        ASSERT_TRUE(failure);
        EXPECT_NE(failure->reason.find(file.string()), std::string::npos) << failure->reason;
        EXPECT_NE(failure->reason.find(c.reason), std::string::npos) << failure->reason;
        EXPECT_TRUE(failure->inTheWay);
        EXPECT_EQ(fs::symlink_status(file).type(), before);
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("Cannot write the log file"), std::string::npos) << said;

    // The failure of the last case must not carry over to a new platform with a usable path.
    MemoryPlatform p;
    EXPECT_FALSE(Logger::fileFailure()) << "a log that can be written has nothing to say";
}

// A data folder that refuses the log's folders (a read-only file system; made here to refuse
// changes, which root ignores in the mode): the reason is why the folder could not be made, not
// that the file's folder is missing, and nothing stands in the way to be moved.
TEST(Logger, ALogFolderThatCannotBeMadeSaysWhy) {
    MemoryPlatform p;
    const fs::path data = p.paths->root() / "Application Support";
    fs::create_directories(data);
    // Has to stay alive until the Logger has tried to make its folders. Where the folder cannot be
    // made read-only, the test is skipped.
    const vantrel::testing::ReadOnlyPath readOnly(data);
    if (!readOnly) GTEST_SKIP() << readOnly.why();
    ::testing::internal::CaptureStderr();
    Logger::log("Vantrel started");
    const auto failure = Logger::fileFailure();
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(failure);
    // Mode bits do not stop root, so its refusal arrives as EPERM; other users get EACCES.
    const std::string cause = std::strerror(::geteuid() == 0 ? EPERM : EACCES);
    EXPECT_EQ(failure->reason, "cannot create the folder " + (data / "Vantrel" / "logs").string() + ": " + cause);
    EXPECT_FALSE(failure->inTheWay);
    EXPECT_TRUE(p.log->contains("Vantrel started"));
}

TEST(Logger, ManyThreadsNeverTearOrLoseLines) {
    MemoryPlatform p;
    // Makes 6,400 lines of at most 260 bytes, about 1.7 MB. Past roughly 20,000 lines the file
    // would cross the rotation threshold, and lines moved to the .old file would look lost here.
    constexpr int kThreads = 16, kLines = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                Logger::log("thread " + std::to_string(t) + " line " + std::to_string(i) + std::string(200, '.'));
        });
    for (auto& th : threads) th.join();

    std::ifstream in(*Logger::logFileURL());
    std::set<std::string> seen;
    std::string line;
    while (std::getline(in, line)) {
        auto at = line.find("[Vantrel] thread ");
        ASSERT_NE(at, std::string::npos) << line;
        ASSERT_TRUE(line.ends_with(std::string(200, '.'))) << "torn line: " << line;
        // The timestamp is cut off, leaving a text made unique by thread and line number, so the
        // size of the set shows whether one is missing.
        seen.insert(line.substr(at));
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
}

TEST(Logger, PrivateValuesStayInThePrivateFileAndAHoldWithholdsThemEverywhere) {
    MemoryPlatform p;
    const auto file = *Logger::logFileURL();
    Logger::info("Transcribed: " + Logger::privateValue("\"meet at noon\"") + " (source=file)");
    EXPECT_TRUE(p.log->contains("[INFO] Transcribed: <private> (source=file)"));
    EXPECT_FALSE(p.log->contains("noon"));
    EXPECT_NE(readAll(file).find("[INFO] Transcribed: \"meet at noon\" (source=file)\n"), std::string::npos);

    {
        // Both holds last until the block ends, so they must be named variables: an unnamed one
        // would be released before the line is logged.
        const auto hold = Logger::withholdPrivateText();
        const auto second = Logger::withholdPrivateText();
        Logger::info("Final: " + Logger::privateValue("hunter2"));
    }
    EXPECT_EQ(readAll(file).find("hunter2"), std::string::npos);
    EXPECT_NE(readAll(file).find("[INFO] Final: <private>\n"), std::string::npos);
    Logger::info("After: " + Logger::privateValue("visible again"));
    EXPECT_NE(readAll(file).find("After: visible again"), std::string::npos);

    // Marker bytes inside a value cannot end it early and leak the rest.
    const std::string tricky = Logger::privateValue(std::string("a\x1f secret \x1e b"));
    EXPECT_EQ(Logger::renderPrivateValues("x " + tricky + " y", false), "x <private> y");
    // With the value shown, the marker bytes inside it are gone but its spaces stay, which leaves
    // two between "secret" and "b".
    EXPECT_EQ(Logger::renderPrivateValues("x " + tricky + " y", true), "x a secret  b y");
    EXPECT_EQ(Logger::renderPrivateValues("no values here", false), "no values here");
}
