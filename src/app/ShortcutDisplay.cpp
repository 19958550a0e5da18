#include "app/ShortcutDisplay.h"

#include "platform/Ascii.h"

#include <array>
#include <utility>

namespace vantrel {
namespace {

// The stored shortcut's modifier tokens in the order Linux desktops print them (Ctrl, Alt, Shift,
// Super); on X11 "option" is Alt and "command" is Super (see the hot-key layer).
struct ModifierLabel {
    std::string_view token;
    int rank;
};
constexpr std::array<std::string_view, 4> kModifierNames{"Ctrl", "Alt", "Shift", "Super"};
constexpr std::array<ModifierLabel, 19> kModifiers{{
    {"control", 0},       {"ctrl", 0},        {"control_left", 0}, {"control_right", 0}, {"option", 1},
    {"alt", 1},           {"opt", 1},         {"option_left", 1},  {"option_right", 1},  {"shift", 2},
    {"shift_left", 2},    {"shift_right", 2}, {"command", 3},      {"cmd", 3},           {"command_left", 3},
    {"command_right", 3}, {"super", 3},       {"meta", 3},         {"win", 3},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kKeyLabels{{
    {"space", "Space"},
    {"return", "Return"},
    {"enter", "Enter"},
    {"escape", "Esc"},
    {"esc", "Esc"},
    {"delete", "Backspace"},
    {"tab", "Tab"},
    {"up", "Up"},
    {"down", "Down"},
    {"left", "Left"},
    {"right", "Right"},
    {"fn", "Fn"},
    {"function", "Fn"},
}};

std::string keyLabel(const std::string& lower) {
    for (const auto& [name, text] : kKeyLabels)
        if (name == lower) return std::string(text);
    // Letters, digits and F-keys: upper case reads as the key cap.
    std::string upper = lower;
    for (char& c : upper) c = platform::asciiUpper(c);
    return upper;
}

}  // namespace

std::string shortcutDisplayText(std::string_view shortcut) {
    std::array<bool, kModifierNames.size()> modifiers{};
    std::string keys;
    while (true) {
        const auto plus = shortcut.find('+');
        const std::string token = platform::asciiLowercased(platform::trimmedAsciiBlanks(shortcut.substr(0, plus)));
        bool modifier = false;
        for (const auto& [name, rank] : kModifiers) {
            if (name != token) continue;
            modifiers[static_cast<std::size_t>(rank)] = modifier = true;
            break;
        }
        if (!modifier && !token.empty()) keys += (keys.empty() ? "" : " + ") + keyLabel(token);
        if (plus == std::string_view::npos) break;
        shortcut.remove_prefix(plus + 1);
    }
    std::string out;
    for (std::size_t i = 0; i < modifiers.size(); ++i)
        if (modifiers[i]) out += std::string(kModifierNames[i]) + " + ";
    if (keys.empty() && !out.empty()) out.resize(out.size() - 3);
    return out + keys;
}

std::string heldShortcutHeadline(std::string_view shortcut) {
    return shortcutDisplayText(shortcut) + " is not working";
}

std::string heldShortcutChip() { return "Taken by your desktop"; }

std::string heldShortcutReason(std::string_view shortcut) {
    const auto shown = shortcutDisplayText(shortcut);
    return "Your desktop or another program keeps " + shown +
           " for itself, so pressing it does not reach Vantrel. "
           "Choose another dictation shortcut in Settings \u2192 Shortcuts, or free " +
           shown + " in your desktop's keyboard settings.";
}

}  // namespace vantrel
