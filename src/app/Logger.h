#pragma once

#include "platform/SystemLog.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// The one logging facility. Every call writes one line to the system log and appends it to
// <Application Support>/Vantrel/logs/vantrel.log, rotated to vantrel.log.old past 5 MiB.
// Callers put the level in the message ("[INFO] ", "[WARNING] ", "[ERROR] ").
//
// Dictated and polished text is a private value: wrapped with privateValue(), it reaches the
// private log file as written, while the system log (readable by other users of the machine) shows
// kPrivatePlaceholder in its place. While any hold from withholdPrivateText() is alive (a dictation
// into a password or card field), private values are replaced in the file too.
class Logger {
public:
    enum class Category { general, audio, transcription, settings, shortcut, llm, fieldDetection };
    using Type = platform::LogType;

    static constexpr std::uintmax_t kRotationThresholdBytes = 5'242'880;
    static constexpr std::string_view kSubsystem = "com.vantrel.vantrel";
    static constexpr std::string_view kPrivatePlaceholder = "<private>";

    static void log(std::string_view message, Category category = Category::general,
                    Type type = Type::Default);

    // Shorthands that add the level tag and the matching system-log type.
    static void info(std::string_view message, Category category = Category::general);
    static void warning(std::string_view message, Category category = Category::general);
    static void error(std::string_view message, Category category = Category::general);

    // The text marked as private, to be put inside a message.
    static std::string privateValue(std::string_view text);
    // Private values are withheld from every destination until the returned hold is released.
    static std::shared_ptr<void> withholdPrivateText();
    // The message with each private value as written, or with the placeholder in its place.
    static std::string renderPrivateValues(std::string_view message, bool reveal);

    static std::string_view categoryName(Category category);
    // The line as written: "[yyyy-MM-dd HH:mm:ss] [category][Vantrel] message".
    static std::string formatLine(std::string_view timestamp, Category category, std::string_view message);
    // Where lines are appended, or nothing when there is no Application Support folder.
    static std::optional<std::filesystem::path> logFileURL();
    struct FileFailure {
        std::string reason;  // the file (or the folder that could not be made) and why
        // Something else stands at the file's path, or at one of its folders' (a folder, a pipe, a
        // file); false for a folder that cannot be written or made (read-only, full, not the user's).
        bool inTheWay = false;
    };
    // Why lines cannot be appended there. Nothing when they can, or there is no such folder. Said
    // once on standard error as well, as the first line that cannot be written says it.
    static std::optional<FileFailure> fileFailure();
};

}  // namespace vantrel
