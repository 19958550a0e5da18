#pragma once

#include "platform/Platform.h"

namespace vantrel::platform::linux_audio {

// Fills the audio slots of the installed service set: PulseAudio capture and playback,
// PocketSphinx recognition.
void installLinuxAudioServices();
// The same services for a set being assembled.
void addLinuxAudioServices(Services& services);

}  // namespace vantrel::platform::linux_audio
