/*
 * Builds the names of short-lived audio files and deletes those that are no longer needed.
 * Deletion first sorts the candidates by age, then lets the caller's lookup spare younger ones,
 * and last takes the folder's sweep lock and removes what no process holds. The name checks are
 * separate: removeUnowned deletes whatever paths it is given, so its caller must choose them.
 */
#include "speech/TemporaryAudioFiles.h"

#include "app/Uuid.h"
#include "platform/FileHold.h"
#include "platform/Platform.h"

#include <algorithm>
#include <chrono>

namespace vantrel {

std::string TemporaryAudioFiles::newUUIDString() { return Uuid::random().string(); }

std::filesystem::path TemporaryAudioFiles::folder() { return platform::Platform::paths().temporary(); }

std::filesystem::path TemporaryAudioFiles::newRecordingURL() {
    return folder() / (std::string(recordingPrefix) + newUUIDString() + std::string(recordingExtension));
}

std::filesystem::path TemporaryAudioFiles::newSliceURL() {
    return folder() / (std::string(slicePrefix) + newUUIDString() + std::string(recordingExtension));
}

// The underscore after "vantrel" keeps a chime from matching slicePrefix, so isSweptFileName is
// false for it.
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
    const auto cutoff = platform::Platform::clock().wallNow() -
                        std::chrono::duration_cast<std::chrono::system_clock::duration>(platform::Duration{keptAtMostSeconds});
    std::vector<std::filesystem::path> removable;
    std::vector<std::string> young;
    for (const auto& path : candidates) {
        std::error_code ec;
        const auto modified = std::filesystem::last_write_time(path, ec);
        // A file whose time cannot be read counts as young, so a history entry can still spare it.
        if (!ec && std::chrono::file_clock::to_sys(modified) < cutoff)
            removable.push_back(path);
        else
            young.push_back(path.string());
    }
    if (!young.empty() && referenced) {
        auto answer = referenced(young);
        // An empty optional means unknown, and clearing the list spares all the young files; an
        // empty vector means that none is referenced, and all of them go on to removal.
        if (!answer) young.clear();
        else std::erase_if(young, [&](const std::string& path) { return std::find(answer->begin(), answer->end(), path) != answer->end(); });
    }
    for (auto& path : young) removable.emplace_back(std::move(path));
    // No file of the list is being created now: a new recording is held before this lock is free.
    const platform::FolderSweepLock sweeping(folder(), platform::FolderSweepLock::Mode::sweeping);
    int removed = 0;
    for (const auto& path : removable)
        if (platform::removeUnlessHeld(path)) ++removed;
    return removed;
}

}  // namespace vantrel
