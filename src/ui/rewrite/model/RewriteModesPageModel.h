#pragma once

#include "app/AlertDescriptor.h"
#include "snippets/RewriteMode.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The rewrite-mode list as the page changes it; the snippet service stands behind it in the
// application. Every change writes the whole list back (and announces the settings change).
struct RewriteModeLibrary {
    std::function<std::vector<RewriteMode>()> modes;      // stored order
    std::function<std::vector<RewriteMode>()> templates;  // the starter templates, in order
    std::function<void(RewriteMode)> add;
    std::function<void(RewriteMode)> update;
    std::function<void(const std::string& id)> remove;
    std::function<void(const std::string& id)> toggle;
};

// The state and actions of the Rewrite Modes page: a copy of the stored modes, the search, the
// two sheets, the delete confirmation and the two toasts. Main thread only.
class RewriteModesPageModel : public std::enable_shared_from_this<RewriteModesPageModel> {
public:
    static constexpr std::string_view kTitle = "Rewrite Modes";
    static constexpr std::string_view kNewModeLabel = "New Rewrite Mode";
    static constexpr std::string_view kNewModeTooltip = "Create a new rewrite mode";
    static constexpr std::string_view kSearchHeader = "Search";
    static constexpr std::string_view kSearchPlaceholder = "Search rewrite modes...";
    static constexpr std::string_view kGetStartedHeader = "Get Started";
    static constexpr std::string_view kGetStartedTitle = "Pick a starter mode";
    static constexpr std::string_view kGetStartedText =
        "Rewrite Modes reshape your last dictation. Saved Text inserts a template. Add a mode below, then say its "
        "voice cue after dictating.";
    static constexpr std::string_view kStarterHeader = "Starter Modes";
    static constexpr std::string_view kStarterSubtitle =
        "Ready-to-use templates for the jobs people actually dictate: email, Slack, notes, specs, support, and "
        "summaries.";
    static constexpr std::string_view kMyModesHeader = "My Modes";
    static constexpr std::string_view kMyModesSubtitle =
        "Installed rewrite modes are editable, voice-triggerable, and available in the dictation pipeline.";
    static constexpr std::string_view kCopiedToast = "Copied to clipboard";
    static constexpr std::string_view kAddedToast = "Rewrite mode template added";
    static constexpr double kToastSeconds = 1.6;
    static constexpr int kModeExcerptLength = 120;
    static constexpr int kTemplateExcerptLength = 150;

    struct Dependencies {
        RewriteModeLibrary library;
        // Puts the text on the clipboard and tells, later, whether the clipboard took it.
        std::function<void(const std::string&, std::function<void(bool copied)>)> copyText;
        std::function<void(AlertDescriptor)> presentAlert;
    };

    static std::shared_ptr<RewriteModesPageModel> make(Dependencies dependencies);

    // The page came on screen, or the settings changed.
    void loadModes();
    const std::vector<RewriteMode>& modes() const { return modes_; }

    const std::string& searchText() const { return searchText_; }
    void setSearchText(std::string text);
    void clearSearch() { setSearchText({}); }

    // Computed once per change of the list or the search, not per row.
    const std::vector<RewriteMode>& filteredModes() const { return filtered_; }
    const std::vector<RewriteMode>& availableTemplates() const { return templates_; }
    bool showsGetStarted() const { return modes_.empty() && searchText_.empty(); }

    // Sheets: the new-mode sheet, or the edit sheet of one mode.
    void openNewModeSheet();
    void startEditing(const RewriteMode& mode);
    bool showsNewModeSheet() const { return showAddModal_; }
    const std::optional<RewriteMode>& editingMode() const { return editingMode_; }
    void closeSheet();
    void saveMode(const RewriteMode& mode);

    void copyPrompt(const RewriteMode& mode);
    void confirmDelete(const RewriteMode& mode);
    void deleteMode(const std::string& id);
    void toggleMode(const std::string& id);
    void addTemplate(const RewriteMode& templateMode);

    bool showsCopiedToast() const { return showCopiedToast_; }
    bool showsAddedToast() const { return showAddedToast_; }

    // Row texts.
    static std::string modeExcerpt(const RewriteMode& mode);
    static std::string templateExcerpt(const RewriteMode& mode);
    static std::optional<std::string> modeCueLine(const RewriteMode& mode);
    static std::optional<std::string> templateCueLine(const RewriteMode& mode);
    static std::string enableLabel(const RewriteMode& mode) { return "Enable " + mode.name; }
    static std::string addLabel(const RewriteMode& mode) { return "Add " + mode.name + " rewrite mode"; }
    // A row's buttons say which mode they act on: a screen reader reads them out of their row.
    static std::string copyLabel(const RewriteMode& mode) { return "Copy prompt of " + mode.name; }
    static std::string editLabel(const RewriteMode& mode) { return "Edit mode " + mode.name; }
    static std::string deleteLabel(const RewriteMode& mode) { return "Delete mode " + mode.name; }

    void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

private:
    explicit RewriteModesPageModel(Dependencies dependencies);
    void refilter();
    void showToast(bool RewriteModesPageModel::*flag);
    void notify() const;

    Dependencies deps_;
    std::string searchText_;
    std::vector<RewriteMode> modes_;
    std::vector<RewriteMode> filtered_;
    std::vector<RewriteMode> templates_;
    bool showAddModal_ = false;
    std::optional<RewriteMode> editingMode_;
    bool showCopiedToast_ = false;
    bool showAddedToast_ = false;
    std::function<void()> changed_;
};

}  // namespace vantrel
