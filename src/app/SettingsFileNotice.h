#pragma once

#include "platform/UserDefaults.h"

#include <optional>
#include <string>

namespace vantrel {

// What the user is told when the settings file was not there to be read, or was damaged, at a
// launch or while Vantrel runs: the log alone reaches nobody, and settings silently back at their
// defaults look like settings the user never made.
namespace SettingsFileNotice {

// A launch that had to start a new settings document: the file's finding (none: there was no
// file), and whether history entries were kept for lack of a retention the user chose.
std::string startedAfresh(const std::optional<platform::UserDefaults::UnreadableFile>& file, bool historyKept);

// The file damaged or emptied while Vantrel ran, and what it held written back (or not).
std::string damagedWhileRunning(const platform::UserDefaults::UnreadableFile& file);

}  // namespace SettingsFileNotice
}  // namespace vantrel
