#include "app/AppState.h"
#include "platform/Platform.h"
#include "snippets/service/SnippetLibraryStore.h"

#include <cmath>
#include <limits>

namespace vantrel {

std::shared_ptr<const std::vector<Snippet>> AppStateLibraryStore::snippets() const {
    auto settings = state_.settingsSnapshot();
    // Shares the snapshot instead of copying a possibly long list on every spoken cue.
    return {settings, &settings->snippets};
}

std::shared_ptr<const std::vector<RewriteMode>> AppStateLibraryStore::rewriteModes() const {
    auto settings = state_.settingsSnapshot();
    return {settings, &settings->rewriteModes};
}

void AppStateLibraryStore::setSnippets(std::vector<Snippet> snippets) {
    state_.updateSetting(&AppSettings::snippets, std::move(snippets));
}

void AppStateLibraryStore::setRewriteModes(std::vector<RewriteMode> modes) {
    state_.updateSetting(&AppSettings::rewriteModes, std::move(modes));
}

namespace {

// The edit is tried on the newest stored list first: one that changes nothing writes nothing (and
// announces nothing); one that does is applied again inside the settings writer, under the file's
// lock, to the document as stored then.
template <typename T>
void editStored(AppState& state, std::vector<T> AppSettings::*field, const std::function<bool(std::vector<T>&)>& edit) {
    state.reloadStoredSettingsIfChanged();
    auto trial = (*state.settingsSnapshot()).*field;
    if (!edit(trial)) return;
    state.updateSettings([field, edit](AppSettings& s) { edit(s.*field); });
}

}  // namespace

void AppStateLibraryStore::editSnippets(const SnippetEdit& edit) { editStored(state_, &AppSettings::snippets, edit); }

void AppStateLibraryStore::editRewriteModes(const RewriteModeEdit& edit) {
    editStored(state_, &AppSettings::rewriteModes, edit);
}

int AppStateLibraryStore::libraryVersion(std::string_view key) const {
    const auto value = platform::Platform::defaults().numberForKey(std::string(key));
    if (!value || !std::isfinite(*value)) return 0;
    if (*value >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (*value <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(*value);
}

void AppStateLibraryStore::setLibraryVersion(std::string_view key, int version) {
    platform::Platform::defaults().setInteger(std::string(key), version);
}

}  // namespace vantrel
