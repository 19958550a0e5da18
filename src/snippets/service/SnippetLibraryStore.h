#pragma once

#include "snippets/RewriteMode.h"
#include "snippets/Snippet.h"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace vantrel {

class AppState;

// Where the two lists and the default library's versions are kept. Reads are snapshots that never
// change under their reader and may be taken on any thread; writes happen on the main loop only
// (the snippet service sees to that).
class SnippetLibraryStore {
public:
    virtual ~SnippetLibraryStore() = default;
    virtual std::shared_ptr<const std::vector<Snippet>> snippets() const = 0;
    virtual std::shared_ptr<const std::vector<RewriteMode>> rewriteModes() const = 0;
    virtual void setSnippets(std::vector<Snippet> snippets) = 0;
    virtual void setRewriteModes(std::vector<RewriteMode> modes) = 0;
    // Changes the list as stored when the change is made, so records someone else wrote since the
    // last read (an import, another process) are kept. `edit` answers whether it changed anything;
    // it may run more than once and must depend on nothing but the list it is given.
    using SnippetEdit = std::function<bool(std::vector<Snippet>&)>;
    using RewriteModeEdit = std::function<bool(std::vector<RewriteMode>&)>;
    virtual void editSnippets(const SnippetEdit& edit) {
        auto list = *snippets();
        if (edit(list)) setSnippets(std::move(list));
    }
    virtual void editRewriteModes(const RewriteModeEdit& edit) {
        auto list = *rewriteModes();
        if (edit(list)) setRewriteModes(std::move(list));
    }
    // A version never written reads 0.
    virtual int libraryVersion(std::string_view key) const = 0;
    virtual void setLibraryVersion(std::string_view key, int version) = 0;
};

// The lists of the application state's settings document (every write saves the document and
// posts "appSettingsChanged"), and the versions as integers in the user defaults.
class AppStateLibraryStore final : public SnippetLibraryStore {
public:
    explicit AppStateLibraryStore(AppState& state) : state_(state) {}
    std::shared_ptr<const std::vector<Snippet>> snippets() const override;
    std::shared_ptr<const std::vector<RewriteMode>> rewriteModes() const override;
    void setSnippets(std::vector<Snippet> snippets) override;
    void setRewriteModes(std::vector<RewriteMode> modes) override;
    void editSnippets(const SnippetEdit& edit) override;
    void editRewriteModes(const RewriteModeEdit& edit) override;
    int libraryVersion(std::string_view key) const override;
    void setLibraryVersion(std::string_view key, int version) override;

private:
    AppState& state_;
};

}  // namespace vantrel
