#include "ui/panels/PreviewContentModel.h"

#include "text/Whitespace.h"

namespace vantrel::ui::panels {

PreviewContentModel::PreviewContentModel(std::string text, Callbacks callbacks, platform::MainQueue& queue)
    : text_(std::move(text)), callbacks_(std::move(callbacks)), queue_(queue), displayed_(text_), edited_(text_),
      baseline_(text_) {}

PreviewContentModel::~PreviewContentModel() {
    *alive_ = false;
    if (budget_) budget_->cancel();
}

std::vector<PreviewKeyHint> PreviewContentModel::keyHints() const {
    if (editing_) return {{"Ctrl+\u23CE", "Paste"}, {"\u23CE", "New line"}, {"\u238B", "Stop editing"}};
    return {{"\u23CE", "Paste"}, {"E", "Edit"}, {"\u238B", "Discard"}};
}

void PreviewContentModel::remindChoice() {
    reminder_ = editing_ ? "Not recording: paste with Ctrl+Return or discard (Esc twice) first"
                         : "Not recording: press Return, E or Esc first";
    changed();
}

void PreviewContentModel::changed() {
    if (onChange) onChange();
}

void PreviewContentModel::setEditedText(std::string text) { edited_ = std::move(text); }

void PreviewContentModel::beginEditing() {
    if (editing_) return;
    editing_ = true;
    if (callbacks_.startEditing) callbacks_.startEditing();
    changed();
}

void PreviewContentModel::leaveEditing() {
    if (!editing_) return;
    // The words typed so far stay on show: leaving the editor is not a way to lose them.
    editing_ = false;
    displayed_ = edited_;
    changed();
}

void PreviewContentModel::pressPaste() {
    if (editing_) {
        if (callbacks_.edit) callbacks_.edit(edited_, baseline_);
    } else if (displayed_ != text_) {
        // A restyle or a left edit is on screen: paste what the user sees, and learn only the
        // user's own change (a bare restyle is its own baseline).
        if (callbacks_.edit) callbacks_.edit(displayed_, baseline_);
    } else if (callbacks_.paste) {
        callbacks_.paste();
    }
}

void PreviewContentModel::pressMiddle() {
    if (editing_) {
        if (callbacks_.edit) callbacks_.edit(edited_, baseline_);
        return;
    }
    beginEditing();
}

void PreviewContentModel::pressDiscard() {
    if (callbacks_.discard) callbacks_.discard();
}

void PreviewContentModel::startStyle(RewriteAction action) {
    if (budget_) budget_->cancel();
    const auto request = ++request_;  // a running request is superseded silently
    styling_ = action;
    error_.reset();
    status_ = "Polishing with " + std::string(displayName(action)) + "\u2026";
    bufferAtStyleStart_ = edited_;
    std::weak_ptr<bool> alive = alive_;
    budget_ = queue_.asyncAfter(kStyleBudget, [this, alive, request, action] {
        if (alive.lock()) finishStyle(request, action, std::nullopt, true);
    });
    changed();
    if (!callbacks_.style) {
        finishStyle(request, action, std::nullopt, false);
        return;
    }
    // The answer may come after this content was replaced by the next showing's: nothing of
    // `this` is touched until `alive` says it still exists (the queue outlives every showing).
    callbacks_.style(action, [this, &queue = queue_, alive, request, action](std::optional<std::string> outcome) {
        queue.async([this, alive, request, action, outcome = std::move(outcome)]() mutable {
            if (alive.lock()) finishStyle(request, action, std::move(outcome), false);
        });
    });
}

void PreviewContentModel::cancelStyle() {
    if (!styling_) return;
    ++request_;
    if (budget_) budget_->cancel();
    styling_.reset();
    status_.reset();
    error_ = "Cancelled";
    changed();
}

void PreviewContentModel::finishStyle(std::uint64_t request, RewriteAction action, std::optional<std::string> outcome,
                                      bool timedOut) {
    if (request != request_) return;  // superseded, cancelled or already finished
    ++request_;
    if (budget_) budget_->cancel();
    styling_.reset();
    status_.reset();
    const std::string name(displayName(action));
    if (timedOut) {
        error_ = name + " timed out \u2014 try again or Discard";
    } else if (!outcome || text::trimmed(*outcome).empty()) {
        error_ = name + " made no changes";
    } else if (edited_ != bufferAtStyleStart_) {
        // The user typed while the rewrite ran (still editing or not): their words win.
        error_ = name + " not applied \u2014 your edits were kept";
    } else {
        displayed_ = *outcome;
        edited_ = *outcome;
        baseline_ = *outcome;
        error_.reset();
    }
    changed();
}

}  // namespace vantrel::ui::panels
