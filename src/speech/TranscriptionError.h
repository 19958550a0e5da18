/*
 * Defines the error that recognition code throws, by handing a table of codes and texts to the
 * shared CodedError template.
 */
#pragma once

#include "platform/CodedError.h"

namespace vantrel {

struct TranscriptionErrorCases {
    enum class Code { recognizerNotAvailable, notAuthorized, bufferCreationFailed, transcriptionFailed };
    // One row for each enumerator, in the same order: the code, its name as text and the sentence
    // for the user. A new code needs a row here too.
    static constexpr platform::CodedErrorText<Code> kTexts[] = {
        {Code::recognizerNotAvailable, "recognizerNotAvailable", "Speech recognizer is not available"},
        {Code::notAuthorized, "notAuthorized", "Speech recognition is not authorized"},
        {Code::bufferCreationFailed, "bufferCreationFailed", "Failed to create audio buffer"},
        {Code::transcriptionFailed, "transcriptionFailed", "Transcription failed"},
    };
};

// Failures of streaming and file recognition, each with the description the user sees.
class TranscriptionError : public platform::CodedError<TranscriptionErrorCases> {
public:
    using CodedError::CodedError;
};

}  // namespace vantrel
