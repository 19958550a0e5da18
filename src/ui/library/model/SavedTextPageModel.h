#pragma once

#include "app/AlertDescriptor.h"
#include "platform/NotificationCenter.h"
#include "snippets/Snippet.h"
#include "ui/library/model/SavedTextFilter.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel {
class AppState;
class SnippetService;
}

namespace vantrel::library {

// Presentation of a category: its chip and badge title (the raw value) and its symbol.
std::string_view categorySymbol(SnippetCategory category);

// What one row of the list shows.
struct SnippetRowData {
    std::string id;
    std::string title;
    std::string categoryTitle;
    std::string categorySymbol;
    std::string scopeLabel;   // "All apps", "1 app", "3 apps"
    std::string scopeSymbol;  // "globe" or "app.badge.checkmark"
    std::string cueLine;      // Cue: "standup"
    std::string excerpt;      // at most 110 characters, then "..."
    bool isEnabled = true;
    double opacity = 1.0;
    std::string toggleAccessibleName;  // "Enable " + title

    bool operator==(const SnippetRowData&) const = default;
};

struct ChipData {
    std::string title;
    std::string symbol;  // empty: none
    bool isSelected = false;
    std::string accessibleName;
    std::string accessibleValue;  // "Selected" / "Not selected"
    std::string accessibleHint;
};

// Pure pieces of a row, tested on their own.
std::string appScopeLabel(const std::optional<std::vector<std::string>>& apps);
std::string excerptOf(std::string_view resolvedContent);  // first 110 characters, "..." when longer
SnippetRowData rowData(const Snippet& snippet, const std::function<std::string(const std::string&)>& resolveForDisplay);

// The behaviour of the Saved Text page: its state, the visible list (derived once per change of
// the inputs, not once per row), the chips, and its actions through the snippet service. Lives on
// the main thread. The widget draws from it and redraws when `onChange` runs.
class SavedTextPageModel {
public:
    struct Dependencies {
        SnippetService* service = nullptr;
        std::function<std::vector<Snippet>()> storedSnippets;  // the settings' current list
        // Placeholders for a row: the date and time, never the pasteboard.
        std::function<std::string(const std::string&)> resolveForDisplay;
        // Placeholders for the copy action: all of them.
        std::function<std::string(const std::string&)> resolveForCopy;
        std::function<bool(const std::string&)> copyToPasteboard;
        std::function<void(AlertDescriptor)> presentAlert;
        std::string localeId;  // empty: the user's
    };
    static constexpr double kToastSeconds = 1.6;
    static constexpr std::size_t kExcerptCharacters = 110;

    // The application's: the shared service, the state's settings, the platform's pasteboard and
    // clock, the shared alert presenter.
    static Dependencies standardDependencies(AppState& state);

    explicit SavedTextPageModel(Dependencies dependencies);
    ~SavedTextPageModel();

    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

    // State.
    const std::string& searchText() const { return query_.searchText; }
    std::optional<SnippetCategory> selectedCategory() const { return query_.category; }
    SnippetSortMode sortMode() const { return query_.sortMode; }
    const std::vector<Snippet>& snippets() const { return snippets_; }
    const std::vector<SnippetRowData>& rows() const { return rows_; }
    bool showsGetStarted() const { return snippets_.empty(); }
    bool showsNoMatch() const { return !snippets_.empty() && visible_.empty(); }
    bool showCopiedToast() const { return showCopiedToast_; }
    // The toast of the last copy: "Copied to clipboard", or a warning when the pasteboard refused
    // the text (the page never reports a copy that did not happen as done).
    bool lastCopySucceeded() const { return lastCopySucceeded_; }
    static std::string copyToastText(bool succeeded);
    static std::string copyToastSymbol(bool succeeded);
    std::vector<ChipData> categoryChips() const;
    std::vector<ChipData> sortChips() const;

    // Actions.
    void loadSnippets();
    void setSearchText(std::string text);
    void clearSearch() { setSearchText(""); }
    void tapAllCategories();
    void tapCategory(SnippetCategory category);
    void tapSort(SnippetSortMode mode);
    void add(Snippet snippet);     // the add sheet's save
    void update(Snippet snippet);  // the edit sheet's save
    void toggle(const std::string& id);
    void copy(const std::string& id);
    // Asks first; the deletion runs only when the user presses "Delete".
    void requestDelete(const std::string& id);
    std::optional<Snippet> snippet(const std::string& id) const;

private:
    void recompute();
    void changed();

    Dependencies deps_;
    SavedTextQuery query_;
    std::vector<Snippet> snippets_;
    std::vector<Snippet> visible_;
    std::vector<SnippetRowData> rows_;
    // The row of each saved text as last derived, to derive only what changed: a use counted by a
    // cue must not resolve the placeholders of a thousand other texts.
    struct DerivedRow {
        Snippet snippet;
        SnippetRowData row;
    };
    std::unordered_map<std::string, DerivedRow> derived_;
    // Every placeholder a row resolves, resolved: when it reads as before, so does each row.
    static constexpr std::string_view kDisplayPlaceholders = "{{date}} {{shortDate}} {{time}}";
    std::string displayStamp_;
    bool showCopiedToast_ = false;
    bool lastCopySucceeded_ = true;
    std::function<void()> onChange_;
    platform::ObserverRegistration settingsObserver_;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace vantrel::library
