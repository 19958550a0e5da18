#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vantrel::platform::linux_audio {

// Where the US English model of the recognizer lives (Debian's pocketsphinx-en-us).
struct PocketSphinxModel {
    std::filesystem::path acousticModel;  // folder
    std::filesystem::path languageModel;
    std::filesystem::path dictionary;

    // The installed model, or the folder named by VANTREL_SPEECH_MODEL_DIR.
    static PocketSphinxModel standard();
    static PocketSphinxModel inFolder(const std::filesystem::path& folder);

    // What the user is told when a part of the model keeps the recognizer from running: the file
    // and what is wrong with it, never a permission.
    static std::string cannotBeRead(const std::filesystem::path& part, const std::string& why);
    // The first part that is missing or is something else than it should be (a folder, regular
    // files), said as cannotBeRead says it; nothing when the three are there. Looks at the paths
    // only, so it is cheap enough to ask at every press.
    std::optional<std::string> missingPart() const;
    bool isInstalled() const { return !missingPart(); }
};

}  // namespace vantrel::platform::linux_audio
