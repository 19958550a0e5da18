/*
 * Keeps a single nanosecond offset from which both monotonic and wall time are derived, so
 * advance() moves the two together.
 */
#pragma once

#include "platform/Clock.h"

#include <atomic>

namespace vantrel::platform::memory {

// A clock that only moves when the test says so.
class FakeClock final : public Clock {
public:
    FakeClock() : wallStart_(std::chrono::sys_days{std::chrono::year{2026} / 3 / 14} + std::chrono::hours{9}) {}

    MonotonicTime now() const override { return MonotonicTime{} + std::chrono::nanoseconds(offsetNs_.load()); }
    WallTime wallNow() const override {
        return wallStart_ + std::chrono::duration_cast<WallTime::duration>(std::chrono::nanoseconds(offsetNs_.load()));
    }
    void advance(Duration d) {
        offsetNs_ += std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    }
    // Moves wall time without touching now(). The offset still counts: after advancing 5 s,
    // wallNow() returns t plus 5 s.
    void setWallStart(WallTime t) { wallStart_ = t; }

private:
    std::atomic<long long> offsetNs_{0};
    WallTime wallStart_;
};

}  // namespace vantrel::platform::memory
