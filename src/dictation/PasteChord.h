#pragma once

#include "platform/HotKeys.h"
#include "platform/KeyEvents.h"
#include "platform/Workspace.h"

#include <cstdint>
#include <string_view>

namespace vantrel {

// The synthetic chord that pastes into an application, and its name as the user types it (with
// where, when the window has places that paste with other keys).
struct PasteChord {
    std::uint16_t keyCode;
    std::uint64_t modifiers;
    std::string_view keys;
};

constexpr PasteChord pasteChord(platform::PasteKeys keys) {
    namespace ModifierFlag = platform::ModifierFlag;
    switch (keys) {
        case platform::PasteKeys::controlShiftV:
            return {platform::VirtualKey::v, ModifierFlag::command | ModifierFlag::shift, "Ctrl+Shift+V"};
        case platform::PasteKeys::shiftInsert:
            return {platform::VirtualKey::insert, ModifierFlag::shift, "Shift+Insert"};
        case platform::PasteKeys::controlShiftVInPanel:
            return {platform::VirtualKey::v, ModifierFlag::command | ModifierFlag::shift,
                    "Ctrl+Shift+V in the terminal panel (Ctrl+V elsewhere)"};
        case platform::PasteKeys::controlV: break;
    }
    return {platform::VirtualKey::v, ModifierFlag::command, "Ctrl+V"};
}

}  // namespace vantrel
