#pragma once

#include <chrono>

namespace vantrel::platform {

using Duration = std::chrono::duration<double>;  // seconds, fractional
using MonotonicTime = std::chrono::steady_clock::time_point;
using WallTime = std::chrono::system_clock::time_point;

// Monotonic time for deadlines and elapsed-time measurement, wall time for timestamps.
// Tests install a FakeClock so nothing ever sleeps.
class Clock {
public:
    virtual ~Clock() = default;
    virtual MonotonicTime now() const = 0;
    virtual WallTime wallNow() const = 0;

    double secondsSince(MonotonicTime start) const { return Duration(now() - start).count(); }
};

class SystemClock final : public Clock {
public:
    MonotonicTime now() const override { return std::chrono::steady_clock::now(); }
    WallTime wallNow() const override { return std::chrono::system_clock::now(); }
};

}  // namespace vantrel::platform
