#pragma once

#include "snippets/Snippet.h"
#include "snippets/SnippetCategory.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vantrel {
class AppState;
}

namespace vantrel::library {

struct SnippetCueTestResult {
    std::string message;
    bool isSuccess = false;
    bool operator==(const SnippetCueTestResult&) const = default;
};

// What the sheet learns about the application the user came from.
struct ExternalApp {
    std::optional<std::string> bundleID;
    std::optional<std::string> name;
};

// The behaviour of the saved-text edit sheet: its fields, the cue tester, the application scope,
// the live preview and the saved text that Save builds. Main thread; no Qt.
class SnippetEditModel {
public:
    struct Dependencies {
        std::function<std::vector<Snippet>()> storedSnippets;  // for the cue tester
        // Records the frontmost application (ignoring Vantrel itself) and returns the last other
        // application remembered; called before the scope texts are worked out.
        std::function<ExternalApp()> refreshExternalApp;
        // The frontmost application now, for the preview line when none other is remembered.
        std::function<ExternalApp()> frontmostApp;
        // The content as the preview shows it; the application's leaves "{{clipboard}}" as written.
        std::function<std::string(const std::string&)> resolvePreview;
        std::function<std::string()> makeId;  // none: a fresh upper-case UUID string
    };
    static constexpr std::size_t kCueCharacterLimit = 40;
    static constexpr std::size_t kCueWordLimit = 6;

    // The application's: the state's settings, the smart-context service, the platform placeholders.
    static Dependencies standardDependencies(AppState& state);

    SnippetEditModel(std::optional<Snippet> snippet, Dependencies dependencies);

    bool isEditing() const { return snippet_.has_value(); }
    std::string sheetTitle() const { return isEditing() ? "Edit Saved Text" : "New Saved Text"; }

    // Fields.
    std::string title;
    std::string content;
    SnippetCategory category = SnippetCategory::general;
    bool appScopeAll = true;
    std::string newAppBundleID;
    const std::string& cue() const { return cue_; }
    // Any change of the cue clears the last test result.
    void setCue(std::string cue);
    const std::optional<SnippetCueTestResult>& cueTestResult() const { return cueTestResult_; }

    void testCue();

    // Scope.
    // Works out the frontmost application button and the preview line afresh (the widget calls it
    // before it draws them).
    void refreshExternalApp();
    std::string frontmostAppButtonTitle() const;
    bool frontmostAppButtonEnabled() const { return external_.bundleID.has_value(); }
    void addFrontmostApp();
    bool canAddManualBundleID() const;
    void addManualBundleID();
    void removeBundleID(const std::string& bundleID);
    // Sorted by code units, upper-case before lower-case.
    std::vector<std::string> selectedAppBundleIDs() const { return {selected_.begin(), selected_.end()}; }

    // Preview.
    std::string previewText() const;
    std::string previewScopeStatus() const;

    // Save. A saved text the next launch would leave out (too large, or one more than the most
    // kept) cannot be saved; limitProblem() says why.
    bool canSave() const { return !title.empty() && !cue_.empty() && !content.empty() && !limitProblem(); }
    std::optional<std::string> limitProblem() const;
    Snippet buildSnippet() const;

private:
    std::optional<Snippet> snippet_;
    Dependencies deps_;
    std::string cue_;
    std::set<std::string> selected_;
    std::optional<SnippetCueTestResult> cueTestResult_;
    ExternalApp external_;
    bool atCapacity_ = false;
};

// The cue tester's verdict for a cue against the stored saved texts; `editingId` is passed over.
SnippetCueTestResult testSnippetCue(const std::string& cue, const std::vector<Snippet>& stored,
                                    const std::optional<std::string>& editingId);

}  // namespace vantrel::library
