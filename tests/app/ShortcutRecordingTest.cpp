#include "app/ShortcutKeys.h"
#include "app/ShortcutRecording.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace vantrel;
using platform::PressedKey;
namespace Flag = platform::ModifierFlag;
using Kind = RecordingStep::Kind;

namespace {

PressedKey key(std::optional<std::uint16_t> code, std::uint64_t modifiers = 0, std::string other = {}) {
    PressedKey p;
    p.keyCode = code;
    p.modifiers = modifiers;
    p.otherModifier = std::move(other);
    return p;
}

PressedKey modifierKey(std::uint64_t modifiers) {
    PressedKey p = key(std::nullopt, modifiers);
    p.modifierKey = true;
    return p;
}

}  // namespace

// What each press does to a recording, for a recorder whose shortcut may be Escape alone (the
// cancel shortcut) and for one whose may not.
TEST(ShortcutRecording, EachPressEndsOrContinuesTheRecording) {
    const struct Case {
        const char* what;
        PressedKey pressed;
        bool escapeRecords;
        Kind kind;
        std::string shortcut;
    } cases[] = {
        {"Ctrl held, no key yet", modifierKey(Flag::control), false, Kind::goOn, ""},
        {"AltGr itself, before its key", modifierKey(0), false, Kind::goOn, ""},
        {"Escape leaves a dictate recording", key(53), false, Kind::keepOld, ""},
        {"Escape is recorded for the cancel shortcut", key(53), true, Kind::recorded, "escape"},
        {"Ctrl+Escape is a combination anywhere", key(53, Flag::control), false, Kind::recorded, "control+escape"},
        {"the digit of a German Ctrl+Shift+2", key(19, Flag::control | Flag::shift), false, Kind::recorded,
         "control+shift+2"},
        {"the 2 key of a French layout", key(19, Flag::control | Flag::option), false, Kind::recorded,
         "control+option+2"},
        {"modifiers in the stored order", key(40, Flag::command | Flag::shift | Flag::option | Flag::control), false,
         Kind::recorded, "control+option+shift+command+k"},
        {"Return is stored by its first name", key(36, Flag::option), false, Kind::recorded, "option+return"},
        {"F5 alone", key(96), false, Kind::recorded, "f5"},
        {"a key the format has no name for", key(std::nullopt, Flag::control), false, Kind::refused, ""},
        {"a stored code without a token (Insert)", key(114, Flag::control), false, Kind::refused, ""},
        {"AltGr held", key(12, Flag::control, "AltGr"), false, Kind::refused, ""},
        {"AltGr+Escape on the cancel recorder", key(53, 0, "AltGr"), true, Kind::refused, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RecordingStep step = recordingStep(c.pressed, c.escapeRecords);
        EXPECT_EQ(step.kind, c.kind);
        EXPECT_EQ(step.shortcut, c.shortcut);
        EXPECT_EQ(step.reason.empty(), c.kind != Kind::refused);
    }
}

// A modifier no shortcut holds has a message of its own, which names it; a key without a name in
// the format says what to press instead.
TEST(ShortcutRecording, RefusalsSayWhatWasWrong) {
    const auto altGr = recordingStep(key(14, Flag::control, "AltGr"), false);
    EXPECT_EQ(altGr.reason, "AltGr cannot be part of a shortcut. Use Ctrl, Alt, Shift or Super with the key.");
    const auto hyper = recordingStep(key(std::nullopt, 0, "Hyper"), false);
    EXPECT_NE(hyper.reason.find("Hyper cannot be part of a shortcut"), std::string::npos) << hyper.reason;
    EXPECT_EQ(recordingStep(key(std::nullopt, Flag::control), false).reason, kUnusableKeyText);
}

// A recorded key is stored by a token that reads back as the same key; a token that is no key's
// name (the empty one a key without a name would leave) names none.
TEST(ShortcutRecording, StoredKeyTokensReadBackAsTheirKeys) {
    for (std::uint16_t code : {0, 6, 12, 19, 29, 36, 48, 49, 51, 53, 96, 111, 126}) {
        const auto token = shortcutTokenForKey(code);
        ASSERT_TRUE(token) << code;
        EXPECT_EQ(shortcutKeyForToken(*token), code) << *token;
    }
    EXPECT_EQ(shortcutTokenForKey(36), "return");
    EXPECT_EQ(shortcutTokenForKey(53), "escape");
    EXPECT_FALSE(shortcutKeyForToken(""));
    EXPECT_FALSE(shortcutKeyForToken("home"));
    EXPECT_FALSE(shortcutTokenForKey(114));  // Insert: the X table knows it, the format does not
}
