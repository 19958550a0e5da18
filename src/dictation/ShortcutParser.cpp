#include "dictation/ShortcutParser.h"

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

// Virtual key codes of the ANSI layout; "enter" is the main Return key, not the keypad's.
constexpr std::array<std::pair<std::string_view, std::uint16_t>, 60> kKeyTokens{{
    {"space", 49}, {"return", 36}, {"enter", 36}, {"escape", 53}, {"esc", 53}, {"delete", 51},
    {"tab", 48}, {"up", 126}, {"down", 125}, {"left", 123}, {"right", 124},
    {"f1", 122}, {"f2", 120}, {"f3", 99}, {"f4", 118}, {"f5", 96}, {"f6", 97}, {"f7", 98},
    {"f8", 100}, {"f9", 101}, {"f10", 109}, {"f11", 103}, {"f12", 111},
    {"a", 0}, {"b", 11}, {"c", 8}, {"d", 2}, {"e", 14}, {"f", 3}, {"g", 5}, {"h", 4}, {"i", 34},
    {"j", 38}, {"k", 40}, {"l", 37}, {"m", 46}, {"n", 45}, {"o", 31}, {"p", 35}, {"q", 12},
    {"r", 15}, {"s", 1}, {"t", 17}, {"u", 32}, {"v", 9}, {"w", 13}, {"x", 7}, {"y", 16}, {"z", 6},
    {"0", 29}, {"1", 18}, {"2", 19}, {"3", 20}, {"4", 21}, {"5", 23}, {"6", 22}, {"7", 26},
    {"8", 28}, {"9", 25},
}};

}  // namespace

std::optional<std::uint16_t> ShortcutParser::keyForName(std::string_view token) {
    const std::string name = platform::asciiLowercased(platform::trimmedAsciiBlanks(token));
    for (const auto& [n, code] : kKeyTokens)
        if (n == name) return code;
    return std::nullopt;
}

std::optional<std::uint64_t> ShortcutParser::modifierForName(std::string_view token) {
    const std::string name = platform::asciiLowercased(platform::trimmedAsciiBlanks(token));
    for (const auto& [n, flag] : kModifierTokens)
        if (n == name) return flag;
    return std::nullopt;
}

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
        if (token.empty()) continue;
        anyToken = true;
        if (auto flag = modifierForName(token))
            modifiers |= *flag;
        else
            key = keyForName(token);
    }
    if (!anyToken) return {std::nullopt, Failure::empty};
    if (!key) return {std::nullopt, Failure::noKey};
    return {platform::KeyCombination{*key, modifiers}, Failure::empty};
}

}  // namespace vantrel
