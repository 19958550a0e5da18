#include "rewrite/PaletteRewriter.h"

#include "app/Logger.h"
#include "dictation/PasteFailureNotice.h"
#include "dictation/WindowFocusReturn.h"
#include "platform/Platform.h"
#include "rewrite/RewriteRequests.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"

#include <cstdlib>

namespace vantrel {

namespace {

using Category = Logger::Category;
namespace msg = palette_messages;

std::string trimmedSelection(const std::optional<std::string>& selection) {
    if (!selection) return {};
    return text::toUtf8(text::trimmed(text::fromUtf8(*selection)));
}

std::string reasonOf(const PasteResult& r) { return r.error ? std::string(description(*r.error)) : "unknown"; }

std::string idOrNil(const std::optional<platform::RunningApplication>& app) {
    return app && app->bundleIdentifier ? *app->bundleIdentifier : "nil";
}

std::string idOrNil(const PaletteRewriter::Target& target) { return target ? idOrNil(target->application) : "nil"; }

bool isSameApplication(const platform::RunningApplication& a, const platform::RunningApplication& b) {
    if (a.processIdentifier != 0 && b.processIdentifier != 0) return a.processIdentifier == b.processIdentifier;
    return a.bundleIdentifier && a.bundleIdentifier == b.bundleIdentifier;
}

void finish(const PaletteRewriter::Completion& done, std::string_view message, bool success) {
    platform::Platform::mainQueue().async([done, m = std::string(message), success] { done({m, success}); });
}

}  // namespace

// One choice on its way: what it rewrites and how its messages read.
struct PaletteRewriter::Job {
    std::string name;
    bool isMode = false;
    bool onSelection = false;
    PaletteRewriter::Target target;
    PaletteRewriter::Completion done;
    std::string selection;  // as the application has it selected, untrimmed

    std::string_view failedMessage() const { return isMode ? msg::kModeNotApplied : msg::kFailed; }
    std::string logPrefix() const { return isMode ? "Palette rewrite mode" : "Palette rewrite"; }
};

std::shared_ptr<PaletteRewriter> PaletteRewriter::make(Dependencies dependencies) {
    return std::shared_ptr<PaletteRewriter>(new PaletteRewriter(std::move(dependencies)));
}

PaletteRewriter::PaletteRewriter(Dependencies dependencies) : deps_(std::move(dependencies)) {}

bool PaletteRewriter::sandboxed() const {
    return deps_.isSandboxed ? deps_.isSandboxed() : std::getenv("APP_SANDBOX_CONTAINER_ID") != nullptr;
}

void PaletteRewriter::paletteRewrite(RewriteAction action, const std::optional<std::string>& selection,
                                     Target target, Completion done) {
    auto job = std::make_shared<Job>(Job{std::string(displayName(action)), false, false, std::move(target),
                                         std::move(done), {}});
    std::string input = trimmedSelection(selection);
    job->onSelection = !input.empty();
    if (job->onSelection) job->selection = *selection;
    if (job->onSelection) {
        Logger::info("Palette rewrite: " + job->name + " on selected text (" + std::to_string(characterCount(input)) +
                         " chars)",
                     Category::llm);
    } else {
        input = deps_.service->lastPolishedText();
        if (input.empty()) {
            Logger::warning("Palette rewrite requested but no selected or last polished text available", Category::llm);
            return finish(job->done, msg::kSelectText, false);
        }
        Logger::info("Palette rewrite: " + job->name + " on last polished text (" +
                         std::to_string(characterCount(input)) + " chars)",
                     Category::llm);
    }
    deps_.service->rewriteAsync(input, action, true, [self = shared_from_this(), job](std::optional<std::string> out) {
        if (!out) {
            Logger::warning("Palette rewrite made no changes (validation failed or no output)", Category::llm);
            return job->done({std::string(msg::kNoChanges), false});
        }
        self->deliver(job, std::move(*out));
    });
}

void PaletteRewriter::paletteRewriteMode(const RewriteMode& mode, const std::optional<std::string>& selection,
                                         Target target, Completion done) {
    auto job = std::make_shared<Job>(Job{mode.name, true, false, std::move(target), std::move(done), {}});
    std::string input = trimmedSelection(selection);
    job->onSelection = !input.empty();
    if (job->onSelection) job->selection = *selection;
    if (job->onSelection) {
        Logger::info("Palette rewrite mode: " + job->name + " on selected text (" +
                         std::to_string(characterCount(input)) + " chars)",
                     Category::llm);
    } else {
        input = deps_.service->lastPolishedText();
        if (input.empty()) {
            Logger::warning("Palette rewrite mode requested but no selected or last polished text available",
                            Category::llm);
            return finish(job->done, msg::kSelectText, false);
        }
    }
    if (!deps_.service->isRewriteAIAvailable()) {
        const bool safeMode = deps_.service->currentSettings().safeModeEnabled;
        Logger::warning(std::string("Palette rewrite mode: AI unavailable") + (safeMode ? " (Safe Mode is on)" : "") +
                            ", nothing changed",
                        Category::llm);
        return finish(job->done, safeMode ? msg::kModeNeedsModelSafeMode : msg::kModeNeedsModel, false);
    }
    if (!job->onSelection)
        Logger::info("Palette rewrite mode: " + job->name + " on last polished text (" +
                         std::to_string(characterCount(input)) + " chars)",
                     Category::llm);
    deps_.service->rewriteWithCustomPromptAsync(
        input, mode.prompt, true, [self = shared_from_this(), job](std::optional<std::string> out) {
            if (!out) {
                Logger::warning("Palette rewrite mode failed, no output", Category::llm);
                return job->done({std::string(msg::kModeNotApplied), false});
            }
            self->deliver(job, std::move(*out));
        });
}

void PaletteRewriter::deliver(std::shared_ptr<Job> job, std::string result) {
    // The result takes its turn among the dictations' pastes: one pressed before it lands first,
    // in its own window, and neither meets the other half done.
    auto go = [self = shared_from_this(), job, result](std::function<void()> turnOver) {
        job->done = [turnOver = std::move(turnOver), done = std::move(job->done)](PaletteResult r) {
            turnOver();
            done(std::move(r));
        };
        self->putBack(job, result);
    };
    if (deps_.inTurn)
        deps_.inTurn(std::move(go));
    else
        go([] {});
}

void PaletteRewriter::putBack(const std::shared_ptr<Job>& job, const std::string& result) {
    activateTargetAppForPaste(job->target, [self = shared_from_this(), job, result](bool targetInFront) {
        // A paste chord sent while another application is in front would land there: the user
        // gets the result on the clipboard instead, and a message that says so.
        if (!targetInFront) return self->copyInstead(job, result);
        // The log says what happened: the selection replaced, or (when it had gone) the text put
        // in at the cursor.
        auto pasted = [self, job, result](PasteResult r, bool replaced) {
            if (r.success) {
                const std::string what = !job->onSelection ? "pasted rewritten last text"
                                         : replaced        ? "replaced selected text"
                                                           : "pasted at the cursor (the selection was gone)";
                Logger::info(job->logPrefix() + " " + what + ": " + job->name, Category::llm);
                const bool copiedOnly = !job->onSelection && self->sandboxed();
                return job->done(
                    {copiedOnly ? std::string(msg::kCopied) : std::string(msg::kRewrotePrefix) + job->name, true});
            }
            // No failure: the user gets the result to paste where it belongs.
            if (r.error == PasteError::selectionInTerminal) {
                Logger::info(job->logPrefix() + ": the selection is in a terminal; the result is copied",
                             Category::llm);
                return self->copyInstead(job, result);
            }
            std::string line =
                job->onSelection ? "Failed to replace selected text from palette" : "Failed to paste palette rewrite";
            if (job->isMode) line += job->onSelection ? " rewrite mode" : " mode";
            Logger::error(line + ": " + reasonOf(r), Category::general);
            // What another program put on the clipboard before the window read the result is the
            // user's copy: copying the result over it would take it back.
            if (r.error == PasteError::clipboardTakenBeforeRead) return job->done({std::string(job->failedMessage()), false});
            self->copyInstead(job, result);
        };
        // Told as a dictation tells it, while the user can still copy it again where it came from.
        auto notKept = [weak = std::weak_ptr(self)](bool partly) {
            const auto self = weak.lock();
            if (!self || !self->deps_.showNotice) return;
            const auto notice = clipboardNotKeptNotice(partly);
            self->deps_.showNotice(notice.title, notice.message);
        };
        // The keys go out only while that window is still the active one.
        const auto window = job->target ? job->target->window : std::nullopt;
        if (job->onSelection)
            self->deps_.clipboard->replaceSelection(result, job->selection, window, pasted, notKept);
        else
            self->deps_.clipboard->paste(
                result, self->deps_.service->currentSettings().clipboardHandling, window,
                [pasted](PasteResult r) { pasted(r, false); }, notKept);
    });
}

void PaletteRewriter::copyInstead(const std::shared_ptr<Job>& job, const std::string& result) {
    deps_.clipboard->copyForManualPaste(result, [job](PasteResult copy) {
        job->done({std::string(copy.success ? msg::kCopied : job->failedMessage()), copy.success});
    });
}

void PaletteRewriter::activateTargetAppForPaste(Target target, std::function<void(bool)> then) {
    auto& workspace = *deps_.workspace;
    Logger::info("Paste-time activation: target=" + idOrNil(target) +
                     ", frontmostBefore=" + idOrNil(workspace.frontmostApplication()),
                 Category::general);
    if (!target) return then(true);
    auto settled = [workspace = deps_.workspace, id = idOrNil(target), then = std::move(then)](bool inFront) {
        Logger::info("Paste-time activation: frontmostAfter=" + idOrNil(workspace->frontmostApplication()),
                     Category::general);
        if (!inFront)
            Logger::warning(
                "Paste-time activation: " + id + " did not come to the front; copying the result instead of pasting",
                Category::general);
        then(inFront);
    };
    // The window whose selection was read, and no other: another window of the same program (of
    // the same process or not) is not the target.
    if (target->window)
        return WindowFocusReturn::returnKeyboardTo(deps_.workspace, *target->window, std::move(settled));
    // The desktop named no window: the application, as far as it can be told apart.
    const auto& app = target->application;
    if (!workspace.activate(app))
        Logger::warning("Paste-time activation: activate returned false for " + idOrNil(target), Category::general);
    platform::Platform::mainQueue().asyncAfter(platform::Duration(kActivationSettleSeconds),
                                               [workspace = deps_.workspace, app, settled = std::move(settled)] {
                                                   const auto after = workspace->frontmostApplication();
                                                   settled(after && isSameApplication(*after, app));
                                               });
}

}  // namespace vantrel
