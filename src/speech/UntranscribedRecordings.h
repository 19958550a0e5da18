#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vantrel {

// Where a recording handed to UntranscribedRecordings::keep is now.
struct KeptRecording {
    enum class Place {
        folder,   // in the folder: the next start transcribes it
        aside,    // beside the folder, which cannot be made: only the user can transcribe it
        nowhere,  // it could not be moved and stays where it was
    };
    Place place = Place::nowhere;
    std::filesystem::path file;  // where it is now
    std::string problem;         // why it is not in the folder, when it is not
};

// Recordings of dictations a quit came to before all their speech was recognised. They are the
// only copy of what was said, so they are kept in Vantrel's data folder, out of reach of the sweeps
// of temporary recordings, until a later start has transcribed them into History.
class UntranscribedRecordings {
public:
    static constexpr const char* kFolderName = "Recordings to Transcribe";
    // The name one kept beside the folder starts with.
    static constexpr const char* kAsidePrefix = "Untranscribed ";

    explicit UntranscribedRecordings(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // Moves the recording into the folder; where the folder cannot be made (another file in its
    // place), beside it; failing both, it stays where it was.
    KeptRecording keep(const std::filesystem::path& recording) const;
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
