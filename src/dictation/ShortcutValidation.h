#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Why a combination the user recorded cannot become one of Vantrel's shortcuts.
enum class ShortcutRefusal {
    none,
    unreadable,           // no key the shortcut format can store
    noModifier,           // a bare key (or Shift alone) would swallow ordinary typing everywhere
    escapeForDictation,   // Escape must stay the way out of a dictation
    sameAsOther,          // another of Vantrel's shortcuts already uses it
    heldByDesktop,        // the desktop or another program holds it
    takenByLayoutSwitch,  // the keyboard's layout switch takes its modifiers
};

// The three shortcut strings of the settings, by the service's action names.
struct ShortcutSet {
    std::string dictate;
    std::string cancel;
    std::string rewrite;
    const std::string& forAction(std::string_view action) const;
    std::string& forAction(std::string_view action);
};

// Decides whether `candidate` (a string in the settings' shortcut format) may become the shortcut of
// `action` (ShortcutService::kDictate, kCancel or kRewrite) beside the other two in `current`.
// Registration decides the last two cases; nothing here touches the desktop.
ShortcutRefusal validateShortcut(std::string_view action, std::string_view candidate, const ShortcutSet& current);

// The reason as the row under the recorder shows it; empty for none.
std::string refusalText(ShortcutRefusal refusal, std::string_view displayedCandidate);

// A stored shortcut that Settings would refuse, and what is used in its place (empty: nothing).
struct StoredShortcutRefusal {
    std::string_view action;
    std::string stored;
    ShortcutRefusal refusal = ShortcutRefusal::none;
    std::string inForce;
};

// The stored strings as they may be registered: one Settings would refuse (a bare letter imported
// or written by hand would take that key from every program) gives way to the one in `fallbacks`
// when that one may be used, else to nothing, and is listed in `refused`. A string without any
// token (empty, or only plus signs) names no shortcut and is left as it is.
ShortcutSet usableShortcuts(const ShortcutSet& stored, const ShortcutSet& fallbacks,
                            std::vector<StoredShortcutRefusal>* refused);

}  // namespace vantrel
