#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vantrel {

// Recordings of dictations a quit came to before any of their words was recognised. They are the
// only copy of what was said, so they are kept in Vantrel's data folder, out of reach of the sweeps
// of temporary recordings, until a later start has transcribed them into History.
class UntranscribedRecordings {
public:
    static constexpr const char* kFolderName = "Recordings to Transcribe";

    explicit UntranscribedRecordings(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // Moves the recording into the folder; false when it cannot be kept there (it stays where it was).
    bool keep(const std::filesystem::path& recording) const;
    // Those kept, oldest first.
    std::vector<std::filesystem::path> list() const;
    void forget(const std::filesystem::path& file) const;

    // A dictation is held on a key; an hour is past any, and the temporary recordings' own sweep
    // already counts a recording an hour old as abandoned.
    static constexpr double kLongestDictation = 3600;
    static constexpr const char* kSetAsideFolderName = "Not Transcribed";
    struct SetAside {
        std::filesystem::path file;  // where it is now
        std::string reason;
    };
    // Those kept that a start can transcribe, oldest first. One it cannot (no sound file, a header
    // no microphone writes, longer than any dictation) would cost every start the same failed
    // decode: it is moved once into kSetAsideFolderName beside them under a name of its own, and
    // reported in `setAside` (left where it is, untranscribed, when it cannot be moved).
    std::vector<std::filesystem::path> transcribable(std::vector<SetAside>& setAside) const;

private:
    std::filesystem::path folder_;
};

}  // namespace vantrel
