#pragma once

#include "platform/Workspace.h"
#include "rewrite/actions/RewriteAction.h"
#include "rewrite/RewriteClipboard.h"
#include "rewrite/RewriteService.h"
#include "snippets/RewriteMode.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// What a palette choice ends in: the status message the toast shows and whether it worked.
struct PaletteResult {
    std::string message;
    bool success = false;
    friend bool operator==(const PaletteResult&, const PaletteResult&) = default;
};

namespace palette_messages {
inline constexpr std::string_view kSelectText = "Select text to rewrite";
inline constexpr std::string_view kNoChanges = "No changes made";
inline constexpr std::string_view kModeNotApplied = "Rewrite mode could not be applied";
inline constexpr std::string_view kRewrotePrefix = "Rewrote: ";
inline constexpr std::string_view kCopied = "Rewrote text copied";
inline constexpr std::string_view kFailed = "Rewrite failed";
// A rewrite mode is a prompt for a language model; without one it cannot run, and the text and
// the clipboard stay as they were.
inline constexpr std::string_view kModeNeedsModel = "This mode needs an AI model \u2014 nothing was changed";
inline constexpr std::string_view kModeNeedsModelSafeMode =
    "This mode needs Vantrel AI, which Safe Mode turns off \u2014 nothing was changed";
}  // namespace palette_messages

// Where a palette choice is put back: the application the palette was opened over and, when the
// desktop named it, the very window whose selection was read. An application may have several
// windows, of one process or of many: only that one gets the result.
struct PaletteTarget {
    platform::RunningApplication application;
    std::optional<platform::WindowId> window;
};

// Runs a palette choice on the selection it was opened over (or, with none, on the last polished
// text) and puts the result where the user works: it replaces the selection, or is pasted, or,
// when that cannot be done, is copied for a manual paste. A result goes back into the target
// window or nowhere: when that window cannot be brought back to the front it is copied instead,
// and no key reaches another window. Main thread only; `done` runs on the main queue once, with
// one of the messages above.
class PaletteRewriter : public std::enable_shared_from_this<PaletteRewriter> {
public:
    // Nothing: the palette was opened over Vantrel itself.
    using Target = std::optional<PaletteTarget>;
    using Completion = std::function<void(PaletteResult)>;
    // Runs `use` in its turn among the dictations' deliveries; `use` has the clipboard and the keys
    // until it calls the `done` it is given.
    using Turn = std::function<void(std::function<void(std::function<void()> done)> use)>;

    static constexpr double kActivationSettleSeconds = 0.15;

    struct Dependencies {
        std::shared_ptr<RewriteService> service;
        std::shared_ptr<RewriteClipboard> clipboard;
        std::shared_ptr<platform::Workspace> workspace;
        std::function<bool()> isSandboxed;  // null: the APP_SANDBOX_CONTAINER_ID variable decides
        Turn inTurn;                        // null: a result goes back at once
        // Shows a notice (title, message) as a dictation's are shown: what the clipboard held
        // cannot come back after the result is put back. Null: only the log says so.
        std::function<void(const std::string& title, const std::string& message)> showNotice;
    };

    static std::shared_ptr<PaletteRewriter> make(Dependencies dependencies);

    void paletteRewrite(RewriteAction action, const std::optional<std::string>& selection, Target target,
                        Completion done);
    void paletteRewriteMode(const RewriteMode& mode, const std::optional<std::string>& selection, Target target,
                            Completion done);
    // Brings the target (its window, when known) to the front and waits for it to settle; `then`
    // learns whether it is in front (always true without a target: nothing was to be activated).
    void activateTargetAppForPaste(Target target, std::function<void(bool targetInFront)> then);

private:
    explicit PaletteRewriter(Dependencies dependencies);
    struct Job;
    void deliver(std::shared_ptr<Job> job, std::string result);
    void putBack(const std::shared_ptr<Job>& job, const std::string& result);
    void copyInstead(const std::shared_ptr<Job>& job, const std::string& result);
    bool sandboxed() const;

    Dependencies deps_;
};

}  // namespace vantrel
