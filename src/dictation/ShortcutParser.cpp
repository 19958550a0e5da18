/*
 * Turns a settings string into modifier bits and a virtual key code. parse lowercases the string,
 * cuts it at each "+" and offers each non-empty token to modifierForName first; a token that is no
 * modifier goes to keyForName. Both lookups trim and lowercase by themselves, so they also take a
 * raw token.
 */
#include "dictation/ShortcutParser.h"

#include "app/ShortcutKeys.h"
#include "platform/Ascii.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace vantrel {
namespace {

using platform::ModifierFlag::command;
using platform::ModifierFlag::control;
using platform::ModifierFlag::option;
using platform::ModifierFlag::shift;

// A shortcut cannot tell the left and right keys apart: the sided names register the plain one.
constexpr std::array<std::pair<std::string_view, std::uint64_t>, 15> kModifierTokens{{
    {"command", command}, {"cmd", command}, {"command_left", command}, {"command_right", command},
    {"option", option}, {"alt", option}, {"option_left", option}, {"option_right", option},
    {"control", control}, {"ctrl", control}, {"control_left", control}, {"control_right", control},
    {"shift", shift}, {"shift_left", shift}, {"shift_right", shift},
}};

}  // namespace

std::optional<std::uint16_t> ShortcutParser::keyForName(std::string_view token) {
    return shortcutKeyForToken(platform::asciiLowercased(platform::trimmedAsciiBlanks(token)));
}

std::optional<std::uint64_t> ShortcutParser::modifierForName(std::string_view token) {
    const std::string name = platform::asciiLowercased(platform::trimmedAsciiBlanks(token));
    for (const auto& [n, flag] : kModifierTokens)
        if (n == name) return flag;
    return std::nullopt;
}

// "Cmd+Shift+A" gives the tokens cmd, shift and a: the first two are or-ed into modifiers and the
// third sets key.
ShortcutParser::Result ShortcutParser::parse(std::string_view shortcut) {
    const std::string lower = platform::asciiLowercased(shortcut);
    std::uint64_t modifiers = 0;
    std::optional<std::uint16_t> key;
    bool anyToken = false;
    std::size_t start = 0;
    while (start <= lower.size()) {
        std::size_t end = lower.find('+', start);
        if (end == std::string::npos) end = lower.size();
        const std::string_view token(lower.data() + start, end - start);
        start = end + 1;
        // Skips what a doubled, leading or trailing "+" leaves, so "shift++a" reads as "shift+a"
        // and "+" alone ends as Failure::empty.
        if (token.empty()) continue;
        anyToken = true;
        if (auto flag = modifierForName(token))
            modifiers |= *flag;
        else
            key = keyForName(token);
    }
    if (!anyToken) return {std::nullopt, Failure::empty};
    // Modifiers alone, such as "cmd+shift", end here.
    if (!key) return {std::nullopt, Failure::noKey};
    return {platform::KeyCombination{*key, modifiers}, Failure::empty};
}

}  // namespace vantrel
