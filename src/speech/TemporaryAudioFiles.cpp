#include "speech/TemporaryAudioFiles.h"

#include "app/Uuid.h"
#include "platform/FileHold.h"
#include "platform/Platform.h"

#include <algorithm>

namespace vantrel {

std::string TemporaryAudioFiles::newUUIDString() { return Uuid::random().string(); }

std::filesystem::path TemporaryAudioFiles::folder() { return platform::Platform::paths().temporary(); }

std::filesystem::path TemporaryAudioFiles::newRecordingURL() {
    return folder() / (std::string(recordingPrefix) + newUUIDString() + std::string(recordingExtension));
}

std::filesystem::path TemporaryAudioFiles::newSliceURL() {
    return folder() / (std::string(slicePrefix) + newUUIDString() + std::string(recordingExtension));
}

std::filesystem::path TemporaryAudioFiles::chimeURL(std::string_view name) {
    return folder() / ("vantrel_" + std::string(name) + ".wav");
}

bool TemporaryAudioFiles::isRecordingFileName(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    return name.starts_with(recordingPrefix) && path.extension() == recordingExtension;
}

bool TemporaryAudioFiles::isSweptFileName(const std::filesystem::path& path) {
    return isRecordingFileName(path) || path.filename().string().starts_with(slicePrefix);
}

int TemporaryAudioFiles::removeUnowned(const std::vector<std::filesystem::path>& candidates,
                                       const ReferencedPaths& referenced) {
    if (candidates.empty()) return 0;
    std::vector<std::string> kept;
    if (referenced) {
        std::vector<std::string> names;
        names.reserve(candidates.size());
        for (const auto& path : candidates) names.push_back(path.string());
        auto answer = referenced(names);
        if (!answer) return 0;
        kept = std::move(*answer);
    }
    // No file of the list is being created now: a new recording is held before this lock is free.
    const platform::FolderSweepLock sweeping(folder(), platform::FolderSweepLock::Mode::sweeping);
    int removed = 0;
    for (const auto& path : candidates) {
        if (std::find(kept.begin(), kept.end(), path.string()) != kept.end()) continue;
        if (platform::removeUnlessHeld(path)) ++removed;
    }
    return removed;
}

}  // namespace vantrel
