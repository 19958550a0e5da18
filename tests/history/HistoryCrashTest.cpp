#include "history/HistoryStore.h"

#include "HistoryTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

using namespace vantrel;
using namespace vantrel::testing;
using platform::memory::MemoryPlatform;
namespace fs = std::filesystem;

namespace {

constexpr int kSaves = 1000;
constexpr int kKillAfter = 300;

std::string textOf(std::int64_t n) {
    // A few kilobytes, so that a save spans pages and the kill can land inside one.
    return "entry " + std::to_string(n) + " " + std::string(static_cast<std::size_t>(1000 + (n * 37) % 3000), 'a' + n % 26);
}

// The writer: saves through its own store and reports each row id once the save has returned.
[[noreturn]] void runWriter(const fs::path& file, int reportFd) {
    HistoryStore store(file);
    for (int i = 1; i <= kSaves; ++i) {
        const auto id = store.insert(draft(textOf(i), utc(2026, 3, 14) + std::chrono::seconds(i), "local_llm"));
        if (!id || ::write(reportFd, &*id, sizeof *id) != sizeof *id) ::_exit(3);
    }
    ::_exit(0);
}

TEST(HistoryCrash, WriterKilledMidwayLeavesASoundDatabaseWithEveryCommittedEntry) {
    MemoryPlatform p;
    const fs::path file = p.paths->root() / "Vantrel" / "history.sqlite";
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        runWriter(file, pipeFds[1]);
    }
    ::close(pipeFds[1]);

    std::vector<std::int64_t> committed;
    std::int64_t id = 0;
    while (::read(pipeFds[0], &id, sizeof id) == sizeof id) {
        committed.push_back(id);
        if (committed.size() == kKillAfter) ::kill(child, SIGKILL);
    }
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer finished before it was killed";
    ASSERT_GE(committed.size(), static_cast<std::size_t>(kKillAfter));
    ASSERT_LT(committed.size(), static_cast<std::size_t>(kSaves));

    {
        RawDatabase raw(file);
        EXPECT_EQ(raw.scalar("PRAGMA integrity_check"), "ok");
        const auto rows = raw.column("SELECT id || ':' || length(original_text) FROM history_entries ORDER BY id");
        // Every reported save is there; at most the one in flight when the kill came is there too.
        ASSERT_GE(rows.size(), committed.size());
        ASSERT_LE(rows.size(), committed.size() + 1);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto n = static_cast<std::int64_t>(i + 1);
            EXPECT_EQ(rows[i], std::to_string(n) + ":" + std::to_string(textOf(n).size()));
        }
        for (std::size_t i = 0; i < committed.size(); ++i) EXPECT_EQ(committed[i], static_cast<std::int64_t>(i + 1));
    }

    // The next launch opens it as usual and carries on numbering.
    HistoryStore store(file);
    ASSERT_TRUE(store.isAvailable());
    const auto newest = store.fetch({}, 1, utc(2026, 3, 15));
    ASSERT_EQ(newest.size(), 1u);
    EXPECT_EQ(newest[0].originalText, textOf(newest[0].id));
    EXPECT_EQ(store.insert(draft("after the crash", utc(2026, 3, 15))), newest[0].id + 1);
}

}  // namespace
