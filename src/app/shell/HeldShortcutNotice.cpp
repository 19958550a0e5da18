#include "app/shell/HeldShortcutNotice.h"

#include "app/NotificationNames.h"
#include "dictation/ShortcutService.h"
#include "platform/Ascii.h"
#include "platform/Platform.h"

#include <array>
#include <cctype>
#include <utility>

namespace vantrel {
namespace {

// Modifier tokens of the settings' shortcut strings (sided forms like "command_left" included)
// and the key names Linux desktops print; "command" is taken as the Super key here.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kModifierLabels{{
    {"option", "Alt"},
    {"alt", "Alt"},
    {"command", "Super"},
    {"cmd", "Super"},
    {"control", "Ctrl"},
    {"ctrl", "Ctrl"},
    {"shift", "Shift"},
    {"fn", "Fn"},
}};

}  // namespace

std::string HeldShortcutNotice::displayName(std::string_view shortcut) {
    std::string out;
    std::size_t start = 0;
    while (start <= shortcut.size()) {
        const auto end = std::min(shortcut.find('+', start), shortcut.size());
        const auto token = platform::trimmedAsciiBlanks(shortcut.substr(start, end - start));
        start = end + 1;
        if (token.empty()) continue;
        std::string label;
        const auto key = platform::asciiLowercased(token);
        for (const auto& [name, text] : kModifierLabels)
            if (key.rfind(name, 0) == 0 && (key.size() == name.size() || key[name.size()] == '_')) label = text;
        if (label.empty()) {
            label = key;
            label[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[0])));
        }
        if (!out.empty()) out += '+';
        out += label;
    }
    return out;
}

std::optional<AlertDescriptor> HeldShortcutNotice::forLaunch(const ShortcutService& shortcuts) {
    std::string what = "dictation";
    auto held = shortcuts.heldElsewhere(ShortcutService::kDictate);
    if (!held) {
        held = shortcuts.heldElsewhere(ShortcutService::kRewrite);
        what = "rewrite";
    }
    if (!held) return std::nullopt;

    const auto name = displayName(*held);
    AlertDescriptor alert;
    alert.title = "Shortcut Unavailable";
    alert.message = name + " is already taken by your desktop or another program (many desktops open the window menu "
                           "with Alt+Space), so pressing it does nothing in Vantrel.\n\nChoose another " + what +
                    " shortcut in Settings \u2192 Shortcuts, or free " + name + " in your desktop's keyboard settings.";
    alert.primaryButton = "Open Shortcuts";
    alert.primaryAction = AlertAction::custom([] {
        auto& center = platform::Platform::notifications();
        center.post(std::string(NotificationName::navigateToSettings));
        center.post(platform::Notification{std::string(NotificationName::navigateToPreferencesSection),
                                           std::string(kShortcutsSectionId), {}});
    });
    alert.secondaryButton = "OK";
    return alert;
}

}  // namespace vantrel
