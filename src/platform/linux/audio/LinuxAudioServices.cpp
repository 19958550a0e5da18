/*
 * Builds the Linux audio engine, recognizer, sound player and English sources and puts them in the
 * slots of a service set. installLinuxAudioServices() does this through Platform::update, while
 * addLinuxAudioServices() works on a set the caller holds and fills the language slot through
 * addLinuxLanguageSources(). The English sources store only paths: each read opens its file anew
 * and returns either the model or a text saying why it failed.
 */
#include "platform/linux/audio/LinuxAudioServices.h"

#include "platform/linux/audio/LinuxAudioEngine.h"
#include "platform/linux/audio/PocketSphinxModel.h"
#include "platform/linux/audio/PocketSphinxRecognizer.h"
#include "platform/linux/audio/PulseSoundPlayer.h"
#include "platform/linux/audio/SphinxWordSequenceModel.h"
#include "platform/linux/audio/WordNetLexicon.h"

namespace vantrel::platform::linux_audio {
namespace {

// The model and WordNet files at their places, read when asked.
class EnglishSourceFilesAt final : public EnglishSourceFiles {
public:
    EnglishSourceFilesAt(std::filesystem::path model, std::filesystem::path wordNet)
        : model_(std::move(model)), wordNet_(std::move(wordNet)) {}

    std::variant<std::shared_ptr<WordSequenceModel>, std::string> readWordSequenceModel() const override {
        auto read = SphinxWordSequenceModel::open(model_);
        // The reason alone does not get the path from here, so it is put in front; the lexicon's
        // reason below is passed on as it comes.
        if (auto* why = std::get_if<std::string>(&read)) return model_.string() + ": " + *why;
        return std::shared_ptr<WordSequenceModel>(std::move(std::get<0>(read)));
    }
    std::variant<std::shared_ptr<EnglishLexicon>, std::string> readLexicon() const override {
        auto read = WordNetLexicon::open(wordNet_);
        if (auto* why = std::get_if<std::string>(&read)) return std::move(*why);
        return std::shared_ptr<EnglishLexicon>(std::move(std::get<0>(read)));
    }

private:
    std::filesystem::path model_;
    std::filesystem::path wordNet_;
};

}  // namespace

void addLinuxAudioServices(Services& services, AudioServiceOptions options) {
    services.audioEngine = std::make_shared<LinuxAudioEngine>();
    // Beside the models Vantrel keeps in the same cache.
    std::filesystem::path normalisation;
    // Unless the option is set and the set already has its paths, the recognizer is given an empty
    // path.
    if (options.rememberMicrophone && services.paths)
        normalisation = services.paths->caches() / "vantrel" / "speech" / "microphone-normalisation";
    services.speechRecognizer = std::make_shared<PocketSphinxRecognizer>(
        PocketSphinxModel::standard(), std::move(normalisation), std::move(options.commandPhrases));
    services.soundPlayer = std::make_shared<PulseSoundPlayer>();
    addLinuxLanguageSources(services);
}

void addLinuxLanguageSources(Services& services) {
    // The same standard model description serves the recognizer, so both use one language model
    // file.
    services.englishSourceFiles =
        englishSourceFilesAt(PocketSphinxModel::standard().languageModel, WordNetLexicon::kStandardFolder);
}

std::shared_ptr<EnglishSourceFiles> englishSourceFilesAt(const std::filesystem::path& model,
                                                         const std::filesystem::path& wordNet) {
    return std::make_shared<EnglishSourceFilesAt>(model, wordNet);
}

void installLinuxAudioServices(AudioServiceOptions options) {
    // The options are captured by value, so the update does not depend on the caller's copy
    // staying alive.
    Platform::update([options](Services& services) { addLinuxAudioServices(services, options); });
}

}  // namespace vantrel::platform::linux_audio
