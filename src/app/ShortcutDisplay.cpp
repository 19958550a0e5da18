#include "app/ShortcutDisplay.h"

#include "platform/Ascii.h"
#include "platform/HotKeys.h"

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

std::string modifierFlagsText(std::uint64_t flags) {
    using namespace platform::ModifierFlag;
    constexpr std::array<std::pair<std::uint64_t, std::string_view>, 4> kOrder{
        {{control, "Ctrl"}, {option, "Alt"}, {shift, "Shift"}, {command, "Super"}}};
    std::string out;
    for (const auto& [flag, name] : kOrder)
        if (flags & flag) out += (out.empty() ? "" : " + ") + std::string(name);
    return out;
}

std::string heldShortcutHeadline(std::string_view shortcut) {
    return shortcutDisplayText(shortcut) + " is not working";
}

std::string heldShortcutChip(const HeldShortcut& held) {
    return held.holder == HeldShortcut::Holder::layoutSwitch ? "Taken by the layout switch" : "Taken by your desktop";
}

std::string heldShortcutHolder(const HeldShortcut& held) {
    if (held.holder == HeldShortcut::Holder::layoutSwitch)
        return "your keyboard's layout switch (" + modifierFlagsText(held.layoutSwitchModifiers) + ")";
    return "your desktop or another program";
}

std::string heldShortcutNote(const HeldShortcut& held) {
    return shortcutDisplayText(held.shortcut) + " is taken by " + heldShortcutHolder(held) + ", so it does nothing.";
}

std::string heldShortcutReason(const HeldShortcut& held, std::string_view what) {
    const auto shown = shortcutDisplayText(held.shortcut);
    const std::string choose = "Choose another " + std::string(what) + " shortcut in Settings \u2192 Shortcuts, or ";
    if (held.holder == HeldShortcut::Holder::layoutSwitch)
        return "Your keyboard switches its layout on " + modifierFlagsText(held.layoutSwitchModifiers) +
               ", so pressing " + shown + " changes the layout instead of reaching Vantrel. " + choose +
               "choose another layout switch in your desktop's keyboard settings.";
    return "Your desktop or another program keeps " + shown + " for itself, so pressing it does not reach Vantrel. " +
           choose + "free " + shown + " in your desktop's keyboard settings.";
}

}  // namespace vantrel
