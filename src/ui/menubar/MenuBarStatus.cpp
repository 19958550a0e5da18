#include "ui/menubar/MenuBarStatus.h"

#include "platform/Ascii.h"

#include <cctype>
#include <utility>
#include <vector>

namespace vantrel::ui {
namespace {

constexpr std::pair<std::string_view, BrandMarkStatus> kMarkByStatus[] = {
    {"idle", BrandMarkStatus::idle},
    {"ready", BrandMarkStatus::idle},
    {"recording", BrandMarkStatus::recording},
    {"transcribing", BrandMarkStatus::processing},
    {"processing", BrandMarkStatus::processing},
    {"pasting", BrandMarkStatus::success},
};

// Modifier tokens of the settings' shortcut format and their names on a PC keyboard.
constexpr std::pair<std::string_view, std::string_view> kModifierNames[] = {
    {"option", "Alt"},       {"alt", "Alt"},         {"option_left", "Alt"}, {"option_right", "Alt"},
    {"opt", "Alt"},          {"command", "Super"},   {"cmd", "Super"},       {"command_left", "Super"},
    {"command_right", "Super"}, {"super", "Super"},  {"control", "Ctrl"},    {"ctrl", "Ctrl"},
    {"control_left", "Ctrl"}, {"control_right", "Ctrl"}, {"shift", "Shift"}, {"shift_left", "Shift"},
    {"shift_right", "Shift"}, {"fn", "Fn"},          {"function", "Fn"},
};

}  // namespace

BrandMarkStatus brandMarkStatusFor(std::string_view currentStatus) {
    for (const auto& [status, mark] : kMarkByStatus)
        if (status == currentStatus) return mark;
    return BrandMarkStatus::idle;
}

PopoverLayout popoverLayoutFor(std::string_view currentStatus) {
    if (currentStatus == "recording") return PopoverLayout::recording;
    if (currentStatus == "processing" || currentStatus == "transcribing") return PopoverLayout::polishing;
    return PopoverLayout::rest;
}

bool isTimedStatus(std::string_view s) { return s == "recording" || s == "processing" || s == "transcribing"; }

std::string formatElapsed(std::int64_t seconds) {
    if (seconds > 59) return std::to_string(seconds / 60) + "m " + std::to_string(seconds % 60) + "s";
    return std::to_string(seconds) + "s";
}

std::string shortcutHint(std::string_view storedShortcut) {
    std::vector<std::string> parts;
    std::string key;
    std::size_t start = 0;
    while (start <= storedShortcut.size()) {
        const std::size_t end = std::min(storedShortcut.find('+', start), storedShortcut.size());
        const std::string token = platform::asciiLowercased(platform::trimmedAsciiBlanks(storedShortcut.substr(start, end - start)));
        start = end + 1;
        if (token.empty()) continue;
        bool modifier = false;
        for (const auto& [name, shown] : kModifierNames) {
            if (name == token) {
                parts.emplace_back(shown);
                modifier = true;
                break;
            }
        }
        if (!modifier) {
            key = token;
            key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
        }
    }
    if (!key.empty()) parts.push_back(key);
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : " + ") + p;
    return out;
}

}  // namespace vantrel::ui
