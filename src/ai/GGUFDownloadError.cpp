/*
 * Builds the two texts of a download error: a readable description, made once in the constructor,
 * and a case form with the full payload, made on request.
 */
#include "ai/GGUFDownloadError.h"

#include "ai/ErrorText.h"

namespace vantrel {
namespace {

constexpr const char* kEllipsis = "\xE2\x80\xA6";  // U+2026

std::string quoted(const std::string& s) { return quotedPayload(s); }

}  // namespace

GGUFDownloadError::GGUFDownloadError(Code code, std::string first, std::string second, int status)
    : code_(code), first_(std::move(first)), second_(std::move(second)), status_(status) {
    // Composed here so that what(), which must not throw, only hands out a stored string.
    switch (code_) {
        case Code::downloadFailed: description_ = "Model download failed: " + first_; break;
        case Code::checksumMismatch:
            // Twelve characters of each digest are shown; substr accepts shorter text, and the
            // marker "<unreadable>" just fits. caseName() gives both in full.
            description_ = "Downloaded model failed SHA-256 verification (expected " + first_.substr(0, 12) +
                           kEllipsis + ", got " + second_.substr(0, 12) + kEllipsis + ") and was deleted.";
            break;
        case Code::writeFailed: description_ = "Could not write downloaded model to disk: " + first_; break;
        case Code::httpError:
            description_ = "Hugging Face returned HTTP " + std::to_string(status_) + " for the model download.";
            break;
        case Code::cancelled: description_ = "Model download was cancelled."; break;
    }
}

std::string GGUFDownloadError::caseName() const {
    switch (code_) {
        case Code::downloadFailed: return "downloadFailed(" + quoted(first_) + ")";
        case Code::checksumMismatch:
            return "checksumMismatch(expected: " + quoted(first_) + ", actual: " + quoted(second_) + ")";
        case Code::writeFailed: return "writeFailed(" + quoted(first_) + ")";
        case Code::httpError: return "httpError(" + std::to_string(status_) + ")";
        case Code::cancelled: return "cancelled";
    }
    // Reached only if the code holds a value outside the enum.
    return {};
}

}  // namespace vantrel
