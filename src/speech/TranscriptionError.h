#pragma once

#include <exception>
#include <string_view>

namespace vantrel {

// Failures of streaming and file recognition, each with the description the user sees.
class TranscriptionError : public std::exception {
public:
    enum class Code { recognizerNotAvailable, notAuthorized, bufferCreationFailed, transcriptionFailed };

    explicit TranscriptionError(Code code) : code_(code) {}
    Code code() const { return code_; }
    static constexpr std::string_view description(Code code) {
        switch (code) {
            case Code::recognizerNotAvailable: return "Speech recognizer is not available";
            case Code::notAuthorized: return "Speech recognition is not authorized";
            case Code::bufferCreationFailed: return "Failed to create audio buffer";
            case Code::transcriptionFailed: return "Transcription failed";
        }
        return "Transcription failed";
    }
    const char* what() const noexcept override { return description(code_).data(); }

private:
    Code code_;
};

}  // namespace vantrel
