#pragma once

#include "platform/HotKeys.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace vantrel {

// The shortcut-string format of the settings ("option+space", "cmd+shift+a"): "+"-separated
// tokens, any case, blanks around each token ignored; any number of modifier tokens and one key.
class ShortcutParser {
public:
    // The virtual key code of a key token, or nothing when the token is not a key.
    static std::optional<std::uint16_t> keyForName(std::string_view token);
    // The modifier a token names ("alt", "command_left"...), or nothing.
    static std::optional<std::uint64_t> modifierForName(std::string_view token);

    enum class Failure { empty, noKey };
    struct Result {
        std::optional<platform::KeyCombination> combination;
        Failure failure = Failure::empty;  // meaningful only without a combination
    };
    // The last non-modifier token decides the key, so a token outside the key table after a good
    // key leaves no key at all.
    static Result parse(std::string_view shortcut);
};

}  // namespace vantrel
