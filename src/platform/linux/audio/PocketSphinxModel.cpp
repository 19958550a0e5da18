#include "platform/linux/audio/PocketSphinxModel.h"

#include <cstdlib>

namespace vantrel::platform::linux_audio {

PocketSphinxModel PocketSphinxModel::standard() {
    if (const char* folder = std::getenv("VANTREL_SPEECH_MODEL_DIR"); folder && *folder) return inFolder(folder);
    return inFolder(std::filesystem::path(VANTREL_POCKETSPHINX_MODEL_DIR) / "en-us");
}

PocketSphinxModel PocketSphinxModel::inFolder(const std::filesystem::path& folder) {
    return {folder / "en-us", folder / "en-us.lm.bin", folder / "cmudict-en-us.dict"};
}

bool PocketSphinxModel::isInstalled() const {
    std::error_code ec;
    return std::filesystem::is_directory(acousticModel, ec) && std::filesystem::is_regular_file(languageModel, ec) &&
           std::filesystem::is_regular_file(dictionary, ec);
}

}  // namespace vantrel::platform::linux_audio
