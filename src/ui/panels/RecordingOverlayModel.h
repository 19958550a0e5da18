#pragma once

#include "app/SettingsEnumerations.h"
#include "platform/DispatchQueue.h"

#include <array>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>

// What the recording overlay shows, worked out without a toolkit: the transcript line, the level
// meter's bars, the elapsed time, the tone chip and the smart-context line.
namespace vantrel::ui::panels {

inline constexpr int kMeterBars = 56;
inline constexpr double kMeterMaxBarHeight = 38;
inline constexpr double kMeterMinBarHeight = 4;
inline constexpr double kVariationLow = 0.36;
inline constexpr double kVariationHigh = 1.52;
inline constexpr double kSilenceLevel = 0.12;
inline constexpr auto kLevelPollInterval = platform::Duration(0.05);

inline constexpr std::string_view kListeningStatus = "Listening...";
inline constexpr std::string_view kListeningPlaceholder = "Listening for your voice\u2026";
// A dictation into a password or card field, or one nothing answered about: none of its words on
// screen, and no tone claimed for a text that is pasted as spoken.
inline constexpr std::string_view kProtectedFieldTranscript = "Protected field: your words are not shown";
inline constexpr std::string_view kProtectedFieldSummary = "Pasted as spoken: not polished, logged or kept.";

using MeterVariations = std::array<double, kMeterBars>;
using MeterHeights = std::array<double, kMeterBars>;

// The live transcript as shown: trimmed, with the placeholder for nothing yet or "Listening...";
// in a protected field, a fixed text whatever was heard.
std::string overlayDisplayText(std::string_view liveText, bool protectedField = false);
// Shown quietly: no words of the dictation (the placeholder, the protected field's text).
bool isPlaceholder(std::string_view displayed);

// Bar i is 38 px times the level (at least 0.12), its position weight (0.62 at the ends, 1 in the
// middle) and its own factor, clamped to 0.1-1, and never under 4 px.
MeterHeights meterHeights(double level, const MeterVariations& variations);
// 56 factors drawn uniformly from 0.36 to 1.52, both ends included.
MeterVariations drawVariations(std::mt19937_64& random);

// "m:ss" of whole seconds; minutes are not capped.
std::string elapsedText(double seconds);

std::string_view toneDisplayName(RefinementTone tone);
std::string_view toneDescription(RefinementTone tone);
std::string smartContextSummary(bool smartContextEnabled, RefinementTone tone, bool protectedField = false);

struct ToneChip {
    std::string symbol;
    std::string label;
    std::optional<std::string> appLine;  // "• Mail"
    std::string accessibilityValue;
    bool active = false;
};
ToneChip toneChip(bool smartContextEnabled, RefinementTone tone, const std::optional<std::string>& appName);

// Polls the microphone level for the meter while the overlay is on screen. Every start replaces the
// previous timer, and stop ends it, so a hidden overlay polls nothing.
class LevelPoller {
public:
    LevelPoller(platform::MainQueue& queue, std::function<float()> readLevel, std::function<void(float)> onLevel);
    ~LevelPoller();
    LevelPoller(const LevelPoller&) = delete;
    LevelPoller& operator=(const LevelPoller&) = delete;

    void start();
    void stop();
    bool isRunning() const { return timer_ != nullptr; }

private:
    platform::MainQueue& queue_;
    std::function<float()> readLevel_;
    std::function<void(float)> onLevel_;
    platform::CancellableRef timer_;
};

// The elapsed-time display: "0:00" at the start, then each whole second since it, on the main
// loop. A tick comes due at each whole second and shows that second even when the timer fires a
// moment early (a coarse timer may fire up to 5 % early: truncating 0.95 s showed "0:00" until
// the next tick, past 1.9 s into the recording); a late tick shows the second it is in.
class ElapsedClock {
public:
    ElapsedClock(platform::MainQueue& queue, const platform::Clock& clock,
                 std::function<void(const std::string&)> onText);
    ~ElapsedClock();
    ElapsedClock(const ElapsedClock&) = delete;
    ElapsedClock& operator=(const ElapsedClock&) = delete;

    // Restarts at 0:00.
    void start();
    void stop();
    double elapsedSeconds() const { return clock_.secondsSince(start_); }
    bool isRunning() const { return timer_ != nullptr; }

private:
    void scheduleNext();

    platform::MainQueue& queue_;
    const platform::Clock& clock_;
    std::function<void(const std::string&)> onText_;
    platform::MonotonicTime start_{};
    long shown_ = 0;
    platform::CancellableRef timer_;
};

}  // namespace vantrel::ui::panels
