/*
 * Turns a stored exception into a sentence for the user. The exception is rethrown to learn its
 * type, then its code picks a text; a failed transfer is narrowed further by HTTP status or by
 * cause. Whatever finds no match gets the general text.
 */
#include "ai/ModelDownloadFailureText.h"

#include "ai/LocalModelError.h"

#include <array>
#include <utility>

namespace vantrel {
namespace {

using Cause = platform::UrlError::Cause;

constexpr std::string_view kUnknown = "The download failed. Check your internet connection, then retry.";
constexpr std::string_view kDiskFull = "Not enough free disk space for the model. Free some space, then retry.";

// The size must equal the number of rows. With too few rows, the spare entries would pair the
// cause of value zero with an empty text, and the search could return that.
constexpr std::array<std::pair<Cause, std::string_view>, 9> kByCause{{
    {Cause::offline, "No network connection. Connect to the internet, then retry."},
    {Cause::hostNotFound,
     "The download server could not be found. Check your internet connection and its name service (DNS), then retry."},
    {Cause::unreachable, "The download server did not answer. Check your connection or proxy, then retry later."},
    {Cause::timedOut, "The download stalled and was stopped. Check your connection, then retry."},
    {Cause::connectionLost, "The connection dropped during the download. Retry when your connection is steady."},
    {Cause::insecure,
     "The download server's identity could not be verified, so nothing was downloaded. Check this computer's date and "
     "time, then retry."},
    {Cause::diskFull, kDiskFull},
    {Cause::tooLarge, "The server sent a larger file than this model should be, so it was not kept. Retry later."},
    {Cause::cancelled, "Download cancelled."},
}};

std::string httpText(int status) {
    // These two statuses are split off because waiting does not help with them. Of the rest, 503
    // is reported as a server problem and 403 as a refusal.
    if (status == 404 || status == 410)
        return "The model is no longer on the download server (HTTP " + std::to_string(status) +
               "). Update Vantrel, then retry.";
    if (status >= 500) return "The download server has a problem (HTTP " + std::to_string(status) + "). Retry later.";
    return "The download server refused the download (HTTP " + std::to_string(status) + "). Retry later.";
}

}  // namespace

std::string modelDownloadFailureText(const std::exception_ptr& error) {
    using Code = LocalModelError::Code;
    try {
        // Rethrowing a null pointer is undefined, so a null error skips to the general text.
        if (error) std::rethrow_exception(error);
    } catch (const LocalModelError& e) {
        switch (e.code()) {
            case Code::downloadCancelled: return "Download cancelled.";
            case Code::insufficientDiskSpace: return std::string(kDiskFull);
            case Code::checksumMismatch:
                return "The downloaded file did not match its checksum, so it was deleted. Retry the download.";
            case Code::unsupportedHardware:
            case Code::unsupportedSize: return "This computer does not support the selected Vantrel AI model.";
            case Code::downloadFailedWithMessage:
                // A nonzero HTTP status wins over the cause, so the table is searched only when no
                // status was recorded.
                if (e.httpStatus()) return httpText(e.httpStatus());
                for (const auto& [cause, text] : kByCause)
                    if (cause == e.downloadCause()) return std::string(text);
                break;
            default: break;
        }
    } catch (...) {}
    // Reached for a null error, another exception type, a code without its own text, or a cause
    // missing from the table.
    return std::string(kUnknown);
}

}  // namespace vantrel
