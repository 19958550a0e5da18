#include "app/ShortcutKeys.h"

#include <utility>

namespace vantrel {
namespace {

// Virtual key codes of the ANSI layout; "enter" is the main Return key, not the keypad's. Where a
// key has two names the first is the one a recording stores. Sized by its rows: a spare element
// would be an empty token naming the A key.
// clang-format off
constexpr std::pair<std::string_view, std::uint16_t> kKeyTokens[] = {
    {"space", 49}, {"return", 36}, {"enter", 36}, {"escape", 53}, {"esc", 53}, {"delete", 51},
    {"tab", 48}, {"up", 126}, {"down", 125}, {"left", 123}, {"right", 124},
    {"f1", 122}, {"f2", 120}, {"f3", 99}, {"f4", 118}, {"f5", 96}, {"f6", 97}, {"f7", 98},
    {"f8", 100}, {"f9", 101}, {"f10", 109}, {"f11", 103}, {"f12", 111},
    {"a", 0}, {"b", 11}, {"c", 8}, {"d", 2}, {"e", 14}, {"f", 3}, {"g", 5}, {"h", 4}, {"i", 34},
    {"j", 38}, {"k", 40}, {"l", 37}, {"m", 46}, {"n", 45}, {"o", 31}, {"p", 35}, {"q", 12},
    {"r", 15}, {"s", 1}, {"t", 17}, {"u", 32}, {"v", 9}, {"w", 13}, {"x", 7}, {"y", 16}, {"z", 6},
    {"0", 29}, {"1", 18}, {"2", 19}, {"3", 20}, {"4", 21}, {"5", 23}, {"6", 22}, {"7", 26},
    {"8", 28}, {"9", 25},
};
// clang-format on

}  // namespace

std::optional<std::uint16_t> shortcutKeyForToken(std::string_view token) {
    for (const auto& [name, code] : kKeyTokens)
        if (name == token) return code;
    return std::nullopt;
}

std::optional<std::string_view> shortcutTokenForKey(std::uint16_t keyCode) {
    for (const auto& [name, code] : kKeyTokens)
        if (code == keyCode) return name;
    return std::nullopt;
}

}  // namespace vantrel
