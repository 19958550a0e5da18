#pragma once

#include "app/SettingsEnumerations.h"
#include "app/shell/RewritePaletteRequest.h"
#include "platform/HotKeys.h"
#include "rewrite/PaletteRewriter.h"

#include <functional>
#include <memory>
#include <string_view>

namespace vantrel::ui {

class RewritePaletteWindow;
class RewriteToast;

// The rewrite shortcut's end of the road: opens the palette for a request, runs the choice
// through the palette operations and shows their message in the toast. Main thread only.
class RewritePaletteFeature {
public:
    struct Dependencies {
        std::shared_ptr<PaletteRewriter> rewriter;
        std::shared_ptr<platform::Workspace> workspace;
        std::shared_ptr<platform::HotKeys> hotKeys;    // Escape while the palette is shown
        std::function<FontSizeScale()> fontSizeScale;  // null: standard
    };

    // Shown beside the palette (or alone, with nothing else to rewrite) when the application
    // holding the selection did not answer.
    static constexpr std::string_view kSelectionUnreadable =
        "Couldn't read the selection: the application holding it is not responding";
    // Shown when the copy keys could not reach the application: over the palette, which then
    // offers the last dictation, or alone when there is none.
    static constexpr std::string_view kSelectionNotCopied =
        "Couldn't copy the selection: the copy keys could not be sent";
    static constexpr std::string_view kSelectionNotCopiedLastText =
        "Couldn't copy the selection: the copy keys could not be sent. Rewriting your last dictation instead";

    explicit RewritePaletteFeature(Dependencies dependencies);
    ~RewritePaletteFeature();

    void open(const RewritePaletteRequest& request);
    // This application became active: the palette goes at once.
    void hide();

    RewritePaletteWindow* window() const { return window_.get(); }
    RewriteToast* toast() const { return toast_.get(); }

private:
    Dependencies deps_;
    std::unique_ptr<RewritePaletteWindow> window_;  // made on first use, kept for the run
    std::unique_ptr<RewriteToast> toast_;
};

// The palette as the application wires it: the rewrite service over the application's models,
// keeping the last text in `lastTextStore` (the dictation session's memory), the application's
// clipboard service and the workspace of the installed platform. A result goes back in its turn
// among the dictations' deliveries (`inTurn`).
// `showNotice` shows the notices a put-back gives (a clipboard that cannot come back), as the
// dictation's are shown.
std::function<void(const RewritePaletteRequest&)> makeRewritePaletteOpener(
    std::shared_ptr<session::RewriteMemory> lastTextStore, std::function<AppSettings()> settings,
    std::shared_ptr<ClipboardService> clipboard, PaletteRewriter::Turn inTurn,
    std::function<void(const std::string& title, const std::string& message)> showNotice = {});

}  // namespace vantrel::ui
