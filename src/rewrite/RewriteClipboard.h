#pragma once

#include "app/SettingsEnumerations.h"
#include "dictation/PasteError.h"
#include "platform/Workspace.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vantrel {

class ClipboardService;

// The clipboard operations the palette puts a result back with. Called on the main thread;
// completions run on the main queue. With a `window`, no key goes out unless that very window is
// the active one: the operation fails with PasteError::targetWindowChanged instead.
class RewriteClipboard {
public:
    using Completion = std::function<void(PasteResult)>;
    using Window = std::optional<platform::WindowId>;
    // Called just before the put-back takes the clipboard, when what it held was to come back
    // afterwards and cannot, or only in part (`partly`): its owner did not hand it over in time.
    using NotKept = std::function<void(bool partly)>;
    virtual ~RewriteClipboard() = default;
    // Puts `text` in place of `selected`, the front application's selection; the earlier clipboard
    // content comes back afterwards. `replaced` is false when the selection was no longer in place
    // and the text went in at the cursor. A selection in a terminal is never replaced, nor the text
    // typed at its prompt: PasteError::selectionInTerminal, nothing sent.
    using ReplaceCompletion = std::function<void(PasteResult, bool replaced)>;
    virtual void replaceSelection(const std::string& text, const std::string& selected, Window window,
                                  ReplaceCompletion done, NotKept notKept) = 0;
    virtual void paste(const std::string& text, ClipboardHandling handling, Window window, Completion done,
                       NotKept notKept) = 0;
    // Leaves the text on the clipboard for a manual paste; a pending restore is dropped, so the
    // copy is what the clipboard holds afterwards.
    virtual void copyForManualPaste(const std::string& text, Completion done) = 0;
};

// The application's clipboard service behind that interface.
std::shared_ptr<RewriteClipboard> makeRewriteClipboard(std::shared_ptr<ClipboardService> service);

}  // namespace vantrel
