#pragma once

#include <cstddef>
#include <vector>

namespace vantrel::platform::linux_audio {

// Converts a stream of mono samples from one rate to another with a windowed-sinc filter whose
// cut-off sits just below the lower of the two Nyquist frequencies, so downsampled speech keeps
// no aliases. Feed it in pieces of any size; flush() emits the tail.
class Resampler {
public:
    Resampler(double inputRate, double outputRate);

    void process(const float* input, std::size_t count, std::vector<float>& output);
    void flush(std::vector<float>& output);

    double inputRate() const { return inputRate_; }
    double outputRate() const { return outputRate_; }

private:
    float kernel(double x) const;
    void buildTable();

    double inputRate_;
    double outputRate_;
    double step_;        // input samples per output sample
    double cutoff_;      // of the input Nyquist frequency
    int halfWidth_;      // input samples on each side of an output instant
    std::vector<float> table_;
    std::vector<float> history_;
    long long historyStart_ = 0;  // index of history_[0] in the input stream
    long long nextOutput_ = 0;
    long long inputCount_ = 0;
    bool passThrough_;
};

}  // namespace vantrel::platform::linux_audio
