#include "ui/library/model/SavedTextPageModel.h"

#include "app/AlertPresenter.h"
#include "app/AppState.h"
#include "app/NotificationNames.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "snippets/SnippetPlaceholders.h"
#include "snippets/service/SnippetService.h"
#include "text/Unicode.h"

#include <algorithm>
#include <array>

namespace vantrel::library {
namespace {

constexpr std::array<std::string_view, 7> kCategorySymbols{
    "signature", "link", "doc.text", "chevron.left.forwardslash.chevron.right", "bubble.left", "person", "doc",
};

}  // namespace

std::string_view categorySymbol(SnippetCategory category) { return kCategorySymbols[static_cast<std::size_t>(category)]; }

std::string appScopeLabel(const std::optional<std::vector<std::string>>& apps) {
    if (!apps || apps->empty()) return "All apps";
    if (apps->size() == 1) return "1 app";
    return std::to_string(apps->size()) + " apps";
}

std::string excerptOf(std::string_view resolvedContent) {
    if (text::characterCount(resolvedContent) <= SavedTextPageModel::kExcerptCharacters) return std::string(resolvedContent);
    return text::prefix(resolvedContent, SavedTextPageModel::kExcerptCharacters) + "...";
}

SnippetRowData rowData(const Snippet& s, const std::function<std::string(const std::string&)>& resolveForDisplay) {
    SnippetRowData row;
    row.id = s.id;
    row.title = s.title;
    row.categoryTitle = rawValue(s.category);
    row.categorySymbol = categorySymbol(s.category);
    row.scopeLabel = appScopeLabel(s.enabledAppBundleIDs);
    row.scopeSymbol = s.enabledAppBundleIDs && !s.enabledAppBundleIDs->empty() ? "app.badge.checkmark" : "globe";
    row.cueLine = "Cue: \"" + s.cue + "\"";
    row.excerpt = excerptOf(resolveForDisplay ? resolveForDisplay(s.content) : s.content);
    row.isEnabled = s.isEnabled;
    row.opacity = s.isEnabled ? 1.0 : 0.5;
    row.toggleAccessibleName = "Enable " + s.title;
    return row;
}

SavedTextPageModel::Dependencies SavedTextPageModel::standardDependencies(AppState& state) {
    Dependencies d;
    d.service = &SnippetService::shared();
    d.storedSnippets = [&state] { return state.settingsSnapshot()->snippets; };
    d.resolveForDisplay = [](const std::string& content) {
        auto environment = platformPlaceholderEnvironment();
        environment.resolveClipboard = false;
        return resolveSnippetPlaceholders(content, environment);
    };
    d.resolveForCopy = [](const std::string& content) { return resolveSnippetPlaceholders(content); };
    d.copyToPasteboard = [](const std::string& text) {
        auto pasteboard = platform::Platform::current().pasteboard;
        if (!pasteboard) return false;
        pasteboard->clear();
        return pasteboard->setString(text);
    };
    d.presentAlert = [](AlertDescriptor alert) { AlertPresenter::shared().present(std::move(alert)); };
    return d;
}

SavedTextPageModel::SavedTextPageModel(Dependencies dependencies) : deps_(std::move(dependencies)) {
    auto& center = platform::Platform::notifications();
    std::weak_ptr<int> alive = lifetime_;
    settingsObserver_ = platform::ObserverRegistration(
        center, center.addObserver(std::string(NotificationName::appSettingsChanged), [this, alive](const platform::Notification&) {
            if (alive.lock()) loadSnippets();
        }));
    loadSnippets();
}

SavedTextPageModel::~SavedTextPageModel() = default;

void SavedTextPageModel::changed() {
    if (onChange_) onChange_();
}

void SavedTextPageModel::recompute() {
    visible_ = filteredSnippets(snippets_, query_, deps_.localeId);
    rows_.clear();
    rows_.reserve(visible_.size());
    // Text with placeholders shows the date and time of now: derived anew once they read otherwise.
    std::string stamp = deps_.resolveForDisplay ? deps_.resolveForDisplay(std::string(kDisplayPlaceholders)) : std::string();
    const bool nowReadsOtherwise = stamp != displayStamp_;
    displayStamp_ = std::move(stamp);
    for (const auto& s : visible_) {
        auto it = derived_.find(s.id);
        if (it == derived_.end()) {
            it = derived_.emplace(s.id, DerivedRow{s, rowData(s, deps_.resolveForDisplay)}).first;
        } else if (!(it->second.snippet == s) || (nowReadsOtherwise && s.content.find("{{") != std::string::npos)) {
            it->second = DerivedRow{s, rowData(s, deps_.resolveForDisplay)};
        }
        rows_.push_back(it->second.row);
    }
    // Forget the rows of deleted texts once they are a good part of what is kept.
    if (derived_.size() > 2 * snippets_.size() + 64) {
        std::unordered_map<std::string, DerivedRow> kept;
        for (const auto& s : snippets_)
            if (auto it = derived_.find(s.id); it != derived_.end()) kept.emplace(it->first, std::move(it->second));
        derived_ = std::move(kept);
    }
    changed();
}

void SavedTextPageModel::loadSnippets() {
    snippets_ = deps_.storedSnippets ? deps_.storedSnippets() : std::vector<Snippet>{};
    recompute();
}

void SavedTextPageModel::setSearchText(std::string text) {
    if (text == query_.searchText) return;
    query_.searchText = std::move(text);
    recompute();
}

void SavedTextPageModel::tapAllCategories() {
    if (!query_.category) return;
    query_.category.reset();
    recompute();
}

void SavedTextPageModel::tapCategory(SnippetCategory category) {
    if (query_.category == category)
        query_.category.reset();
    else
        query_.category = category;
    recompute();
}

void SavedTextPageModel::tapSort(SnippetSortMode mode) {
    if (query_.sortMode == mode) return;
    query_.sortMode = mode;
    recompute();
}

std::vector<ChipData> SavedTextPageModel::categoryChips() const {
    std::vector<ChipData> chips;
    auto chip = [](std::string title, std::string symbol, bool selected) {
        ChipData c{title, std::move(symbol), selected, title + " category filter", selected ? "Selected" : "Not selected",
                   "Filters saved text by category"};
        return c;
    };
    chips.push_back(chip("All", "", !query_.category));
    for (const auto& info : kSnippetCategories)
        chips.push_back(chip(std::string(info.rawValue), std::string(categorySymbol(info.category)), query_.category == info.category));
    return chips;
}

std::vector<ChipData> SavedTextPageModel::sortChips() const {
    std::vector<ChipData> chips;
    for (const auto& m : kSnippetSortModes) {
        const bool selected = query_.sortMode == m.mode;
        chips.push_back(ChipData{std::string(m.rawValue), "", selected, "Sort by " + std::string(m.rawValue),
                                 selected ? "Selected" : "Not selected", ""});
    }
    return chips;
}

std::optional<Snippet> SavedTextPageModel::snippet(const std::string& id) const {
    auto it = std::find_if(snippets_.begin(), snippets_.end(), [&](const Snippet& s) { return s.id == id; });
    if (it == snippets_.end()) return std::nullopt;
    return *it;
}

void SavedTextPageModel::add(Snippet snippet) {
    deps_.service->addSnippet(std::move(snippet));
    loadSnippets();
}

void SavedTextPageModel::update(Snippet snippet) {
    deps_.service->updateSnippet(std::move(snippet));
    loadSnippets();
}

void SavedTextPageModel::toggle(const std::string& id) {
    deps_.service->toggleSnippet(id);
    loadSnippets();
}

void SavedTextPageModel::copy(const std::string& id) {
    const auto s = snippet(id);
    if (!s) return;
    const std::string text = deps_.resolveForCopy ? deps_.resolveForCopy(s->content) : s->content;
    lastCopySucceeded_ = deps_.copyToPasteboard && deps_.copyToPasteboard(text);
    showCopiedToast_ = true;
    changed();
    // Each copy hides the toast 1.6 s after itself; a later copy does not postpone an earlier hide.
    std::weak_ptr<int> alive = lifetime_;
    platform::Platform::mainQueue().asyncAfter(platform::Duration(kToastSeconds), [this, alive] {
        if (!alive.lock()) return;
        showCopiedToast_ = false;
        changed();
    });
}

std::string SavedTextPageModel::copyToastText(bool succeeded) {
    return succeeded ? "Copied to clipboard" : "Could not copy to clipboard";
}

std::string SavedTextPageModel::copyToastSymbol(bool succeeded) {
    return succeeded ? "checkmark" : "exclamationmark.triangle.fill";
}

void SavedTextPageModel::requestDelete(const std::string& id) {
    const auto s = snippet(id);
    if (!s || !deps_.presentAlert) return;
    AlertDescriptor alert;
    alert.title = "Delete \"" + s->title + "\"?";
    alert.message = "This saved text will be permanently removed.";
    alert.primaryButton = "Delete";
    alert.secondaryButton = "Cancel";
    std::weak_ptr<int> alive = lifetime_;
    // The deletion stands even when the page was closed while the alert was up.
    alert.primaryAction = AlertAction::custom([this, alive, service = deps_.service, id] {
        service->deleteSnippet(id);
        if (alive.lock()) loadSnippets();
    });
    alert.isDestructive = true;
    deps_.presentAlert(std::move(alert));
}

}  // namespace vantrel::library
