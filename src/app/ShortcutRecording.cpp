#include "app/ShortcutRecording.h"

#include "app/ShortcutKeys.h"

#include <array>
#include <utility>

namespace vantrel {
namespace {

constexpr std::uint16_t kEscapeKey = 53;

}  // namespace

std::string storedShortcutText(std::uint64_t modifiers, std::string_view keyToken) {
    using namespace platform::ModifierFlag;
    constexpr std::array<std::pair<std::uint64_t, std::string_view>, 4> kOrder{
        {{control, "control"}, {option, "option"}, {shift, "shift"}, {command, "command"}}};
    std::string out;
    for (const auto& [flag, token] : kOrder)
        if (modifiers & flag) (out += token) += '+';
    return out += keyToken;
}

RecordingStep recordingStep(const platform::PressedKey& pressed, bool escapeRecords) {
    using Kind = RecordingStep::Kind;
    if (pressed.modifierKey) return {};
    const bool bareEscape = pressed.keyCode == kEscapeKey && pressed.modifiers == 0 && pressed.otherModifier.empty();
    if (bareEscape && !escapeRecords) return {Kind::keepOld, {}, {}};
    // Said before the key: the same key without it may well be usable.
    if (!pressed.otherModifier.empty())
        return {Kind::refused,
                {},
                pressed.otherModifier + " cannot be part of a shortcut. Use Ctrl, Alt, Shift or Super with the key."};
    const auto token = pressed.keyCode ? shortcutTokenForKey(*pressed.keyCode) : std::nullopt;
    if (!token) return {Kind::refused, {}, std::string(kUnusableKeyText)};
    return {Kind::recorded, storedShortcutText(pressed.modifiers, *token), {}};
}

}  // namespace vantrel
