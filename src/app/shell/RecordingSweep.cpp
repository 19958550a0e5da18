/*
 * Lists the temporary audio folder, picks files by name and leaves to
 * TemporaryAudioFiles::removeUnowned which of them go.
 */
#include "app/shell/RecordingSweep.h"

#include "app/Logger.h"
#include "speech/TemporaryAudioFiles.h"

#include <filesystem>

namespace vantrel {

int RecordingSweep::removeAll(std::string_view when, const TemporaryAudioFiles::ReferencedPaths& referenced) {
    std::error_code ec;
    std::filesystem::directory_iterator entries(TemporaryAudioFiles::folder(), ec);
    // A folder that can't be opened, for example because it does not exist, counts as nothing to
    // remove.
    if (ec) return 0;
    std::vector<std::filesystem::path> candidates;
    // Paths are gathered first, so nothing is deleted while the folder is being read.
    for (const auto& entry : entries)
        if (TemporaryAudioFiles::isSweptFileName(entry.path())) candidates.push_back(entry.path());
    const int removed = TemporaryAudioFiles::removeUnowned(candidates, referenced);
    if (removed > 0)
        Logger::info("Removed " + std::to_string(removed) + " temporary recordings " + std::string(when),
                     Logger::Category::audio);
    return removed;
}

}  // namespace vantrel
