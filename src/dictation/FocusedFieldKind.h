#pragma once

#include <optional>

namespace vantrel {

enum class FocusedFieldKind {
    secure,     // a password field
    sensitive,  // a field for a payment card, its security code or a social security number
    standard,   // an ordinary text field or text area
    other,      // anything else, or nothing readable
    unknown,    // no answer came (timed out, busy, still starting): it may be a password field
};

// Text bound for these fields is never polished, logged, kept in history or learned from.
constexpr bool isProtected(FocusedFieldKind kind) {
    return kind == FocusedFieldKind::secure || kind == FocusedFieldKind::sensitive || kind == FocusedFieldKind::unknown;
}

// What the press learned about the field the dictation is for.
struct FieldDetection {
    FocusedFieldKind kind = FocusedFieldKind::unknown;
    // Whether the field takes text; nothing when that was not learned.
    std::optional<bool> editable;
};

}  // namespace vantrel
