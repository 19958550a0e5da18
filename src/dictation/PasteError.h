#pragma once

#include <optional>
#include <string_view>

namespace vantrel {

enum class PasteError {
    noAccessibilityPermission,
    clipboardCopyFailed,
    keySimulationFailed,
    // The keystroke went out but no application fetched the text: nothing took the paste (no
    // editable field had the focus). The text is left on the clipboard for the user.
    pasteNotReceived,
    // The window dictated into did not take the keyboard back (closed, or the window manager
    // refused): nothing was sent, so nothing lands in another window. The text is on the clipboard.
    targetWindowUnavailable,
    // The window dictated into was no longer in front (or gone) when the keys were to go out:
    // nothing was sent, so nothing lands elsewhere. The text is on the clipboard.
    targetWindowChanged,
    // The dictation was cancelled before the paste keys went out: nothing was sent, and the
    // clipboard holds what it held before.
    cancelled,
    // A replacement of text selected in a terminal: what a terminal shows cannot be replaced, and
    // its paste keys would type the text at the prompt. Nothing was sent, and the clipboard holds
    // what it held before.
    selectionInTerminal,
    // The window the paste keys went to closed before it handled them: nothing took the paste.
    targetWindowClosed,
    // Another program took the clipboard (or the selection the window pastes from) after the keys
    // went out and before the window read the text: the window pastes that program's content, and
    // Vantrel never takes it back from the user.
    clipboardTakenBeforeRead,
};

constexpr std::string_view description(PasteError error) {
    switch (error) {
        case PasteError::noAccessibilityPermission: return "Accessibility permission required to paste";
        case PasteError::clipboardCopyFailed: return "Failed to copy text to clipboard";
        case PasteError::keySimulationFailed: return "Failed to simulate keyboard input";
        case PasteError::pasteNotReceived: return "No text field took the paste; the text is on the clipboard";
        case PasteError::targetWindowUnavailable:
            return "The window you dictated into could not be brought back; the text is on the clipboard";
        case PasteError::targetWindowChanged:
            return "The window you dictated into is no longer in front; the text is on the clipboard";
        case PasteError::cancelled: return "The paste was cancelled before it was sent";
        case PasteError::selectionInTerminal: return "A terminal's selection cannot be replaced";
        case PasteError::targetWindowClosed: return "The window you dictated into closed before it took the paste";
        case PasteError::clipboardTakenBeforeRead:
            return "Another program took the clipboard before the window read the paste; it may paste that instead";
    }
    return {};
}

// What a paste or copy operation reports: done or not, and why not.
struct PasteResult {
    bool success = false;
    std::optional<PasteError> error;
    friend bool operator==(const PasteResult&, const PasteResult&) = default;

    static PasteResult ok() { return {true, std::nullopt}; }
    static PasteResult failed(PasteError e) { return {false, e}; }
};

}  // namespace vantrel
