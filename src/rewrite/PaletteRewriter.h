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

// Runs a palette choice on the selection it was opened over (or, with none, on the last polished
// text) and puts the result where the user works: it replaces the selection, or is pasted, or,
// when that cannot be done, is copied for a manual paste. Main thread only; `done` runs on the
// main queue once, with one of the messages above.
class PaletteRewriter : public std::enable_shared_from_this<PaletteRewriter> {
public:
    using Target = std::optional<platform::RunningApplication>;
    using Completion = std::function<void(PaletteResult)>;

    static constexpr double kActivationSettleSeconds = 0.15;

    struct Dependencies {
        std::shared_ptr<RewriteService> service;
        std::shared_ptr<RewriteClipboard> clipboard;
        std::shared_ptr<platform::Workspace> workspace;
        std::function<bool()> isSandboxed;  // null: the APP_SANDBOX_CONTAINER_ID variable decides
    };

    static std::shared_ptr<PaletteRewriter> make(Dependencies dependencies);

    void paletteRewrite(RewriteAction action, const std::optional<std::string>& selection, Target target,
                        Completion done);
    void paletteRewriteMode(const RewriteMode& mode, const std::optional<std::string>& selection, Target target,
                            Completion done);
    // Brings the target to the front and waits for it to settle; `then` learns whether it is in
    // front (always true without a target: nothing was to be activated).
    void activateTargetAppForPaste(Target target, std::function<void(bool targetInFront)> then);

private:
    explicit PaletteRewriter(Dependencies dependencies);
    struct Job;
    void deliver(std::shared_ptr<Job> job, std::string result);
    void copyInstead(const std::shared_ptr<Job>& job, const std::string& result);
    bool sandboxed() const;

    Dependencies deps_;
};

}  // namespace vantrel
