/*
 * Builds the title and message for a paste that failed, is still waiting, or costs the user the
 * earlier clipboard content. Both failure notices take the cause from reason() and add where the
 * text is now, which depends on whether it was secret. These functions only build strings; nothing
 * here shows a notice or touches the clipboard.
 */
#include "dictation/PasteFailureNotice.h"

namespace vantrel {
namespace {

constexpr const char* kTitle = "Paste Failed";

// Each text is a whole sentence with its full stop, because the callers append a space and a
// second sentence.
const char* reason(PasteError error) {
    switch (error) {
        case PasteError::noAccessibilityPermission: return "Vantrel may not send keystrokes on this display.";
        case PasteError::clipboardCopyFailed: return "The clipboard could not be written.";
        case PasteError::keySimulationFailed: return "The paste keystroke could not be sent.";
        case PasteError::pasteNotReceived: return "No text field took the paste.";
        case PasteError::targetWindowUnavailable: return "The window you dictated into could not be brought back.";
        case PasteError::targetWindowChanged: return "The window you dictated into was no longer in front.";
        case PasteError::cancelled: return "The dictation was cancelled.";
        case PasteError::selectionInTerminal: return "A terminal's selection cannot be replaced.";
        case PasteError::targetWindowClosed: return "The window you dictated into closed before it took the paste.";
        case PasteError::clipboardTakenBeforeRead:
            return "Something was copied or selected before the window you dictated into read the paste, so it may "
                   "have pasted that instead.";
    }
    return "";
}

// The clipboard service leaves an ordinary text on the clipboard once it was written there.
bool leftOnClipboard(PasteError error) {
    // Has to match what the clipboard really holds after each error, since the user is told to
    // paste from it. Among those left out are `cancelled` and `selectionInTerminal`, after which
    // the clipboard has its earlier content, and `clipboardTakenBeforeRead`, after which another
    // program's content is there.
    return error == PasteError::keySimulationFailed || error == PasteError::pasteNotReceived ||
           error == PasteError::targetWindowUnavailable || error == PasteError::targetWindowChanged;
}

}  // namespace

// `secret` is tested first, so a protected text is never said to be on the clipboard or in
// History. For example, `pasteNotReceived` with "Ctrl+Shift+V" gives "No text field took the
// paste. The text is on the clipboard: press Ctrl+Shift+V to paste it."; with `secret` set, the
// second sentence is "Nothing was kept; dictate it again."
PasteFailureNotice pasteFailureNotice(PasteError error, bool secret, std::string_view pasteKeys) {
    std::string where;
    if (secret)
        where = "Nothing was kept; dictate it again.";
    else if (leftOnClipboard(error))
        where = "The text is on the clipboard: press " + std::string(pasteKeys) + " to paste it.";
    else
        where = "The text is in History.";
    return {kTitle, std::string(reason(error)) + " " + where};
}

PasteFailureNotice pasteWaitingNotice(bool secret) {
    // A secret is never written to History: it is only held for the program it was dictated into.
    return {"Paste Waiting", std::string("The program you dictated into is not responding. The text goes in by itself "
                                         "when it responds") +
                                 (secret ? "." : "; until then it is kept in History.")};
}

// Takes no paste keys and names History even for the errors in leftOnClipboard(), as the clipboard
// can't be relied on this late.
PasteFailureNotice latePasteFailureNotice(PasteError error, bool secret) {
    const char* why = error == PasteError::pasteNotReceived ? "The program responded but took nothing from the paste."
                                                            : reason(error);
    return {kTitle, std::string(why) + (secret ? " Nothing was kept; dictate it again." : " The text is in History.")};
}

// Concerns what the user copied earlier, not the dictation, so neither an error nor `secret` plays
// a part.
PasteFailureNotice clipboardNotKeptNotice(bool partly) {
    if (partly)
        return {"Clipboard Partly Kept",
                "The application that holds what you copied did not hand all of it over in time, so only part of "
                "it comes back after this paste. Copy it again if you need all of it."};
    return {"Clipboard Not Kept",
            "The application that holds what you copied did not answer in time, so it cannot come back after "
            "this paste. Copy it again if you still need it."};
}

}  // namespace vantrel
