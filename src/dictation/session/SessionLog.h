#pragma once

#include "app/Logger.h"

#include <string>

namespace vantrel::session_log {

// The session's lines carry their level in the text, as the log has always shown them.
inline void info(const std::string& message, Logger::Category category = Logger::Category::transcription) {
    Logger::log("[INFO] " + message, category, Logger::Type::Info);
}
inline void warn(const std::string& message, Logger::Category category = Logger::Category::transcription) {
    Logger::log("[WARNING] " + message, category, Logger::Type::Default);
}

}  // namespace vantrel::session_log
