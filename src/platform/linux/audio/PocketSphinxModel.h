#pragma once

#include <filesystem>

namespace vantrel::platform::linux_audio {

// Where the US English model of the recognizer lives (Debian's pocketsphinx-en-us).
struct PocketSphinxModel {
    std::filesystem::path acousticModel;  // folder
    std::filesystem::path languageModel;
    std::filesystem::path dictionary;

    // The installed model, or the folder named by VANTREL_SPEECH_MODEL_DIR.
    static PocketSphinxModel standard();
    static PocketSphinxModel inFolder(const std::filesystem::path& folder);
    bool isInstalled() const;
};

}  // namespace vantrel::platform::linux_audio
