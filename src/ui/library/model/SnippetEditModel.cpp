/*
 * Backs a form that creates or edits one saved text, taking the stored texts, application details
 * and resolved previews through callbacks. The constructor copies an existing saved text into the
 * fields or leaves them at their defaults. Edits then stay in the model, and buildSnippet()
 * assembles a new value from them without storing it anywhere. The scope texts read external_,
 * which refreshExternalApp() replaces, so they are as fresh as the last refresh. The cue is held
 * as typed and reduced to its key for testing, for the size check and for building.
 */
#include "ui/library/model/SnippetEditModel.h"

#include "app/AppState.h"
#include "app/SettingsLimits.h"
#include "app/Uuid.h"
#include "dictation/SmartContextService.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "polish/PolishUtilities.h"
#include "snippets/CueMatching.h"
#include "snippets/SnippetPlaceholders.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"
#include "text/Words.h"

namespace vantrel::library {
// The checks run in order and the first that fails gives the message: no key, a clash, then
// length. A long cue that is also taken is thus reported as taken.
SnippetCueTestResult testSnippetCue(const std::string& cue, const std::vector<Snippet>& stored,
                                    const std::optional<std::string>& editingId) {
    const std::string key = cues::cueKey(cue);
    if (key.empty()) return {"Enter a short cue first.", false};
    for (const auto& s : stored) {
        // A disabled saved text does not claim its cue, and the one being edited must not clash
        // with itself.
        if ((editingId && s.id == *editingId) || !s.isEnabled) continue;
        if (s.cue == key) return {"Already used by \"" + s.title + "\".", false};
    }
    // Both limits are inclusive: a key of 40 characters in 6 words passes, while 41 characters or
    // 7 words fails. The key is measured, not the text as typed.
    if (text::characterCount(key) > SnippetEditModel::kCueCharacterLimit ||
        text::spaceWordCount(key) > SnippetEditModel::kCueWordLimit)
        return {"This cue is long; use a shorter phrase for safer matching.", false};
    return {"\"" + key + "\" will match as a short cue; long dictation stays protected.", true};
}

// The settings callback keeps a reference to `state`, which must therefore outlive the model.
// makeId is left unset here and filled in by the constructor.
SnippetEditModel::Dependencies SnippetEditModel::standardDependencies(AppState& state) {
    Dependencies d;
    d.storedSnippets = [&state] { return state.settingsSnapshot()->snippets; };
    d.refreshExternalApp = [] {
        auto context = SmartContextService::shared();
        auto workspace = platform::Platform::current().workspace;
        if (workspace) context->recordExternalApp(workspace->frontmostApplication());
        return ExternalApp{context->lastExternalBundleID(), context->lastExternalName()};
    };
    d.frontmostApp = [] {
        auto context = SmartContextService::shared();
        return ExternalApp{context->frontmostAppBundleID(), context->frontmostAppName()};
    };
    // Redrawn on every keystroke: reading the clipboard here would show a copied password in clear
    // and wait on its owner on the GUI thread. The rows of the page do the same.
    d.resolvePreview = [](const std::string& content) {
        auto environment = platformPlaceholderEnvironment();
        environment.resolveClipboard = false;
        return resolveSnippetPlaceholders(content, environment);
    };
    return d;
}

SnippetEditModel::SnippetEditModel(std::optional<Snippet> snippet, Dependencies dependencies)
    : snippet_(std::move(snippet)), deps_(std::move(dependencies)) {
    if (!deps_.makeId) deps_.makeId = [] { return Uuid::random().string(); };
    // Counted once: the list does not change under an open sheet, and a check per keystroke would
    // copy it each time.
    if (!snippet_ && deps_.storedSnippets) atCapacity_ = deps_.storedSnippets().size() >= SettingsLimits::kMaxSnippets;
    if (!snippet_) return;
    title = snippet_->title;
    cue_ = snippet_->cue;
    content = snippet_->content;
    category = snippet_->category;
    // An empty list opens as all apps, just like a missing one; buildSnippet() in turn leaves the
    // list unset when nothing is selected.
    if (snippet_->enabledAppBundleIDs && !snippet_->enabledAppBundleIDs->empty()) {
        appScopeAll = false;
        selected_.insert(snippet_->enabledAppBundleIDs->begin(), snippet_->enabledAppBundleIDs->end());
    }
}

void SnippetEditModel::setCue(std::string cue) {
    cue_ = std::move(cue);
    cueTestResult_.reset();
}

void SnippetEditModel::testCue() {
    const auto stored = deps_.storedSnippets ? deps_.storedSnippets() : std::vector<Snippet>{};
    cueTestResult_ = testSnippetCue(cue_, stored, snippet_ ? std::optional(snippet_->id) : std::nullopt);
}

void SnippetEditModel::refreshExternalApp() {
    if (deps_.refreshExternalApp) external_ = deps_.refreshExternalApp();
}

std::string SnippetEditModel::frontmostAppButtonTitle() const {
    if (external_.name && external_.bundleID) return "Add " + *external_.name + " (" + *external_.bundleID + ")";
    return "Switch to a target app once, then return here";
}

void SnippetEditModel::addFrontmostApp() {
    refreshExternalApp();
    if (external_.bundleID) selected_.insert(*external_.bundleID);
}

bool SnippetEditModel::canAddManualBundleID() const { return !text::isBlank(newAppBundleID); }

void SnippetEditModel::addManualBundleID() {
    const std::string id = text::trimmed(newAppBundleID);
    if (id.empty()) return;
    // Adding an identifier that is already selected leaves the set as it is, but the input field
    // is still emptied.
    selected_.insert(id);
    newAppBundleID.clear();
}

void SnippetEditModel::removeBundleID(const std::string& bundleID) { selected_.erase(bundleID); }

std::string SnippetEditModel::previewText() const {
    const std::string resolved = deps_.resolvePreview ? deps_.resolvePreview(content) : content;
    return resolved.empty() ? "Add saved text content to preview what Vantrel will paste." : resolved;
}

std::string SnippetEditModel::previewScopeStatus() const {
    ExternalApp now;
    // Queries the frontmost application only when external_ lacks a field that is needed, and
    // keeps the answer in `now` so that a second use does not query again. An answer with neither
    // field is not remembered.
    auto current = [&] {
        if (!now.bundleID && !now.name && deps_.frontmostApp) now = deps_.frontmostApp();
        return now;
    };
    const auto name = external_.name ? external_.name : current().name;
    if (!name) return "Previewing saved text content.";
    if (appScopeAll) return "Active in all apps. Previewing content for " + *name + ".";
    const auto bundleID = external_.bundleID ? external_.bundleID : current().bundleID;
    if (bundleID && selected_.count(*bundleID))
        return "Active in " + *name + ". Previewing content for " + *name + ".";
    return "Not active in " + *name + ". Previewing content anyway.";
}

std::optional<std::string> SnippetEditModel::limitProblem() const {
    // Only the typed texts are measured, with the cue in the key form that buildSnippet() gives
    // it.
    Snippet sized;
    sized.title = title;
    sized.cue = cues::cueKey(cue_);
    sized.content = content;
    if (!SettingsLimits::fits(sized)) return SettingsLimits::tooLargeMessage("saved text");
    if (atCapacity_)
        return "Vantrel keeps at most " + std::to_string(SettingsLimits::kMaxSnippets) +
               " saved texts; delete one before adding another.";
    return std::nullopt;
}

Snippet SnippetEditModel::buildSnippet() const {
    Snippet s;
    // Editing keeps the id, so the result still identifies the same saved text. For a new one
    // makeId runs on each call, so with the default two builds carry different ids.
    s.id = snippet_ ? snippet_->id : deps_.makeId();
    s.title = title;
    s.cue = cues::cueKey(cue_);
    s.content = content;
    s.category = category;
    s.isEnabled = snippet_ ? snippet_->isEnabled : true;
    s.lastUsed = snippet_ ? snippet_->lastUsed : std::nullopt;
    if (!appScopeAll && !selected_.empty()) s.enabledAppBundleIDs = selectedAppBundleIDs();
    return s;
}

}  // namespace vantrel::library
