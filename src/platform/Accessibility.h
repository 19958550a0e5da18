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

// One question about the focused element. Only an answer says anything about the field: a
// question that was never answered may have been about a password field.
struct FocusQuery {
    enum class Status {
        answered,   // `element` is what was found; none: no focused element can be read there
        timedOut,   // the application or the accessibility service did not answer in time
        busy,       // an earlier question is still waiting for its answer
        notReady,   // the accessibility service is still starting
        unfocused,  // the application answers but names no focused element
    };
    Status status = Status::answered;
    std::optional<FocusedElement> element;
    bool answered() const { return status == Status::answered; }
};

// In a window that shows a terminal beside fields that take text (an editor's terminal panel),
// which of them has the keyboard: the terminal (true), a field that takes text (false), or nothing
// when neither can be told. `late`: nothing because the application or the accessibility service
// did not answer in time (a busy machine), not because they have nothing to tell.
struct TerminalFocus {
    std::optional<bool> terminal;
    bool late = false;
    friend bool operator==(const TerminalFocus&, const TerminalFocus&) = default;
};

class Accessibility {
public:
    virtual ~Accessibility() = default;
    // Whether this process may read other applications' focus and send them keystrokes.
    virtual bool isProcessTrusted() = 0;
    // The focused element inside the application with process id `processId` (0: the application
    // whose window is active now). Blocks for a bounded time: never call it on the main thread.
    virtual FocusQuery queryFocusedElement(int processId) = 0;
    // The focused element of the frontmost application; nothing when it cannot be read.
    std::optional<FocusedElement> focusedElement() { return queryFocusedElement(0).element; }
    // The last few characters before the text cursor of the field with the keyboard focus in the
    // application with process id `processId` (before the selection, when text is selected there);
    // empty at the start of the field. Nothing when that cannot be known in a moment: the
    // application publishes no text, does not answer in time, or the field takes a password
    // (whose characters are never read). Blocks for a bounded time: never on the main thread.
    virtual std::optional<std::string> textBeforeCaret(int /*processId*/) { return std::nullopt; }
    // Which part of such a window has the keyboard focus in the application with process id
    // `processId`, told in a moment. Blocks for a bounded time: never on the main thread.
    virtual TerminalFocus terminalHasFocus(int /*processId*/) { return {}; }
    // Opens the system's page where the user grants the trust; false when there is none.
    virtual bool openTrustSettings() = 0;

    // Whether the desktop runs an accessibility service that applications publish their fields on
    // (or can start one when asked). Without it no application tells which of its fields take
    // passwords, whatever its switch says.
    virtual bool hasAccessibilityService() { return false; }
    // The desktop's switch for assistive technologies. While it is off most toolkits publish
    // nothing to the accessibility service, so a password field in them reads as no field at all.
    // Nothing when the desktop has no such switch or it cannot be read.
    virtual std::optional<bool> assistiveTechnologiesEnabled() { return std::nullopt; }
    // Turns the switch on; applications started from then on publish their fields (those already
    // running do not until they are started again). False when it could not be turned on.
    virtual bool enableAssistiveTechnologies() { return false; }
};

}  // namespace vantrel::platform
