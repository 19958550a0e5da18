#pragma once

#include <exception>
#include <string_view>

namespace vantrel {

// Failures of audio capture, each with the description the user sees.
class AudioError : public std::exception {
public:
    enum class Code { engineNotAvailable, inputNodeNotAvailable, recordingFailed };

    explicit AudioError(Code code) : code_(code) {}
    Code code() const { return code_; }
    static constexpr std::string_view description(Code code) {
        switch (code) {
            case Code::engineNotAvailable: return "Audio engine is not available";
            case Code::inputNodeNotAvailable: return "Audio input node is not available";
            case Code::recordingFailed: return "Recording failed";
        }
        return "Recording failed";
    }
    const char* what() const noexcept override { return description(code_).data(); }

private:
    Code code_;
};

}  // namespace vantrel
