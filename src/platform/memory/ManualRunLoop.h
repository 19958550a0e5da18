#pragma once

#include "platform/DispatchQueue.h"
#include "platform/memory/FakeClock.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace vantrel::platform::memory {

// The main queue of tests and the factory of their serial queues. Nothing runs until the test
// calls runUntilIdle() or advance(): every queue shares this one deterministic loop, ordered by
// due time, then submission order. Posting is thread-safe; running happens on the caller's thread.
class ManualRunLoop final : public MainQueue, public DispatchQueueFactory,
                            public std::enable_shared_from_this<ManualRunLoop> {
public:
    explicit ManualRunLoop(std::shared_ptr<FakeClock> clock);

    // MainQueue
    const std::string& label() const override { return label_; }
    void async(Task task) override;
    CancellableRef asyncAfter(Duration delay, Task task) override;
    void sync(Task task) override;
    bool isCurrent() const override;
    CancellableRef scheduleRepeating(Duration interval, Task task) override;

    // DispatchQueueFactory
    DispatchQueueRef makeSerialQueue(const std::string& label) override;

    // Runs every task due now, including tasks those tasks post for now. Returns how many ran.
    int runUntilIdle();
    // Moves the clock forward, running each task at its due time in order.
    void advance(Duration d);
    // Tasks waiting, due or not.
    std::size_t pendingCount() const;
    // Drops every task waiting: what they captured (queues of this loop among it) is released.
    void discardPending();

    FakeClock& clock() { return *clock_; }

    // Internal: used by the serial queues this loop makes.
    struct Entry;
    CancellableRef enqueue(const void* owner, Duration delay, Duration repeat, Task task);
    void runPendingOf(const void* owner);

private:
    bool runOne(MonotonicTime limit);

    std::shared_ptr<FakeClock> clock_;
    std::string label_ = "main";
    std::thread::id mainThread_ = std::this_thread::get_id();
    mutable std::mutex mutex_;
    std::multimap<std::pair<MonotonicTime, std::uint64_t>, std::shared_ptr<Entry>> entries_;
    std::uint64_t sequence_ = 0;
};

}  // namespace vantrel::platform::memory
