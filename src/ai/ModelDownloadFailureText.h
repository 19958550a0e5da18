#pragma once

#include <exception>
#include <string>

namespace vantrel {

// Why a model download failed, as a person reads it, with what to do next: no network, the server
// not found or not answering, a full disk, a file that did not match its checksum... The error's
// codes and technical text belong in the log, not here.
std::string modelDownloadFailureText(const std::exception_ptr& error);

}  // namespace vantrel
