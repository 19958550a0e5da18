#include "platform/linux/audio/LinuxAudioServices.h"

#include "platform/linux/audio/LinuxAudioEngine.h"
#include "platform/linux/audio/PocketSphinxRecognizer.h"
#include "platform/linux/audio/PulseSoundPlayer.h"

namespace vantrel::platform::linux_audio {

void addLinuxAudioServices(Services& services) {
    services.audioEngine = std::make_shared<LinuxAudioEngine>();
    services.speechRecognizer = std::make_shared<PocketSphinxRecognizer>();
    services.soundPlayer = std::make_shared<PulseSoundPlayer>();
}

void installLinuxAudioServices() {
    Platform::update([](Services& services) { addLinuxAudioServices(services); });
}

}  // namespace vantrel::platform::linux_audio
