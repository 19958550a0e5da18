#pragma once

#include <functional>
#include <optional>
#include <string>

// The preview popup's promise to the dictation waiting on it: every showing ends in exactly one of
// paste, edit or discard, whatever ends it (a button, a key, a cancel, the application coming to
// the front, or the next showing). A showing that is replaced or dismissed counts as discarded, so
// the waiting dictation always gets its answer.
namespace vantrel::ui::panels {

struct PreviewChoices {
    std::function<void()> paste;
    // The text to paste and the text the user started from (the dictated text, or a restyle of
    // it): only the difference between the two is the user's own edit.
    std::function<void(const std::string& text, const std::string& baseline)> edit;
    std::function<void()> discard;
};

class PreviewResolver {
public:
    enum class Choice { paste, edit, discard };

    // A new showing. A showing still waiting is discarded first.
    void begin(PreviewChoices choices);
    // Delivers the choice once per showing; false when the showing was already resolved. `hide`
    // runs before the choice's callback so the popup is gone before anything is pasted.
    bool resolve(Choice choice, const std::function<void()>& hide, const std::string& text = {},
                 const std::string& baseline = {});
    bool didResolve() const { return resolved_; }

private:
    PreviewChoices choices_;
    bool resolved_ = true;
};

// What a key does to a waiting popup; modifiers do not matter. Keys reach the popup while the
// editor is open only when the editor leaves them (Escape, Ctrl+Return): Escape there closes the
// editor rather than throwing the text away.
enum class PreviewKey { returnKey, keypadEnter, escape, e, other };
enum class PreviewKeyEffect { paste, discard, edit, leaveEditing, swallow, passOn };
PreviewKeyEffect previewKeyEffect(PreviewKey key, bool resolved, bool editing = false);

}  // namespace vantrel::ui::panels
