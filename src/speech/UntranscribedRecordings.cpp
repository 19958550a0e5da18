/*
 * Holds on to recordings in one folder on disk until they have been transcribed. keep() brings a
 * file in, transcribable() filters what list() finds, and forget() deletes a file. The object
 * stores only the folder's path, so each call reads the disk afresh and the files themselves are
 * the state between runs. File system failures come back as error codes or text, or are ignored.
 */
#include "speech/UntranscribedRecordings.h"

#include "platform/Platform.h"
#include "platform/PrivateFolders.h"
#include "platform/SetAside.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace vantrel {

namespace fs = std::filesystem;

namespace {

// Moves the file to `kept`: a rename, else (the temporary folder may be on another file system) a
// copy, whole, before the original goes.
std::error_code moveWhole(const fs::path& recording, const fs::path& kept) {
    std::error_code error;
    fs::rename(recording, kept, error);
    if (!error) return {};
    // The ".part" name lies beside the target, so the last rename stays within one file system,
    // and list() skips that extension until the copy is whole.
    const auto partial = fs::path(kept.string() + ".part");
    error.clear();
    fs::copy_file(recording, partial, fs::copy_options::overwrite_existing, error);
    if (!error) fs::rename(partial, kept, error);
    if (error) {
        // A second error code keeps the cleanup from overwriting the cause that is returned.
        std::error_code ignored;
        fs::remove(partial, ignored);
        return error;
    }
    // The copy is complete here, so failing to delete the original still counts as a successful
    // move.
    fs::remove(recording, error);
    return {};
}

}  // namespace

KeptRecording UntranscribedRecordings::keep(const fs::path& recording) const {
    std::error_code error;
    fs::create_directories(folder_, error);
    if (!error) {
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::replace, error);
        error = moveWhole(recording, folder_ / recording.filename());
        if (!error) return {KeptRecording::Place::folder, folder_ / recording.filename(), {}};
    }
    // Built now because the next check reuses error.
    const std::string problem = "\"" + folder_.string() + "\" cannot take it: " + error.message();
    // The data folder itself is Vantrel's own: the recording waits there under a name that says
    // what it is, for the user to transcribe.
    const auto aside = folder_.parent_path() / (std::string(kAsidePrefix) + recording.filename().string());
    // An error code tests true on failure, so the negated call means the file was moved.
    if (fs::is_directory(folder_.parent_path(), error) && !moveWhole(recording, aside))
        return {KeptRecording::Place::aside, aside, problem};
    return {KeptRecording::Place::nowhere, recording, problem};
}

std::vector<fs::path> UntranscribedRecordings::list() const {
    std::vector<std::pair<fs::file_time_type, fs::path>> found;
    std::error_code error;
    // A folder that cannot be opened gives an empty list; an error midway ends the loop with what
    // was found so far.
    for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        // A copy cut short by the end of the process is no recording.
        if (!it->is_regular_file(ignored) || it->path().extension() == ".part") continue;
        found.emplace_back(it->last_write_time(ignored), it->path());
    }
    // Pairs compare by time first, then by path, so equal times still give a fixed order.
    std::sort(found.begin(), found.end());
    std::vector<fs::path> files;
    for (auto& [time, path] : found) files.push_back(std::move(path));
    return files;
}

namespace {

// Why a start cannot transcribe the recording, or "" when it can.
std::string whyNotTranscribable(const fs::path& file) {
    const auto engine = platform::Platform::current().audioEngine;
    // Without an engine nothing can be judged, so the recording counts as transcribable and stays
    // put.
    if (!engine) return {};
    try {
        const auto recording = engine->openFile(file);
        const auto format = recording->processingFormat();
        // Checked before the sample rate serves as a divisor.
        if (auto why = platform::implausibleRecordingFormat(format); !why.empty()) return why;
        const double seconds = static_cast<double>(recording->length()) / format.sampleRate;
        // Exactly 3600 seconds passes; 86,400,000 frames at 16,000 Hz make 5400 seconds, reported
        // as 90 minutes.
        if (seconds > UntranscribedRecordings::kLongestDictation)
            return "it lasts " + std::to_string(static_cast<long long>(seconds / 60)) +
                   " minutes, longer than any dictation";
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

}  // namespace

std::vector<fs::path> UntranscribedRecordings::transcribable(std::vector<SetAside>& setAside) const {
    std::vector<fs::path> usable;
    for (auto& file : list()) {
        std::string why = whyNotTranscribable(file);
        if (why.empty()) {
            usable.push_back(std::move(file));
            continue;
        }
        // This lies inside the folder, but list() takes only regular files directly in it, so what
        // is moved here is not tried again.
        const auto aside = folder_ / kSetAsideFolderName;
        std::error_code error;
        std::string moveError;
        std::optional<fs::path> moved;
        if (platform::createPrivateFolders(aside, error))
            moved = platform::setAside(file, aside, "untranscribed", platform::Platform::clock().wallNow(), moveError);
        // Appends to the caller's vector without clearing it.
        setAside.push_back({moved.value_or(file), std::move(why)});
    }
    return usable;
}

void UntranscribedRecordings::forget(const fs::path& file) const {
    std::error_code ignored;
    fs::remove(file, ignored);
}

}  // namespace vantrel
