#pragma once

#include "platform/CodedError.h"

namespace vantrel {

struct AudioErrorCases {
    enum class Code { engineNotAvailable, inputNodeNotAvailable, recordingFailed };
    static constexpr platform::CodedErrorText<Code> kTexts[] = {
        {Code::engineNotAvailable, "engineNotAvailable", "Audio engine is not available"},
        {Code::inputNodeNotAvailable, "inputNodeNotAvailable", "Audio input node is not available"},
        {Code::recordingFailed, "recordingFailed", "Recording failed"},
    };
};

// Failures of audio capture, each with the description the user sees.
class AudioError : public platform::CodedError<AudioErrorCases> {
public:
    using CodedError::CodedError;
};

}  // namespace vantrel
