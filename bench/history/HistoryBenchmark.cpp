// The history archive on a generated database of 100,000 entries: saving, the reads the
// application makes (recent list, History page filters, statistics) and retention, each next to
// the same SQL run by the sqlite3 shell on the same file.
#include "HistoryCorpus.h"
#include "SqliteShellTimer.h"

#include "app/ProviderIds.h"
#include "history/HistoryCalendar.h"
#include "history/HistorySearchIndex.h"
#include "history/HistoryService.h"
#include "history/HistoryStore.h"
#include "history/HistoryTimestamp.h"
#include "platform/linux/core/ThreadDispatchQueue.h"
#include "platform/memory/MemoryPlatform.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>

namespace fs = std::filesystem;
using namespace vantrel;
using vantrel::bench::HistoryCorpus;
using vantrel::bench::SqliteShellTimer;

namespace {

constexpr int kEntries = 100'000;
// With the seed fixed, the texts and the ages of the entries are the same on every run; the
// timestamps are these ages counted back from the platform's clock.
constexpr std::uint64_t kSeed = 20260314;
constexpr int kRetentionDays = 365;  // of two years: deletes about half

// One read, run through the service and as SQL in the shell. The target is only printed beside the
// measured time; nothing compares the two.
struct Query {
    const char* name;
    HistoryFilter filter;
    int limit;
    const char* target;
};

// Built on the first call and then shared by the registered benchmarks and the shell comparison,
// so both measure the same reads. The last entry's limit of 100'000 has to follow kEntries if that
// grows, or it no longer returns every row.
const std::vector<Query>& queries() {
    static const std::vector<Query> list = {
        {"newest 5 (recent list)", {}, 5, "< 1 ms"},
        {"newest 50 (History page)", {}, 50, "< 1 ms"},
        {"search rare word", {HistoryCorpus::kRareWord, std::nullopt, HistoryDateRange::all}, 50, "< 20 ms"},
        {"search common word", {HistoryCorpus::kCommonWord, std::nullopt, HistoryDateRange::all}, 50, "< 20 ms"},
        {"provider local_llm (35%)", {"", kLegacyServerProviderId, HistoryDateRange::all}, 50, "< 20 ms"},
        {"provider snippet (2%)", {"", kSnippetProviderId, HistoryDateRange::all}, 50, "< 20 ms"},
        {"today", {"", std::nullopt, HistoryDateRange::today}, 50, "< 20 ms"},
        {"this week", {"", std::nullopt, HistoryDateRange::thisWeek}, 50, "< 20 ms"},
        {"this month", {"", std::nullopt, HistoryDateRange::thisMonth}, 50, "< 20 ms"},
        {"search + provider + month", {"meeting", kLegacyServerProviderId, HistoryDateRange::thisMonth}, 50, "< 20 ms"},
        {"statistics: all 100000", {}, 100'000, "-"},
    };
    return list;
}

// The generated archive and the service over it, shared by every benchmark.
struct Bench {
    platform::memory::MemoryPlatform platform;
    fs::path folder;
    fs::path pristine;  // the generated file, never written after generation
    fs::path reads;     // what the read benchmarks and the shell read
    std::unique_ptr<HistoryService> service;

    // The queues are replaced before a HistoryService exists, the schema is made before the corpus
    // is filled and the reads copy is taken after that, so each step finds what it needs.
    Bench() {
        // The application's queue: statements run on their own thread, callers wait.
        platform::Platform::update(
            [](platform::Services& s) { s.queues = std::make_shared<platform::ThreadDispatchQueueFactory>(); });
        folder = platform.paths->root() / "bench";
        fs::create_directories(folder);
        pristine = folder / "pristine.sqlite";
        { HistoryStore schema(pristine); }
        std::fprintf(stderr, "generating %d entries...\n", kEntries);
        // Inserts into the tables that the HistoryStore in the block above has made; that store is
        // destroyed by then, so it doesn't compete with the writer.
        HistoryCorpus::fill(pristine, kEntries, now(), kSeed);
        reads = copyOf("reads.sqlite");
        service = std::make_unique<HistoryService>(reads);
        std::fprintf(stderr, "database: %.1f MiB\n", static_cast<double>(fs::file_size(reads)) / (1 << 20));
    }
    platform::WallTime now() const { return platform.clock->wallNow(); }
    // Gives a writable copy of the generated archive under the given name, replacing an earlier
    // one, so anything still using that name must be closed first.
    fs::path copyOf(const char* name) const {
        const fs::path to = folder / name;
        // Journal files left by an earlier copy belong to its old contents, and SQLite might apply
        // them to the new file; fs::remove accepts names that don't exist.
        for (const char* suffix : {"-wal", "-shm"}) fs::remove(to.string() + suffix);
        fs::copy_file(pristine, to, fs::copy_options::overwrite_existing);
        return to;
    }
};

Bench* gBench = nullptr;

// ---- Google Benchmark figures ---------------------------------------------------------------

void saveEntry(benchmark::State& state) {
    // The library may call this function several times while it settles on an iteration count;
    // each call starts from a fresh copy, so the saves of one do not enlarge the archive of the
    // next.
    HistoryService saves(gBench->copyOf("saves.sqlite"));
    const HistoryEntry e = HistoryCorpus::sampleEntry(kSeed, gBench->now());
    for (auto _ : state)
        benchmark::DoNotOptimize(saves.saveEntry(e.originalText, e.processedText, e.duration, e.model, e.audioPath, e.polishProvider));
    state.SetItemsProcessed(state.iterations());
}

void fetch(benchmark::State& state, const Query& q) {
    std::size_t rows = 0;
    for (auto _ : state) {
        auto entries = gBench->service->fetchEntries(q.filter, q.limit);
        rows = entries.size();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void retention(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // The deletion uses up its input, so an iteration needs a new copy; copying and opening
        // happen while the timer is paused.
        auto service = std::make_unique<HistoryService>(gBench->copyOf("retention.sqlite"));
        state.ResumeTiming();
        service->enforceRetention(kRetentionDays);
        state.PauseTiming();
        // Closes the archive outside the timed part and before the next iteration overwrites its
        // file.
        service.reset();
        state.ResumeTiming();
    }
}

// ---- the search index beside the literal scan, in-process ----------------------------------

// The ids a read's statement gives, run on its own connection.
std::vector<std::int64_t> runIds(sqlite3* db, const HistoryQuery& query) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, query.sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return {};
    int index = 0;
    for (const auto& parameter : query.parameters) {
        ++index;
        if (const auto* text = std::get_if<std::string>(&parameter))
            sqlite3_bind_text(stmt, index, text->c_str(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_int64(stmt, index, std::get<std::int64_t>(parameter));
    }
    std::vector<std::int64_t> ids;
    while (sqlite3_step(stmt) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(stmt, 0));
    sqlite3_finalize(stmt);
    return ids;
}

double median(std::vector<double> v);
double timed(const std::function<void()>& call, int repeat, int runs);
int repeatFor(double secondsPerCall);

// Times each search three ways: through the service, through the index's candidates on a bare
// connection and as a scan on that same connection. It also checks that all three give the same
// ids.
void compareSearchWithScan() {
    constexpr int kRuns = 7;
    struct Search {
        const char* name;
        const char* text;
    };
    const Search searches[] = {
        {"rare word (20 entries)", HistoryCorpus::kRareWord}, {"common word", HistoryCorpus::kCommonWord},
        {"phrase", "budget review"},                      {"accented word", "Zürich"},
        {"no match", "quetzalcoatl"},                     {"two characters", "qu"},
    };
    sqlite3* db = nullptr;
    sqlite3_open_v2(gBench->reads.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const auto maxPattern = static_cast<std::size_t>(sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1));
    std::printf("\nsearch over %d entries, History page read (limit 50), milliseconds per call\n", kEntries);
    std::printf("%-26s %12s %12s %12s %6s\n", "search", "archive", "index", "scan", "same");
    for (const auto& s : searches) {
        const HistoryFilter filter{s.text, std::nullopt, HistoryDateRange::all};
        const auto index = SqliteDatabase::open(gBench->reads);
        // Passing the candidates gives the indexed form of the query, leaving them out the scan.
        // This one serves the equality check; indexCall builds its own each time.
        const HistoryQuery indexed = HistoryStore::fetchQuery(filter, 50, gBench->now(), maxPattern,
                                                              HistorySearchIndex::candidates(index, s.text, maxPattern));
        const HistoryQuery scan = HistoryStore::fetchQuery(filter, 50, gBench->now(), maxPattern);
        auto archiveCall = [&] { benchmark::DoNotOptimize(gBench->service->fetchEntries(filter, 50)); };
        // The index's lookup and the read of its candidates.
        auto indexCall = [&] {
            benchmark::DoNotOptimize(runIds(db, HistoryStore::fetchQuery(filter, 50, gBench->now(), maxPattern,
                                                                         HistorySearchIndex::candidates(index, s.text, maxPattern))));
        };
        auto scanCall = [&] { benchmark::DoNotOptimize(runIds(db, scan)); };
        // The first call warms the cache, three single-call runs estimate the cost, and repeatFor
        // turns that estimate into the repeat count for the runs whose median is printed.
        auto figure = [&](const std::function<void()>& call) {
            call();
            return timed(call, repeatFor(timed(call, 1, 3)), kRuns);
        };
        std::vector<std::int64_t> archiveIds;
        for (const auto& e : gBench->service->fetchEntries(filter, 50)) archiveIds.push_back(e.id);
        // Compares whole vectors, so a different order counts as a mismatch as much as a missing
        // id.
        const bool same = archiveIds == runIds(db, scan) && runIds(db, indexed) == runIds(db, scan);
        std::printf("%-26s %12.3f %12.3f %12.3f %6s\n", s.name, figure(archiveCall) * 1e3, figure(indexCall) * 1e3,
                    figure(scanCall) * 1e3, same ? "yes" : "NO");
    }
    sqlite3_close(db);

    // The one-time build for an archive from before the index: the index dropped on a copy, then
    // the archive opened.
    const fs::path copy = gBench->copyOf("unindexed.sqlite");
    sqlite3* raw = nullptr;
    sqlite3_open(copy.c_str(), &raw);
    // VACUUM rewrites the file without the pages the index has freed, so the build doesn't start
    // with spare room in the file.
    sqlite3_exec(raw, "DROP TRIGGER history_search_insert; DROP TRIGGER history_search_delete; "
                      "DROP TRIGGER history_search_update; DROP TABLE history_search; VACUUM", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    // Just one run of one call, since opening the store builds the index and a second opening
    // would find it in place.
    const double build = timed([&] { HistoryStore store(copy); }, 1, 1);
    std::printf("%-26s %12.0f ms (once, when an archive without the index is first opened)\n",
                "index build", build * 1e3);
}

// ---- side by side with the sqlite3 shell ----------------------------------------------------

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Seconds per call of `call`, repeated `repeat` times per run.
double timed(const std::function<void()>& call, int repeat, int runs) {
    std::vector<double> samples;
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < repeat; ++i) call();
        // Dividing by the repeat count yields the cost of one call: 25 calls in 0.05 s make a
        // sample of 2 ms.
        samples.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeat);
    }
    return median(samples);
}

// Enough calls per run that the shell's millisecond timer resolves them.
int repeatFor(double secondsPerCall) {
    // A call of 2 ms gives 0.05 / 0.002 = 25 repeats; one of 10 µs would give 5000 and is capped
    // at 500, and one of 0.2 s still runs once. The floor of 1e-7 prevents a division by zero.
    return static_cast<int>(std::clamp(std::ceil(0.05 / std::max(secondsPerCall, 1e-7)), 1.0, 500.0));
}

// Both times arrive in seconds and are printed in milliseconds. The ratio is archive over shell: 3
// ms against 2 ms gives 1.50, the archive being slower. A missing or zero shell time prints
// dashes.
void printRow(const char* name, double archive, std::optional<double> shell, const char* target) {
    std::printf("%-30s %12.3f", name, archive * 1e3);
    if (shell && *shell > 0)
        std::printf(" %14.3f %8.2f", *shell * 1e3, archive / *shell);
    else
        std::printf(" %14s %8s", "-", "-");
    std::printf("   %s\n", target);
}

void compareWithShell() {
    constexpr int kRuns = 7;
    const auto shellPath = SqliteShellTimer::find();
    if (!shellPath) std::printf("\nsqlite3 shell not found on PATH: shell figures left out\n");
    const SqliteShellTimer shell(shellPath.value_or(""), gBench->folder);
    auto shellSeconds = [&](const fs::path& db, const std::string& sql, int repeat) -> std::optional<double> {
        if (!shellPath) return std::nullopt;
        std::vector<double> samples;
        for (int r = 0; r < kRuns; ++r)
            if (auto s = shell.secondsPerStatement(db, sql, repeat)) samples.push_back(*s);
        if (samples.empty()) return std::nullopt;
        return median(samples);
    };

    std::printf("\n%d entries; median of %d runs, milliseconds per call\n", kEntries, kRuns);
    std::printf("%-30s %12s %14s %8s   %s\n", "operation", "archive", "sqlite3 shell", "ratio", "target");

    // Reads: the archive's call (queue hop, statement, rows into entries) against its SQL.
    sqlite3* probe = nullptr;
    sqlite3_open(gBench->reads.c_str(), &probe);
    const auto maxPattern = static_cast<std::size_t>(sqlite3_limit(probe, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1));
    sqlite3_close(probe);
    for (const auto& q : queries()) {
        auto call = [&] { benchmark::DoNotOptimize(gBench->service->fetchEntries(q.filter, q.limit)); };
        call();  // warm the page cache
        // The same repeat count goes to the archive and the shell, so both average over equally
        // many calls.
        const int repeat = repeatFor(timed(call, 1, 3));
        const double archive = timed(call, repeat, kRuns);
        const std::string sql = SqliteShellTimer::inlined(HistoryStore::fetchQuery(q.filter, q.limit, gBench->now(), maxPattern));
        printRow(q.name, archive, shellSeconds(gBench->reads, sql, repeat), q.target);
    }

    // Saves: each one its own transaction, synced to disk, on copies of the archive.
    {
        // The 7 runs of 100 saves add 700 rows to 100,000, under one percent, so later runs meet
        // an archive of nearly the same size.
        constexpr int kSaves = 100;
        const HistoryEntry e = HistoryCorpus::sampleEntry(kSeed + 1, gBench->now());
        HistoryService saves(gBench->copyOf("saves-compare.sqlite"));
        const double archive = timed(
            [&] { saves.saveEntry(e.originalText, e.processedText, e.duration, e.model, e.audioPath, e.polishProvider); },
            kSaves, kRuns);
        // The duration is written into the SQL text because query parameters are text or integers,
        // as runIds shows. Absent optional fields become empty strings.
        HistoryQuery insert{
            "INSERT INTO history_entries (original_text, processed_text, timestamp, duration, model, audio_path, "
            "is_saved, polish_provider) VALUES (?, ?, ?, " + std::to_string(*e.duration) + ", ?, ?, 1, ?)",
            {e.originalText, e.processedText.value_or(""), HistoryTimestamp::storedText(e.timestamp), e.model.value_or(""),
             e.audioPath.value_or(""), e.polishProvider.value_or("")}};
        printRow("saveEntry", archive, shellSeconds(gBench->copyOf("saves-shell.sqlite"), SqliteShellTimer::inlined(insert), kSaves),
                 "-");
    }

    // Retention deleting half: a fresh copy for every run.
    {
        constexpr int kRetentionRuns = 3;
        std::vector<double> archiveSamples, shellSamples;
        for (int r = 0; r < kRetentionRuns; ++r) {
            HistoryService service(gBench->copyOf("retention-compare.sqlite"));
            archiveSamples.push_back(timed([&] { service.enforceRetention(kRetentionDays); }, 1, 1));
        }
        // The statement compares timestamps as text, which works as long as the stored form sorts
        // in time order.
        const auto cutoff = HistoryCalendar::subtractingDays(gBench->now(), kRetentionDays);
        const std::string sql = "DELETE FROM history_entries WHERE timestamp < '" + HistoryTimestamp::storedText(*cutoff) + "'";
        for (int r = 0; shellPath && r < kRetentionRuns; ++r)
            if (auto s = shell.secondsPerStatement(gBench->copyOf("retention-shell.sqlite"), sql, 1)) shellSamples.push_back(*s);
        printRow("retention: delete half", median(archiveSamples),
                 shellSamples.empty() ? std::nullopt : std::optional<double>(median(shellSamples)), "-");
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Built after the argument check, so an unknown flag ends the program before 100,000 entries
    // are generated.
    Bench b;
    gBench = &b;

    benchmark::RegisterBenchmark("saveEntry", saveEntry)->Unit(benchmark::kMicrosecond);
    for (const auto& q : queries())
        benchmark::RegisterBenchmark(("fetchEntries/" + std::string(q.name)).c_str(), fetch, q)->Unit(benchmark::kMicrosecond);
    // The count is fixed because paused work does not count towards the library's time target;
    // left to itself it could make many more copies of the archive.
    benchmark::RegisterBenchmark("enforceRetention/delete half", retention)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
    compareSearchWithScan();
    compareWithShell();
    benchmark::Shutdown();
    gBench = nullptr;
    return 0;
}
