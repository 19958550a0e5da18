#include "ai/LocalModelError.h"
#include "ai/ModelDownloadFailureText.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vantrel {
namespace {

using Cause = platform::UrlError::Cause;
using Code = LocalModelError::Code;

// Each cause reads as words and a next step; no error domain, code or library message reaches the
// user, however the failure was described for the log.
TEST(ModelDownloadFailureText, SaysTheCauseAndWhatToDo) {
    const std::string technical = "Error Domain=com.vantrel.url Code=6 \"Couldn't resolve host name\"";
    const struct {
        std::exception_ptr error;
        const char* says;
    } cases[] = {
        {std::make_exception_ptr(LocalModelError::downloadFailedWithMessage(technical, Cause::offline)),
         "No network connection. Connect to the internet, then retry."},
        {std::make_exception_ptr(LocalModelError::downloadFailedWithMessage(technical, Cause::hostNotFound)),
         "The download server could not be found."},
        {std::make_exception_ptr(LocalModelError::downloadFailedWithMessage(technical, Cause::unreachable)),
         "The download server did not answer."},
        {std::make_exception_ptr(LocalModelError::downloadFailedWithMessage(technical, Cause::timedOut)),
         "The download stalled"},
        {std::make_exception_ptr(LocalModelError::downloadFailedWithMessage(technical, Cause::diskFull)),
         "Not enough free disk space for the model. Free some space, then retry."},
        {std::make_exception_ptr(LocalModelError(Code::insufficientDiskSpace)), "Not enough free disk space"},
        {std::make_exception_ptr(LocalModelError(Code::checksumMismatch)),
         "did not match its checksum, so it was deleted. Retry the download."},
        {std::make_exception_ptr(LocalModelError::downloadFailedWithMessage("HTTP 404", Cause::other, 404)),
         "no longer on the download server (HTTP 404)"},
        {std::make_exception_ptr(LocalModelError::downloadFailedWithMessage("HTTP 503", Cause::other, 503)),
         "The download server has a problem (HTTP 503). Retry later."},
        {std::make_exception_ptr(LocalModelError::downloadFailedWithMessage(technical)),
         "The download failed. Check your internet connection, then retry."},
        {std::make_exception_ptr(std::runtime_error("Model download failed: boom")),
         "The download failed. Check your internet connection, then retry."},
    };
    for (const auto& c : cases) {
        const std::string text = modelDownloadFailureText(c.error);
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        EXPECT_EQ(text.find("Error Domain"), std::string::npos) << text;
        EXPECT_EQ(text.find("Code="), std::string::npos) << text;
        EXPECT_EQ(text.find("Failed to download model"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace vantrel
