#pragma once

#include <exception>
#include <string>

namespace vantrel {

// The local model service's errors; description() is what the user interface shows.
class LocalModelError : public std::exception {
public:
    enum class Code {
        downloadFailedWithMessage,
        modelLoadFailedWithError,
        notAvailable,
        modelNotFound,
        downloadFailed,
        downloadCancelled,
        insufficientDiskSpace,
        modelLoadFailed,
        inferenceFailed,
        unsupportedHardware,
        unsupportedSize,
        checksumMismatch,
    };

    explicit LocalModelError(Code code, std::string payload = {});
    static LocalModelError downloadFailedWithMessage(std::string message) {
        return LocalModelError(Code::downloadFailedWithMessage, std::move(message));
    }
    static LocalModelError modelLoadFailedWithError(std::string message) {
        return LocalModelError(Code::modelLoadFailedWithError, std::move(message));
    }

    Code code() const { return code_; }
    const std::string& payload() const { return payload_; }
    const std::string& description() const { return description_; }
    // The case name, with a text payload in quotes and parentheses: modelLoadFailedWithError("...").
    std::string caseName() const;
    const char* what() const noexcept override { return description_.c_str(); }

    bool operator==(const LocalModelError& other) const {
        return code_ == other.code_ && payload_ == other.payload_;
    }

private:
    Code code_;
    std::string payload_;
    std::string description_;
};

}  // namespace vantrel
