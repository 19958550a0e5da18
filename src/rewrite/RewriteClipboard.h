#pragma once

#include "app/SettingsEnumerations.h"
#include "dictation/PasteError.h"

#include <functional>
#include <memory>
#include <string>

namespace vantrel {

class ClipboardService;

// The clipboard operations the palette puts a result back with. Called on the main thread;
// completions run on the main queue.
class RewriteClipboard {
public:
    using Completion = std::function<void(PasteResult)>;
    virtual ~RewriteClipboard() = default;
    // Puts `text` in place of `selected`, the front application's selection; the earlier clipboard
    // content comes back afterwards. `replaced` is false when the selection was no longer in place
    // and the text went in at the cursor.
    using ReplaceCompletion = std::function<void(PasteResult, bool replaced)>;
    virtual void replaceSelection(const std::string& text, const std::string& selected, ReplaceCompletion done) = 0;
    virtual void paste(const std::string& text, ClipboardHandling handling, Completion done) = 0;
    // Leaves the text on the clipboard for a manual paste; a pending restore is dropped, so the
    // copy is what the clipboard holds afterwards.
    virtual void copyForManualPaste(const std::string& text, Completion done) = 0;
};

// The application's clipboard service behind that interface.
std::shared_ptr<RewriteClipboard> makeRewriteClipboard(std::shared_ptr<ClipboardService> service);

}  // namespace vantrel
