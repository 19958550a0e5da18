/*
 * Computes each output sample as a weighted sum of the input samples around its position, with
 * weights read from a precomputed table. process() appends new input to history_, emits the
 * outputs whose whole neighbourhood has arrived and drops the input no later output needs.
 * Positions count from the start of the stream, so the size of the pieces does not change the
 * result. flush() pushes silence through the same path and belongs at the end, once.
 */
#include "platform/linux/audio/Resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantrel::platform::linux_audio {
namespace {
constexpr int kZeroCrossings = 16;
constexpr double kCutoffMargin = 0.92;
constexpr int kTableResolution = 256;  // kernel points per input sample
}  // namespace

// The members build on one another in their declared order: 48000 to 16000 Hz gives a step of 3, a
// cut-off of 0.307 and a half width of ceil(16 / 0.307) = 53.
Resampler::Resampler(double inputRate, double outputRate)
    : inputRate_(inputRate),
      outputRate_(outputRate),
      step_(inputRate / outputRate),
      cutoff_(std::min(1.0, outputRate / inputRate) * kCutoffMargin),
      halfWidth_(static_cast<int>(std::ceil(kZeroCrossings / cutoff_))),
      passThrough_(inputRate == outputRate) {
    if (!passThrough_) buildTable();
}

float Resampler::kernel(double x) const {
    // Looked up in the table with linear interpolation: trigonometry per tap would cost more
    // than the recognizer itself.
    const double position = std::fabs(x) * kTableResolution;
    const auto index = static_cast<std::size_t>(position);
    if (index + 1 >= table_.size()) return 0.0f;
    const double fraction = position - static_cast<double>(index);
    return static_cast<float>(table_[index] + (table_[index + 1] - table_[index]) * fraction);
}

// The two extra entries let kernel() interpolate at a distance of exactly halfWidth_: with 53,
// index 13568 and its neighbour 13569 both exist and hold 0.
void Resampler::buildTable() {
    // Blackman-windowed sinc, scaled so that the filter's gain at 0 Hz is 1.
    table_.resize(static_cast<std::size_t>(halfWidth_) * kTableResolution + 2);
    for (std::size_t i = 0; i < table_.size(); ++i) {
        const double x = static_cast<double>(i) / kTableResolution;
        const double w = x / halfWidth_;
        if (w >= 1.0) {
            table_[i] = 0.0f;
            continue;
        }
        const double window = 0.42 + 0.5 * std::cos(std::numbers::pi * w) + 0.08 * std::cos(2 * std::numbers::pi * w);
        const double t = std::numbers::pi * cutoff_ * x;
        const double sinc = x < 1e-12 ? 1.0 : std::sin(t) / t;
        table_[i] = static_cast<float>(cutoff_ * sinc * window);
    }
}

void Resampler::process(const float* input, std::size_t count, std::vector<float>& output) {
    if (passThrough_) {
        output.insert(output.end(), input, input + count);
        return;
    }
    history_.insert(history_.end(), input, input + count);
    inputCount_ += static_cast<long long>(count);
    for (;;) {
        // Worked out from the index rather than added up, so rounding errors do not pile up in a
        // long stream.
        const double t = static_cast<double>(nextOutput_) * step_;
        const long long centre = static_cast<long long>(std::floor(t));
        // Waits for the last sample the sum reaches: with a half width of 53, output 0 needs 54
        // input samples.
        if (centre + halfWidth_ >= inputCount_) break;
        double sum = 0;
        for (long long j = centre - halfWidth_ + 1; j <= centre + halfWidth_; ++j) {
            if (j < 0) continue;  // before the stream began: silence
            sum += history_[static_cast<std::size_t>(j - historyStart_)] * kernel(t - static_cast<double>(j));
        }
        output.push_back(static_cast<float>(sum));
        ++nextOutput_;
    }
    // Keep only what later output instants still reach.
    const long long keepFrom = static_cast<long long>(std::floor(static_cast<double>(nextOutput_) * step_)) - halfWidth_ + 1;
    if (keepFrom > historyStart_) {
        const auto drop = static_cast<std::size_t>(std::min<long long>(keepFrom - historyStart_,
                                                                       static_cast<long long>(history_.size())));
        // history_ and historyStart_ must move together, since the sum finds sample j at j -
        // historyStart_.
        history_.erase(history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(drop));
        historyStart_ += static_cast<long long>(drop);
    }
}

void Resampler::flush(std::vector<float>& output) {
    if (passThrough_) return;
    // Output instants that fall inside the real input; the zero padding only completes them.
    const auto wanted = static_cast<long long>(std::ceil(static_cast<double>(inputCount_) / step_));
    // One more than halfWidth_ lets process() reach every instant inside the input, and sometimes
    // go past it. At a step of 3 with 99 samples, wanted is 33, but output 33 at position 99 also
    // appears and is dropped below.
    const std::vector<float> zeros(static_cast<std::size_t>(halfWidth_) + 1, 0.0f);
    std::vector<float> tail;
    // This call adds the zeros to inputCount_, so wanted has to be taken before it.
    process(zeros.data(), zeros.size(), tail);
    const long long first = nextOutput_ - static_cast<long long>(tail.size());
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (first + static_cast<long long>(i) < wanted) output.push_back(tail[i]);
}

}  // namespace vantrel::platform::linux_audio
