#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vantrel {

// The key tokens of the stored shortcut strings ("space", "a", "f5") and the virtual key codes they
// stand for (the Mac ANSI layout positions, so stored shortcuts mean the same everywhere). Shared
// by the parser, which reads the strings, and the recorder, which writes them.
//
// The code of a lower-case token; nothing for a token that is no key.
std::optional<std::uint16_t> shortcutKeyForToken(std::string_view token);
// The token a recorded key is stored as (the first of its names: "return", not "enter"); nothing
// for a code no token names.
std::optional<std::string_view> shortcutTokenForKey(std::uint16_t keyCode);

}  // namespace vantrel
