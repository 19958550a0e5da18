#pragma once

#include "platform/SpeechRecognizer.h"
#include "platform/linux/audio/PocketSphinxDecoderPool.h"
#include "platform/linux/audio/PocketSphinxTask.h"

#include <memory>
#include <string>
#include <vector>

namespace vantrel::platform::linux_audio {

// On-device recognition with PocketSphinx. Only US English exists here: every other locale is
// reported unsupported. Results go to the handler on the main queue.
class PocketSphinxRecognizer final : public SpeechRecognizer,
                                     public std::enable_shared_from_this<PocketSphinxRecognizer> {
public:
    static constexpr const char* localeIdentifier = "en-US";
    static constexpr auto shutdownWait = std::chrono::seconds(5);

    // `normalisationFile`: where what streaming learned of the microphone outlasts the process.
    // `commandPhrases`: what a dictation says as commands ("scratch that"), heard in every request
    // beside its hints.
    explicit PocketSphinxRecognizer(PocketSphinxModel model = PocketSphinxModel::standard(),
                                    std::filesystem::path normalisationFile = {},
                                    std::vector<std::string> commandPhrases = {});
    // Cancels running recognitions and waits (a few seconds at most) for their threads.
    ~PocketSphinxRecognizer() override;

    LocaleRecognizerRef recognizer(const std::string& localeIdentifier) override;
    std::string systemLocaleIdentifier() const override;

    // "en_GB.UTF-8" is "en-GB"; C, POSIX or nothing is en-US.
    static std::string localeIdentifierFromPosix(const std::string& posixLocale);
    const std::shared_ptr<PocketSphinxDecoderPool>& pool() const { return pool_; }

private:
    class Locale;

    std::shared_ptr<PocketSphinxDecoderPool> pool_;
    std::shared_ptr<RecognitionThreads> threads_ = std::make_shared<RecognitionThreads>();
    std::shared_ptr<Locale> english_;
};

}  // namespace vantrel::platform::linux_audio
