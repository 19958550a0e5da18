// Writes a generated archive for the whole-process benchmarks (bench/history/cli-search,
// bench/app/startup): `bench_history_archive FILE COUNT [--without-index]`. The rows are written
// without the search index, which is then built the way the application builds it after its
// first window (the history service's maintenance, in its steps), so the archive is the one a
// user of the application has. With --without-index the archive has no search index yet, as one
// from before the index had.
#include "HistoryCorpus.h"

#include "history/HistoryService.h"
#include "history/HistoryStore.h"
#include "platform/memory/MemoryPlatform.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace fs = std::filesystem;
using namespace vantrel;

int main(int argc, char** argv) {
    if (argc < 3 || (argc == 4 && std::strcmp(argv[3], "--without-index") != 0) || argc > 4) {
        std::fprintf(stderr, "usage: bench_history_archive FILE COUNT [--without-index]\n");
        return 2;
    }
    const fs::path file = argv[1];
    const int count = std::stoi(argv[2]);
    platform::memory::MemoryPlatform platform;  // the store logs through the platform
    const auto now = std::chrono::system_clock::now();
    fs::remove(file);
    { HistoryStore schema(file); }
    {
        sqlite3* db = nullptr;
        if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return 1;
        const char* drop =
            "DROP TRIGGER IF EXISTS history_search_insert; DROP TRIGGER IF EXISTS history_search_delete; "
            "DROP TRIGGER IF EXISTS history_search_update; DROP TABLE IF EXISTS history_search; "
            "DROP TABLE IF EXISTS history_search_progress; VACUUM;";
        const int rc = sqlite3_exec(db, drop, nullptr, nullptr, nullptr);
        sqlite3_close(db);
        if (rc != SQLITE_OK) return 1;
    }
    bench::HistoryCorpus::fill(file, count, now, 20260314);
    if (argc == 3) {
        HistoryService archive(file);
        archive.maintainInBackground();
        platform.loop->runUntilIdle();
    }
    std::printf("%s: %d entries, %.1f MiB\n", file.c_str(), count, static_cast<double>(fs::file_size(file)) / (1 << 20));
    return 0;
}
