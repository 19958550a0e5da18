#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::platform::linux_audio {

// The cepstral mean the last dictation's decoder was left with, kept in a small file so that the
// first dictation after a start normalises its opening words as the later ones do, instead of by
// the model's default. Thread-safe: recognition threads read and write it.
class NormalisationMemory {
public:
    // Without a file the mean is kept for the process only.
    explicit NormalisationMemory(std::filesystem::path file = {});

    // The mean last kept, read from the file on first use. Whatever stands there and is not used
    // (no line of numbers, a mean no microphone gives, no regular file, too large) is set aside
    // under a name of its own, or, when it cannot be moved, left as it is and never written over:
    // the mean then lasts for the process only.
    std::optional<std::vector<float>> last();
    // Keeps a plausible mean; anything else is ignored.
    void keep(const std::vector<float>& mean);

    // One line of numbers separated by spaces; nothing when any is not a finite number or there
    // are none or more than a cepstrum has.
    static std::optional<std::vector<float>> parse(std::string_view text);
    static std::string format(const std::vector<float>& mean);
    // Whether every coefficient lies where the mean of a 16-bit recording's cepstra can.
    static bool isPlausible(const std::vector<float>& mean);

private:
    void load();

    std::filesystem::path file_;
    std::mutex mutex_;
    bool loaded_ = false;
    // False when something not ours stands at the file and could not be moved aside.
    bool writable_ = true;
    std::optional<std::vector<float>> mean_;
};

}  // namespace vantrel::platform::linux_audio
