/*
 * Feeds generated sine tones through a streaming sample-rate converter and measures what comes
 * out. The tests share one path: tone makes the input, resample pushes it piece by piece through a
 * fresh converter and flushes it, and an RMS level or a sample-by-sample comparison judges the
 * output.
 */
#include "platform/linux/audio/Resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using vantrel::platform::linux_audio::Resampler;

namespace {

std::vector<float> tone(double frequency, double rate, double seconds, float amplitude = 0.8f) {
    std::vector<float> out(static_cast<std::size_t>(rate * seconds));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / rate));
    return out;
}

// Leaves out skip samples at each end, where the filter is still filling or running dry. The
// signal must hold more than 2 * skip samples, as the unsigned subtractions would wrap below that.
double rms(const std::vector<float>& s, std::size_t skip) {
    double sum = 0;
    for (std::size_t i = skip; i < s.size() - skip; ++i) sum += s[i] * s[i];
    return std::sqrt(sum / static_cast<double>(s.size() - 2 * skip));
}

std::vector<float> resample(const std::vector<float>& in, double from, double to, std::size_t piece) {
    Resampler r(from, to);
    std::vector<float> out;
    // The last piece may be short: 22050 samples in pieces of 333 make 66 full pieces and one of
    // 72. A piece of zero would never advance.
    for (std::size_t i = 0; i < in.size(); i += piece) r.process(in.data() + i, std::min(piece, in.size() - i), out);
    r.flush(out);
    return out;
}

TEST(Resampler, KeepsSpeechBandsAndRemovesAliases) {
    struct Case {
        double from;
        double frequency;
        double expectedRms;
    };
    // A sine of amplitude 0.8 has an RMS of 0.8 / sqrt(2), about 0.566.
    const double full = 0.8 / std::sqrt(2.0);
    const Case cases[] = {
        {48000, 1000, full}, {44100, 3000, full}, {22050, 440, full},
        {48000, 12000, 0.0},  // above the 8 kHz the output can hold: filtered, not folded
        {44100, 9500, 0.0},
    };
    for (const auto& c : cases) {
        const auto out = resample(tone(c.frequency, c.from, 1.0), c.from, 16000, 1024);
        EXPECT_NEAR(static_cast<double>(out.size()), 16000, 1) << c.from;
        EXPECT_NEAR(rms(out, 200), c.expectedRms, c.expectedRms > 0 ? 0.02 : 0.01) << c.from << " " << c.frequency;
    }
}

TEST(Resampler, PiecesOfAnySizeGiveTheSameStream) {
    const auto in = tone(700, 44100, 0.5);
    const auto whole = resample(in, 44100, 16000, in.size());
    const auto pieces = resample(in, 44100, 16000, 333);
    ASSERT_EQ(whole.size(), pieces.size());
    for (std::size_t i = 0; i < whole.size(); ++i) ASSERT_NEAR(whole[i], pieces[i], 1e-6) << i;
}

TEST(Resampler, SameRateIsUntouched) {
    const auto in = tone(700, 16000, 0.1);
    EXPECT_EQ(resample(in, 16000, 16000, 100), in);
}

}  // namespace
