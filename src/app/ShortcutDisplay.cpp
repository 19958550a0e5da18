#include "app/ShortcutDisplay.h"

#include "platform/Ascii.h"

#include <array>
#include <cctype>
#include <utility>

namespace vantrel {
namespace {

// On X11 "option" is Alt and "command" is Super (see the hot-key layer).
constexpr std::array<std::pair<std::string_view, std::string_view>, 25> kLabels{{
    {"command", "Super"}, {"cmd", "Super"}, {"command_left", "Super"}, {"command_right", "Super"},
    {"option", "Alt"}, {"alt", "Alt"}, {"option_left", "Alt"}, {"option_right", "Alt"},
    {"control", "Ctrl"}, {"ctrl", "Ctrl"}, {"control_left", "Ctrl"}, {"control_right", "Ctrl"},
    {"shift", "Shift"}, {"shift_left", "Shift"}, {"shift_right", "Shift"},
    {"space", "Space"}, {"return", "Return"}, {"enter", "Enter"}, {"escape", "Esc"}, {"esc", "Esc"},
    {"delete", "Backspace"}, {"tab", "Tab"}, {"up", "Up"}, {"down", "Down"}, {"left", "Left"},
}};

std::string label(std::string_view token) {
    std::string lower = platform::asciiLowercased(platform::trimmedAsciiBlanks(token));
    if (lower == "right") return "Right";
    for (const auto& [name, text] : kLabels)
        if (name == lower) return std::string(text);
    // Letters, digits and F-keys: upper case reads as the key cap.
    for (char& c : lower) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return lower;
}

}  // namespace

std::string shortcutDisplayText(std::string_view shortcut) {
    std::string out;
    while (true) {
        const auto plus = shortcut.find('+');
        const std::string part = label(shortcut.substr(0, plus));
        if (!part.empty()) out += (out.empty() ? "" : " + ") + part;
        if (plus == std::string_view::npos) break;
        shortcut.remove_prefix(plus + 1);
    }
    return out;
}

std::string heldShortcutHeadline(std::string_view shortcut) { return shortcutDisplayText(shortcut) + " is not working"; }

std::string heldShortcutChip() { return "Taken by your desktop"; }

std::string heldShortcutReason(std::string_view shortcut) {
    const auto shown = shortcutDisplayText(shortcut);
    return "Your desktop or another program keeps " + shown + " for itself, so pressing it does not reach Vantrel. "
           "Choose another dictation shortcut in Settings \u2192 Shortcuts, or free " + shown +
           " in your desktop's keyboard settings.";
}

}  // namespace vantrel
