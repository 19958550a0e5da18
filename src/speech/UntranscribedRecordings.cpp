#include "speech/UntranscribedRecordings.h"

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
    const auto partial = fs::path(kept.string() + ".part");
    error.clear();
    fs::copy_file(recording, partial, fs::copy_options::overwrite_existing, error);
    if (!error) fs::rename(partial, kept, error);
    if (error) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        return error;
    }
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
    const std::string problem = "\"" + folder_.string() + "\" cannot take it: " + error.message();
    // The data folder itself is Vantrel's own: the recording waits there under a name that says
    // what it is, for the user to transcribe.
    const auto aside = folder_.parent_path() / (std::string(kAsidePrefix) + recording.filename().string());
    if (fs::is_directory(folder_.parent_path(), error) && !moveWhole(recording, aside))
        return {KeptRecording::Place::aside, aside, problem};
    return {KeptRecording::Place::nowhere, recording, problem};
}

std::vector<fs::path> UntranscribedRecordings::list() const {
    std::vector<std::pair<fs::file_time_type, fs::path>> found;
    std::error_code error;
    for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        // A copy cut short by the end of the process is no recording.
        if (!it->is_regular_file(ignored) || it->path().extension() == ".part") continue;
        found.emplace_back(it->last_write_time(ignored), it->path());
    }
    std::sort(found.begin(), found.end());
    std::vector<fs::path> files;
    for (auto& [time, path] : found) files.push_back(std::move(path));
    return files;
}

void UntranscribedRecordings::forget(const fs::path& file) const {
    std::error_code ignored;
    fs::remove(file, ignored);
}

}  // namespace vantrel
