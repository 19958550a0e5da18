#pragma once

#include <filesystem>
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

private:
    std::filesystem::path folder_;
};

}  // namespace vantrel
