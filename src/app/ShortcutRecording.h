#pragma once

#include "platform/HotKeys.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

// Said when a key cannot be stored in a shortcut string at all.
inline constexpr std::string_view kUnusableKeyText =
    "That key cannot be used for a shortcut. Try a letter, a digit, Space or a function key.";

// What one key pressed while a shortcut is being recorded does to the recording.
struct RecordingStep {
    enum class Kind {
        goOn,      // a modifier key on its own: the combination is still being made
        keepOld,   // the recording ends and the shortcut shown stays
        recorded,  // `shortcut` was pressed, in the stored form, for the owner to check
        refused,   // the press can be no shortcut, whatever it is for: `reason` says why
    };
    Kind kind = Kind::goOn;
    std::string shortcut;
    std::string reason;
};

// A bare Escape is how a recording is left, except where a bare Escape may itself be the shortcut
// (`escapeRecords`: the cancel shortcut, whose default it is); that recording is left by a click
// elsewhere instead.
RecordingStep recordingStep(const platform::PressedKey& pressed, bool escapeRecords);

// The stored form of modifiers and a key token, modifiers in a fixed order: "control+option+d".
std::string storedShortcutText(std::uint64_t modifiers, std::string_view keyToken);

}  // namespace vantrel
