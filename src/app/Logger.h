#pragma once

#include "platform/SystemLog.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// The one logging facility. Every call writes one line to the system log and appends it to
// <Application Support>/Vantrel/logs/vantrel.log, rotated to vantrel.log.old past 5 MiB.
// Callers put the level in the message ("[INFO] ", "[WARNING] ", "[ERROR] ").
class Logger {
public:
    enum class Category { general, audio, transcription, settings, shortcut, llm, fieldDetection };
    using Type = platform::LogType;

    static constexpr std::uintmax_t kRotationThresholdBytes = 5'242'880;
    static constexpr std::string_view kSubsystem = "com.vantrel.vantrel";

    static void log(std::string_view message, Category category = Category::general,
                    Type type = Type::Default);

    // Shorthands that add the level tag and the matching system-log type.
    static void info(std::string_view message, Category category = Category::general);
    static void warning(std::string_view message, Category category = Category::general);
    static void error(std::string_view message, Category category = Category::general);

    static std::string_view categoryName(Category category);
    // The line as written: "[yyyy-MM-dd HH:mm:ss] [category][Vantrel] message".
    static std::string formatLine(std::string_view timestamp, Category category, std::string_view message);
    // Where lines are appended, or nothing when there is no Application Support folder.
    static std::optional<std::filesystem::path> logFileURL();
};

}  // namespace vantrel
