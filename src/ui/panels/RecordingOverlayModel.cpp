/*
 * Turns the raw state of a recording into the strings and bar heights the overlay draws. The text,
 * meter and tone functions keep nothing between calls, apart from the random generator passed in
 * to drawVariations. LevelPoller and ElapsedClock add the timing: each puts a timer on the main
 * queue and reports through a callback. Both cancel the old timer before starting a new one, and
 * their destructors cancel it too, because the timer callbacks hold a bare this.
 */
#include "ui/panels/RecordingOverlayModel.h"

#include "platform/Ascii.h"
#include "text/Whitespace.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace vantrel::ui::panels {

std::string overlayDisplayText(std::string_view liveText, bool protectedField) {
    // Checked before the live text is looked at, so nothing that was heard can reach the result.
    if (protectedField) return std::string(kProtectedFieldTranscript);
    auto text = text::trimmed(liveText);
    if (text.empty() || text == kListeningStatus) return std::string(kListeningPlaceholder);
    return text;
}

bool isPlaceholder(std::string_view displayed) {
    return displayed == kListeningPlaceholder || displayed == kProtectedFieldTranscript;
}

MeterHeights meterHeights(double level, const MeterVariations& variations) {
    MeterHeights heights{};
    const double l = std::max(level, kSilenceLevel);
    constexpr double middle = (kMeterBars - 1) / 2.0;
    for (int i = 0; i < kMeterBars; ++i) {
        // Bar 0 is 27.5 from the middle and weighs 0.62, so level 0.5 with factor 1 gives v = 0.31
        // and 11.78 px. The lower clamp alone would give 3.8 px, which the 4 px minimum then
        // lifts.
        const double weight = 1 - 0.38 * std::abs(i - middle) / middle;
        const double v = std::clamp(weight * l * variations[i], 0.1, 1.0);
        heights[i] = std::max(kMeterMaxBarHeight * v, kMeterMinBarHeight);
    }
    return heights;
}

MeterVariations drawVariations(std::mt19937_64& random) {
    // The closed range: the upper bound nudged past itself so 1.52 can be drawn.
    std::uniform_real_distribution<double> factor(kVariationLow, std::nextafter(kVariationHigh, 2.0));
    MeterVariations v{};
    for (auto& f : v) f = factor(random);
    return v;
}

std::string elapsedText(double seconds) {
    // Fractions are cut off and a negative time counts as 0: 125.9 gives "2:05".
    const long whole = seconds > 0 ? static_cast<long>(seconds) : 0;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%ld:%02ld", whole / 60, whole % 60);
    return buffer;
}

namespace {
struct ToneRow {
    RefinementTone tone;
    std::string_view name;
    std::string_view description;
    std::string_view symbol;
};
constexpr std::array<ToneRow, 3> kTones{{
    {RefinementTone::professional, "Professional", "structured, clear, and polished", "briefcase"},
    {RefinementTone::casual, "Casual", "warm, natural, and conversational", "face.smiling"},
    {RefinementTone::email, "Email", "polite, clear, and professional", "envelope"},
}};
const ToneRow& row(RefinementTone tone) {
    for (const auto& r : kTones)
        if (r.tone == tone) return r;
    // A tone without a row gets the first one, so the returned reference is valid for any value.
    return kTones.front();
}
}  // namespace

std::string_view toneDisplayName(RefinementTone tone) { return row(tone).name; }
std::string_view toneDescription(RefinementTone tone) { return row(tone).description; }

std::string smartContextSummary(bool enabled, RefinementTone tone, bool protectedField) {
    if (protectedField) return std::string(kProtectedFieldSummary);
    if (!enabled) return "Using your default polishing rules.";
    return "Adapting to " + platform::asciiLowercased(toneDisplayName(tone)) + " tone \u2014 " + std::string(toneDescription(tone)) + ".";
}

ToneChip toneChip(bool enabled, RefinementTone tone, const std::optional<std::string>& appName) {
    ToneChip chip;
    chip.active = enabled;
    if (!enabled) {
        chip.symbol = "text.bubble";
        chip.label = "Default tone";
        chip.accessibilityValue = "Default tone";
        return chip;
    }
    const std::string app = appName && !appName->empty() ? *appName : std::string("Current App");
    chip.symbol = std::string(row(tone).symbol);
    chip.label = std::string(toneDisplayName(tone)) + " tone";
    chip.appLine = "\u2022 " + app;
    chip.accessibilityValue = chip.label + " for " + app;
    return chip;
}

LevelPoller::LevelPoller(platform::MainQueue& queue, std::function<float()> readLevel,
                         std::function<void(float)> onLevel)
    : queue_(queue), readLevel_(std::move(readLevel)), onLevel_(std::move(onLevel)) {}

LevelPoller::~LevelPoller() { stop(); }

void LevelPoller::start() {
    stop();
    // Sent at once, so the meter drops the previous recording's level without waiting for the
    // first tick.
    onLevel_(0.0f);
    timer_ = queue_.scheduleRepeating(kLevelPollInterval, [this] { onLevel_(readLevel_()); });
}

void LevelPoller::stop() {
    if (timer_) timer_->cancel();
    timer_.reset();
}

ElapsedClock::ElapsedClock(platform::MainQueue& queue, const platform::Clock& clock,
                           std::function<void(const std::string&)> onText)
    : queue_(queue), clock_(clock), onText_(std::move(onText)), start_(clock.now()) {}

ElapsedClock::~ElapsedClock() { stop(); }

void ElapsedClock::start() {
    stop();
    start_ = clock_.now();
    shown_ = 0;
    onText_(elapsedText(0));
    scheduleNext();
}

void ElapsedClock::stop() {
    if (timer_) timer_->cancel();
    timer_.reset();
}

void ElapsedClock::scheduleNext() {
    // Measured from the start and not from the last tick, so delays do not add up: with 3 shown at
    // 3.02 s, the next tick is due in 0.98 s.
    const double due = static_cast<double>(shown_ + 1) - elapsedSeconds();
    timer_ = queue_.asyncAfter(platform::Duration(std::max(0.0, due)), [this] {
        // With 3 shown, firing early at 3.96 s still gives 4, and firing late at 6.2 s gives 6.
        // The count rises on every tick, so no second is shown twice.
        shown_ = std::max(shown_ + 1, static_cast<long>(std::floor(elapsedSeconds())));
        onText_(elapsedText(static_cast<double>(shown_)));
        scheduleNext();
    });
}

}  // namespace vantrel::ui::panels
