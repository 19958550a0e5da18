#pragma once

namespace vantrel {

enum class FocusedFieldKind {
    secure,     // a password field
    sensitive,  // a field for a payment card, its security code or a social security number
    standard,   // an ordinary text field or text area
    other,      // anything else, or nothing readable
};

// Text bound for these fields is never polished, logged, kept in history or learned from.
constexpr bool isProtected(FocusedFieldKind kind) {
    return kind == FocusedFieldKind::secure || kind == FocusedFieldKind::sensitive;
}

}  // namespace vantrel
