/*
 * Guards one set of callbacks with a single resolved flag, so a showing runs at most one of them.
 * begin discards a waiting showing and then arms the flag, and resolve spends it. previewKeyEffect
 * holds no state: it maps a key and the popup's state to an effect, which the caller has to carry
 * out.
 */
#include "ui/panels/PreviewResolver.h"

#include <utility>

namespace vantrel::ui::panels {

void PreviewResolver::begin(PreviewChoices choices) {
    if (!resolved_) resolve(Choice::discard, {});
    choices_ = std::move(choices);
    resolved_ = false;
}

bool PreviewResolver::resolve(Choice choice, const std::function<void()>& hide, const std::string& text,
                              const std::string& baseline) {
    if (resolved_) return false;
    // Set before anything runs, so a hide step or callback that calls resolve again gets false,
    // not a second delivery.
    resolved_ = true;
    // The callbacks leave the resolver before they run: one of them may start the next showing.
    auto choices = std::exchange(choices_, {});
    if (hide) hide();
    switch (choice) {
        case Choice::paste:
            if (choices.paste) choices.paste();
            break;
        case Choice::edit:
            if (choices.edit) choices.edit(text, baseline);
            break;
        case Choice::discard:
            if (choices.discard) choices.discard();
            break;
    }
    return true;
}

PreviewKeyEffect previewKeyEffect(PreviewKey key, bool resolved, bool editing) {
    switch (key) {
        case PreviewKey::returnKey:
        case PreviewKey::keypadEnter: return resolved ? PreviewKeyEffect::swallow : PreviewKeyEffect::paste;
        case PreviewKey::escape:
            if (resolved) return PreviewKeyEffect::swallow;
            return editing ? PreviewKeyEffect::leaveEditing : PreviewKeyEffect::discard;
        case PreviewKey::e: return PreviewKeyEffect::edit;
        case PreviewKey::other: break;
    }
    return PreviewKeyEffect::passOn;
}

}  // namespace vantrel::ui::panels
