#pragma once

#include "dictation/session/PolishRouter.h"
#include "platform/DispatchQueue.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace vantrel {

struct PolishRaceResult {
    PolishOutcome outcome;
    bool timedOut = false;
};

// Runs a polish against its time budget. The polish runs on a queue of its own, so a polish that
// loses the race never holds up the next dictation's; the timer runs on the main queue. Whichever
// reaches the main queue first delivers, the other is cancelled: a polish that finishes late is
// dropped, a timer whose polish won never fires. `done` runs once, on the main queue.
class PolishRace : public std::enable_shared_from_this<PolishRace> {
public:
    using Polish = std::function<PolishOutcome(const std::function<bool()>& cancelled)>;
    using Fallback = std::function<PolishOutcome()>;
    using Done = std::function<void(PolishRaceResult)>;

    static std::shared_ptr<PolishRace> start(platform::DispatchQueueRef worker, std::uint64_t budgetNanoseconds,
                                             Polish polish, Fallback timeoutFallback, Done done);

    // Abandons the race: neither contender delivers, and `done` is let go of at once. On the main
    // queue, where `done` runs.
    void cancel();
    bool isCancelled() const { return cancelled_.load(); }

private:
    bool claim();  // the once-only test-and-set: true for the first caller only

    std::atomic<bool> claimed_{false};
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> cancelledByOwner_{false};
    platform::CancellableRef timer_;
    Done done_;
};

}  // namespace vantrel
