/*
 * Feeds synthetic 16 kHz audio step by step to a PauseDetector and checks after each step whether
 * it reports a pause.
 */
#include "platform/linux/audio/PauseDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

using vantrel::platform::linux_audio::PauseDetector;

namespace {

// A 220 Hz sine that starts at phase zero on each call; nothing clamps it, so the amplitude must
// fit 16 bits.
std::vector<std::int16_t> tone(double seconds, double amplitude) {
    std::vector<std::int16_t> s(static_cast<std::size_t>(seconds * 16000));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::int16_t>(amplitude * std::sin(2 * std::numbers::pi * 220 * static_cast<double>(i) / 16000));
    return s;
}

std::vector<std::int16_t> noise(double seconds, double amplitude, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> n(0, amplitude);
    std::vector<std::int16_t> s(static_cast<std::size_t>(seconds * 16000));
    // A normal distribution has no bounds, and casting a double beyond the 16-bit range is
    // undefined, so the clamp comes first.
    for (auto& v : s) v = static_cast<std::int16_t>(std::clamp(n(random), -32768.0, 32767.0));
    return s;
}

TEST(PauseDetector, FindsShortGapsBetweenWordsOverTheNoiseFloor) {
    struct Step {
        std::vector<std::int16_t> audio;
        bool pauseAfter;
    };
    const std::vector<std::vector<Step>> cases = {
        // Digital silence between words.
        {{tone(0.5, 8000), false}, {std::vector<std::int16_t>(16000 * 0.15), false},
         {std::vector<std::int16_t>(16000 * 0.06), true}, {tone(0.05, 8000), false}},
        // A room's noise: speech stands 10 dB above it, the noise alone is a pause.
        {{noise(1.0, 200, 1), true}, {tone(0.3, 6000), false}, {noise(0.25, 200, 2), true}},
    };
    for (const auto& steps : cases) {
        // Kept across a case's steps because silence adds up: 0.15 s is no pause yet, 0.06 s more
        // makes 0.21 s and is one.
        PauseDetector detector;
        for (const auto& step : steps) {
            detector.feed(step.audio.data(), step.audio.size());
            EXPECT_EQ(detector.inPause(), step.pauseAfter);
        }
    }
}

}  // namespace
