#pragma once

#include "platform/EnglishModels.h"
#include "platform/Platform.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vantrel::platform::linux_audio {

// What the recognizer learns of the microphone (its normalisation) is kept across starts when
// `rememberMicrophone` is set: the application's dictations are the microphone's; the command
// line's sound files are not, and each run of it starts afresh.
//
// `commandPhrases` are the phrases a dictation says as editing commands: the recognizer is given
// them with every request, as it is the request's hints, so that it writes their words.
struct AudioServiceOptions {
    bool rememberMicrophone = false;
    std::vector<std::string> commandPhrases;
};

// Fills the audio slots of the installed service set: PulseAudio capture and playback,
// PocketSphinx recognition.
void installLinuxAudioServices(AudioServiceOptions options = {});
// The same services for a set being assembled.
void addLinuxAudioServices(Services& services, AudioServiceOptions options = {});

// Fills the slot the text road reads English from: the recognizer's own n-gram model and WordNet,
// found where they are installed and read when the text road asks.
void addLinuxLanguageSources(Services& services);
// The same sources at other places: the model file and the WordNet folder.
std::shared_ptr<EnglishSourceFiles> englishSourceFilesAt(const std::filesystem::path& model,
                                                         const std::filesystem::path& wordNet);

}  // namespace vantrel::platform::linux_audio
