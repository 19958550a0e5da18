#pragma once

#include "platform/CodedError.h"

namespace vantrel {

struct AudioErrorCases {
    enum class Code { engineNotAvailable, inputNodeNotAvailable, recordingFailed };
    static constexpr platform::CodedErrorText<Code> kTexts[] = {
        {Code::engineNotAvailable, "engineNotAvailable", "Audio engine is not available"},
        // No sound server answers, or it has no input to record from: nothing Vantrel can fix.
        {Code::inputNodeNotAvailable, "inputNodeNotAvailable",
         "No sound server or microphone answers. Start PulseAudio (or PipeWire's PulseAudio service) or plug in a "
         "microphone, then try again."},
        {Code::recordingFailed, "recordingFailed", "Recording failed"},
    };
};

// Failures of audio capture, each with the description the user sees.
class AudioError : public platform::CodedError<AudioErrorCases> {
public:
    using CodedError::CodedError;
};

}  // namespace vantrel
