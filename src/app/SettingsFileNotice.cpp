#include "app/SettingsFileNotice.h"

namespace vantrel::SettingsFileNotice {
namespace {

std::string keptAside(const platform::UserDefaults::UnreadableFile& file) {
    // A pipe, a device or a folder is no damaged settings file: it is only moved out of the way.
    if (file.keptAs && file.notAFile) return " It was moved aside to " + *file.keptAs + ".";
    if (file.keptAs) return " The damaged file is kept as " + *file.keptAs + ".";
    if (file.empty) return "";
    if (file.notAFile) return " It was left where it is.";
    return " The damaged file was left where it is.";
}

}  // namespace

std::string startedAfresh(const std::optional<platform::UserDefaults::UnreadableFile>& file, bool historyKept) {
    std::string text;
    if (!file)
        text = "Vantrel found your history but no settings, and started with its default settings.";
    else if (file->empty)
        text = "Vantrel found its settings file " + file->file + " empty and started with its default settings.";
    else
        text = "Vantrel could not read its settings file " + file->file + " (" + file->reason +
               ") and started with its default settings." + keptAside(*file);
    if (historyKept)
        text +=
            " Your history is kept: no history entry is deleted until you choose how long to keep history in Settings.";
    return text;
}

std::string damagedWhileRunning(const platform::UserDefaults::UnreadableFile& file) {
    std::string text = "The settings file " + file.file +
                       (file.empty ? std::string(" was emptied") : " became unreadable (" + file.reason + ")") +
                       " while Vantrel was running.";
    if (file.wroteBack)
        text += " Vantrel wrote back the settings it holds, so your saved texts and settings are kept.";
    else
        text += " Vantrel could not write back the settings it holds: they stay in use until Vantrel quits.";
    return text + keptAside(file);
}

}  // namespace vantrel::SettingsFileNotice
