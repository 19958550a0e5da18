#pragma once

#include <optional>
#include <string>

namespace vantrel::cli {

// The seconds of audio in the sound file a command was given, or nothing once it has said on
// standard error why there are none. Only a regular file (or a link to one) is opened: the
// commands open it again to play or transcribe it, and a FIFO's second open would wait for a
// writer that has gone, a device's reads never end.
std::optional<double> soundFileSeconds(const char* command, const std::string& path);

}  // namespace vantrel::cli
