/*
 * Carries the reason a model download failed as one exception type with a code. Named factories
 * fill the shared fields, and the private constructor turns them into the description. Accessors
 * read the same fields under names that suit the code, so check code() before using them.
 */
#pragma once

#include "platform/UrlDownloader.h"

#include <exception>
#include <string>

namespace vantrel {

// Errors of a model download.
class GGUFDownloadError : public std::exception {
public:
    enum class Code { downloadFailed, checksumMismatch, writeFailed, httpError, cancelled };

    static GGUFDownloadError downloadFailed(std::string m, platform::UrlError::Cause cause = platform::UrlError::Cause::other) {
        GGUFDownloadError e{Code::downloadFailed, std::move(m), {}, 0};
        // Set after construction, so the cause does not appear in the description.
        e.cause_ = cause;
        return e;
    }
    static GGUFDownloadError checksumMismatch(std::string expected, std::string actual) {
        return {Code::checksumMismatch, std::move(expected), std::move(actual), 0};
    }
    // With diskFull false the cause stays "other", even though the write failed.
    static GGUFDownloadError writeFailed(std::string m, bool diskFull = false) {
        GGUFDownloadError e{Code::writeFailed, std::move(m), {}, 0};
        if (diskFull) e.cause_ = platform::UrlError::Cause::diskFull;
        return e;
    }
    static GGUFDownloadError httpError(int status) { return {Code::httpError, {}, {}, status}; }
    static GGUFDownloadError cancelled() { return {Code::cancelled, {}, {}, 0}; }

    Code code() const { return code_; }
    const std::string& message() const { return first_; }  // downloadFailed, writeFailed
    // Meaningful for checksumMismatch only; for downloadFailed the same field holds the message.
    const std::string& expectedDigest() const { return first_; }
    const std::string& actualDigest() const { return second_; }
    // Zero unless the code is httpError.
    int statusCode() const { return status_; }
    // Why the transfer or the write failed, where that is known (downloadFailed, writeFailed).
    platform::UrlError::Cause cause() const { return cause_; }
    const std::string& description() const { return description_; }
    // checksumMismatch(expected: "...", actual: "..."), httpError(404), cancelled...
    std::string caseName() const;
    // The pointer stays valid only while this exception object lives.
    const char* what() const noexcept override { return description_.c_str(); }

private:
    GGUFDownloadError(Code code, std::string first, std::string second, int status);

    Code code_;
    // The message or the expected digest, depending on the code; empty for httpError and
    // cancelled.
    std::string first_;
    std::string second_;
    int status_;
    platform::UrlError::Cause cause_ = platform::UrlError::Cause::other;
    std::string description_;
};

}  // namespace vantrel
