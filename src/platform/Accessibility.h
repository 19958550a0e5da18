#pragma once

#include <optional>
#include <string>

namespace vantrel::platform {

enum class AccessibilityRole { textField, textArea, passwordField, other };

// What the accessibility interface tells about the element with the keyboard focus.
struct FocusedElement {
    AccessibilityRole role = AccessibilityRole::other;
    // The platform's own role name, for logs ("password text", "entry").
    std::string roleName;
    // Finer kind of a field where the platform exposes one (a web form's autocomplete purpose,
    // say); empty when none.
    std::string subrole;
    bool editable = false;
};

class Accessibility {
public:
    virtual ~Accessibility() = default;
    // Whether this process may read other applications' focus and send them keystrokes.
    virtual bool isProcessTrusted() = 0;
    // The focused element of the frontmost application; nothing when it cannot be read.
    virtual std::optional<FocusedElement> focusedElement() = 0;
    // Opens the system's page where the user grants the trust; false when there is none.
    virtual bool openTrustSettings() = 0;
};

}  // namespace vantrel::platform
