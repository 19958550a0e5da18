#include "platform/linux/audio/LinuxAudioServices.h"

#include "platform/linux/audio/LinuxAudioEngine.h"
#include "platform/linux/audio/PocketSphinxRecognizer.h"
#include "platform/linux/audio/PulseSoundPlayer.h"
#include "platform/linux/audio/SphinxWordSequenceModel.h"
#include "platform/linux/audio/WordNetLexicon.h"

namespace vantrel::platform::linux_audio {

void addLinuxAudioServices(Services& services, AudioServiceOptions options) {
    services.audioEngine = std::make_shared<LinuxAudioEngine>();
    // Beside the models Vantrel keeps in the same cache.
    std::filesystem::path normalisation;
    if (options.rememberMicrophone && services.paths)
        normalisation = services.paths->caches() / "vantrel" / "speech" / "microphone-normalisation";
    services.speechRecognizer = std::make_shared<PocketSphinxRecognizer>(
        PocketSphinxModel::standard(), std::move(normalisation), std::move(options.commandPhrases));
    services.soundPlayer = std::make_shared<PulseSoundPlayer>();
    addLinuxLanguageSources(services);
}

void addLinuxLanguageSources(Services& services) {
    services.wordSequenceModel = SphinxWordSequenceModel::open(PocketSphinxModel::standard().languageModel);
    services.englishLexicon = WordNetLexicon::open(WordNetLexicon::kStandardFolder);
}

void installLinuxAudioServices(AudioServiceOptions options) {
    Platform::update([options](Services& services) { addLinuxAudioServices(services, options); });
}

}  // namespace vantrel::platform::linux_audio
