/*
 * Drives the latency telemetry service on an in-memory platform whose queued work the test runs by
 * hand. Summaries carry a running number in words, so the tests can tell from the numbers which
 * ones were stored and in what order. A record call queues its work; running the loop then stores
 * the summary and calls the observers, and a read of traces also reflects what was queued before
 * it.
 */
#include "app/LatencyTelemetryService.h"

#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vantrel;
using namespace vantrel::platform::memory;

namespace {

LatencyTraceSummary summary(std::int64_t words) {
    LatencyTraceSummary s;
    s.words = words;
    s.stopToPaste = 0.5;
    s.provider = "rule_based";
    s.source = "streaming";
    return s;
}

struct LatencyTelemetryTest : ::testing::Test {
    MemoryPlatform platform;
    // The queue comes from a static platform call, so platform has to stay declared above service
    // and be constructed first.
    LatencyTelemetryService service{platform::Platform::makeSerialQueue(std::string(LatencyTelemetryService::kQueueLabel))};

    std::vector<std::int64_t> storedWords() {
        std::vector<std::int64_t> out;
        for (const auto& t : service.traces()) out.push_back(t.words);
        return out;
    }
    static std::vector<std::int64_t> range(std::int64_t from, std::int64_t to) {
        std::vector<std::int64_t> out;
        for (auto i = from; i <= to; ++i) out.push_back(i);
        return out;
    }
};

}  // namespace

TEST_F(LatencyTelemetryTest, KeepsTheNewestHundred) {
    struct Case {
        int calls;
        std::int64_t first;
    };
    // The first number left is calls - 100 + 1 once the limit is passed: 101 calls leave 2 to 101,
    // and 250 leave 151 to 250. Exactly 100 calls drop nothing.
    for (const auto& c : {Case{1, 1}, Case{100, 1}, Case{101, 2}, Case{250, 151}}) {
        LatencyTelemetryService fresh(platform::Platform::makeSerialQueue("com.vantrel.latency-telemetry"));
        for (int i = 1; i <= c.calls; ++i) fresh.record(summary(i));
        std::vector<std::int64_t> words;
        for (const auto& t : fresh.traces()) words.push_back(t.words);
        EXPECT_EQ(words, range(c.first, c.calls)) << c.calls << " calls";
    }
}

TEST_F(LatencyTelemetryTest, RecordReturnsAtOnceAndStoresOnTheQueue) {
    std::vector<std::int64_t> observed;
    std::size_t storedWhenObserved = 0;
    service.addLatencyObserver([&](const LatencyTraceSummary& s) {
        observed.push_back(s.words);
        storedWhenObserved = service.traces().size();  // synchronous read from the queue itself
    });
    LatencyTraceSummary empty;  // every duration none
    empty.words = 7;
    service.record(empty);
    EXPECT_TRUE(observed.empty()) << "nothing runs before the queue does";
    platform.loop->runUntilIdle();
    EXPECT_EQ(observed, std::vector<std::int64_t>{7});
    EXPECT_EQ(storedWhenObserved, 1u) << "observers see a summary after it is stored";
    EXPECT_EQ(service.traces().front(), empty);
}

TEST_F(LatencyTelemetryTest, RecordsFromManyThreadsKeepEachThreadsOrder) {
    std::vector<std::int64_t> observed;
    // The callback needs no lock: it runs when the loop does, after the recording threads have
    // been joined.
    service.addLatencyObserver([&](const LatencyTraceSummary& s) { observed.push_back(s.words); });
    constexpr int kThreads = 4, kPerThread = 30;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this, t] {
            // The number carries its thread: thread 2 at i = 5 records 2005, and 2005 / 1000 gives
            // 2 back. This holds while kPerThread stays at 1000 or less.
            for (int i = 0; i < kPerThread; ++i) service.record(summary(t * 1000 + i));
        });
    for (auto& th : threads) th.join();
    platform.loop->runUntilIdle();
    const auto stored = storedWords();
    // The threads record 4 * 30 = 120 summaries, so the store drops 20 while the observer still
    // sees all 120.
    ASSERT_EQ(stored.size(), 100u);
    EXPECT_EQ(observed.size(), static_cast<std::size_t>(kThreads * kPerThread));
    // Stored order is the observed order, and each thread's summaries keep their order.
    EXPECT_EQ(stored, std::vector<std::int64_t>(observed.end() - 100, observed.end()));
    std::map<std::int64_t, std::int64_t> last;
    for (auto w : observed) {
        const auto t = w / 1000;
        if (last.count(t)) {
            EXPECT_GT(w, last[t]);
        }
        last[t] = w;
    }
}
