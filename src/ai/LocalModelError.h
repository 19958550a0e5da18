#pragma once

#include "platform/UrlDownloader.h"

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
    // `cause` and `httpStatus` (0: none) say why, for the text the user reads; the message is the
    // technical description the log keeps.
    static LocalModelError downloadFailedWithMessage(std::string message,
                                                     platform::UrlError::Cause cause = platform::UrlError::Cause::other,
                                                     int httpStatus = 0) {
        LocalModelError e(Code::downloadFailedWithMessage, std::move(message));
        e.downloadCause_ = cause;
        e.httpStatus_ = httpStatus;
        return e;
    }
    static LocalModelError modelLoadFailedWithError(std::string message) {
        return LocalModelError(Code::modelLoadFailedWithError, std::move(message));
    }

    Code code() const { return code_; }
    const std::string& payload() const { return payload_; }
    platform::UrlError::Cause downloadCause() const { return downloadCause_; }
    int httpStatus() const { return httpStatus_; }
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
    platform::UrlError::Cause downloadCause_ = platform::UrlError::Cause::other;
    int httpStatus_ = 0;
};

}  // namespace vantrel
