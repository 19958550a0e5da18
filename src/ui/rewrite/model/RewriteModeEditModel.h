#pragma once

#include "snippets/RewriteMode.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// The form of the rewrite-mode sheet: filled from the mode being edited (or empty for a new one),
// and turned into the mode to save.
class RewriteModeEditModel {
public:
    static constexpr std::string_view kNewTitle = "New Rewrite Mode";
    static constexpr std::string_view kEditTitle = "Edit Rewrite Mode";
    static constexpr std::string_view kDefaultIcon = "sparkles";
    static constexpr std::array<std::string_view, 15> kIconOptions{
        "sparkles", "briefcase", "envelope", "bird",    "text.quote",  "newspaper", "book",  "graduationcap",
        "hammer",   "command",   "doc.text", "bubble.left", "person", "building", "globe"};

    // What a person calls an icon ("Quote" for "text.quote"): the picker's cells and the mode
    // rows read it to a screen reader. "Icon" for a symbol outside the options.
    static std::string_view iconName(std::string_view symbol);

    // `storedModes`: how many modes are kept now, so a new one beyond the limit is refused here.
    explicit RewriteModeEditModel(std::optional<RewriteMode> mode, std::size_t storedModes = 0);

    bool isEditing() const { return mode_.has_value(); }
    std::string_view title() const { return isEditing() ? kEditTitle : kNewTitle; }
    // Blanks count as content: nothing is trimmed for this test. A mode the service would refuse
    // (too large, or one too many) cannot be saved either; limitProblem() says why, so the sheet
    // never closes on a mode that is then not kept.
    bool canSave() const { return !name.empty() && !prompt.empty() && !limitProblem(); }
    std::optional<std::string> limitProblem() const;
    // The mode to hand to the page: the edited mode's id and enabled state, or a fresh id and
    // enabled for a new one; the cue lower-cased and trimmed, none when the field is empty.
    RewriteMode build(const std::function<std::string()>& makeId = {}) const;

    std::string name;
    std::string prompt;
    std::string voiceCue;
    std::string icon{kDefaultIcon};

private:
    std::optional<RewriteMode> mode_;
    bool atCapacity_ = false;
};

}  // namespace vantrel
