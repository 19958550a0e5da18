/*
 * Builds the three paths of a speech model from one folder, and finds the first that is absent or
 * of the wrong kind by asking the file system, without opening any of them.
 */
#include "platform/linux/audio/PocketSphinxModel.h"

#include "platform/RegularFileRead.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vantrel::platform::linux_audio {

PocketSphinxModel PocketSphinxModel::standard() {
    // An empty variable counts as unset. A folder named here is taken as it stands: nothing is
    // appended, and an incomplete one does not fall back to the installed model.
    if (const char* folder = std::getenv("VANTREL_SPEECH_MODEL_DIR"); folder && *folder) return inFolder(folder);
    return inFolder(std::filesystem::path(VANTREL_POCKETSPHINX_MODEL_DIR) / "en-us");
}

PocketSphinxModel PocketSphinxModel::inFolder(const std::filesystem::path& folder) {
    // In the order the fields are declared. The standard folder already ends in "en-us", so its
    // acoustic model is at "en-us/en-us".
    return {folder / "en-us", folder / "en-us.lm.bin", folder / "cmudict-en-us.dict"};
}

std::string PocketSphinxModel::cannotBeRead(const std::filesystem::path& part, const std::string& why) {
    return "The speech model at " + part.string() + " cannot be read: " + why;
}

std::optional<std::string> PocketSphinxModel::missingPart() const {
    const std::pair<const std::filesystem::path*, bool> parts[] = {
        {&acousticModel, true}, {&languageModel, false}, {&dictionary, false}};
    for (const auto& [part, folder] : parts) {
        struct stat st {};
        // stat follows symbolic links: a link to the right kind of file passes, and a dangling one
        // is reported as not existing.
        if (::stat(part->c_str(), &st) != 0)
            return cannotBeRead(*part, errno == ENOENT ? std::string("it does not exist") : std::strerror(errno));
        if (folder && !S_ISDIR(st.st_mode)) return cannotBeRead(*part, "it is not a folder");
        if (!folder && !S_ISREG(st.st_mode)) return cannotBeRead(*part, notARegularFile(st.st_mode));
    }
    return std::nullopt;
}

}  // namespace vantrel::platform::linux_audio
