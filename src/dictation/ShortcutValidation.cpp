/*
 * Judges shortcut strings before they are registered. validateShortcut parses one candidate and
 * answers the first reason against it, testing it alone and then against the other two actions of
 * the set. usableShortcuts runs that test over a stored set and swaps in fallbacks where it fails;
 * refusalText turns an answer into a sentence. No state is kept between calls.
 */
#include "dictation/ShortcutValidation.h"

#include "app/ShortcutRecording.h"
#include "dictation/ShortcutParser.h"
#include "dictation/ShortcutService.h"

#include <algorithm>
#include <utility>

namespace vantrel {
namespace {

using platform::ModifierFlag::command;
using platform::ModifierFlag::control;
using platform::ModifierFlag::option;

constexpr std::uint16_t kEscapeKey = 53;
// F1 to F12: nothing is typed with them, so they may stand alone.
constexpr std::array<std::uint16_t, 12> kFunctionKeys{122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};

bool isFunctionKey(std::uint16_t key) {
    return std::find(kFunctionKeys.begin(), kFunctionKeys.end(), key) != kFunctionKeys.end();
}

}  // namespace

// A name that is neither cancel nor rewrite gets the dictate string, so an unknown action is not
// reported: it reads dictate or, through the other overload, overwrites it.
const std::string& ShortcutSet::forAction(std::string_view action) const {
    if (action == ShortcutService::kCancel) return cancel;
    if (action == ShortcutService::kRewrite) return rewrite;
    return dictate;
}

std::string& ShortcutSet::forAction(std::string_view action) {
    return const_cast<std::string&>(std::as_const(*this).forAction(action));
}

ShortcutRefusal validateShortcut(std::string_view action, std::string_view candidate, const ShortcutSet& current) {
    const auto combination = ShortcutParser::parse(candidate).combination;
    if (!combination) return ShortcutRefusal::unreadable;
    const bool escape = combination->keyCode == kEscapeKey;
    // Only the key is compared, so Escape is refused for dictation with any modifiers. This comes
    // before the modifier rule so that a bare Escape gets this reason and not noModifier.
    if (escape && action == ShortcutService::kDictate) return ShortcutRefusal::escapeForDictation;
    // Shift alone still types (Shift+A is a capital A), so it does not count as a modifier. The
    // cancel shortcut is taken only while a dictation runs, which is why a bare Escape is its default.
    const bool modified = (combination->modifiers & (control | option | command)) != 0;
    const bool bareCancel = action == ShortcutService::kCancel && escape;
    if (!modified && !isFunctionKey(combination->keyCode) && !bareCancel) return ShortcutRefusal::noModifier;
    for (const auto other : {ShortcutService::kDictate, ShortcutService::kCancel, ShortcutService::kRewrite}) {
        // The action's own entry is skipped, so recording the same combination again is accepted.
        // An entry that does not parse has no combination and cannot equal the candidate's.
        if (other == action) continue;
        if (ShortcutParser::parse(current.forAction(other)).combination == combination)
            return ShortcutRefusal::sameAsOther;
    }
    return ShortcutRefusal::none;
}

ShortcutSet usableShortcuts(const ShortcutSet& stored, const ShortcutSet& fallbacks,
                            std::vector<StoredShortcutRefusal>* refused) {
    ShortcutSet usable = stored;
    for (const auto action : {ShortcutService::kDictate, ShortcutService::kRewrite, ShortcutService::kCancel}) {
        const std::string& candidate = stored.forAction(action);
        const auto parsed = ShortcutParser::parse(candidate);
        // Without this a blank string would be refused as unreadable and replaced by the fallback.
        if (!parsed.combination && parsed.failure == ShortcutParser::Failure::empty) continue;
        // Checked against usable, so a replacement already made counts for the next action. If
        // dictate and rewrite are both stored as Ctrl+D, dictate comes first, is refused as
        // sameAsOther and gives way; rewrite then keeps Ctrl+D.
        const auto refusal = validateShortcut(action, candidate, usable);
        if (refusal == ShortcutRefusal::none) continue;
        std::string& slot = usable.forAction(action);
        slot = fallbacks.forAction(action);
        if (validateShortcut(action, slot, usable) != ShortcutRefusal::none) slot.clear();
        if (refused) refused->push_back({action, candidate, refusal, slot});
    }
    return usable;
}

std::string refusalText(ShortcutRefusal refusal, std::string_view displayedCandidate) {
    const std::string name(displayedCandidate);
    switch (refusal) {
        case ShortcutRefusal::none: return {};
        case ShortcutRefusal::unreadable: return std::string(kUnusableKeyText);
        case ShortcutRefusal::noModifier:
            return name + " needs Ctrl, Alt or Super: on its own it would take over ordinary typing.";
        case ShortcutRefusal::escapeForDictation:
            return "Escape cancels a dictation, so it cannot start one. Choose another key.";
        case ShortcutRefusal::sameAsOther: return name + " is already another Vantrel shortcut.";
        case ShortcutRefusal::heldByDesktop:
            return name + " is taken by your desktop or another program. Nothing was changed.";
        case ShortcutRefusal::takenByLayoutSwitch:
            return name + " is taken by your keyboard's layout switch. Nothing was changed.";
    }
    return {};
}

}  // namespace vantrel
