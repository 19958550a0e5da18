#pragma once

#include "platform/Clock.h"
#include "snippets/RewriteMode.h"
#include "snippets/Snippet.h"
#include "snippets/service/SnippetLibraryStore.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The one place that decides when a spoken phrase fires a saved text or a rewrite mode, and the one
// place through which both lists change. It keeps no copy of them: every operation reads the
// store afresh, and every change is one edit of the list as stored when it is written.
//
// Threads: matching reads a snapshot and may run on any thread. Changes are serialised on the main
// loop: called there they run at once; called elsewhere they are carried over and run in order,
// so no read-change-write ever overlaps another.
class SnippetService {
public:
    struct Dependencies {
        std::shared_ptr<SnippetLibraryStore> store;
        // The application in front now, or none; asked only for a transcript that is not blank.
        std::function<std::optional<std::string>()> frontmostAppBundleID;
        std::function<std::string()> makeId;  // none: a fresh upper-case UUID string
    };

    // The process's service: the one the composition root installed, or (tools and tests) one over
    // AppState::shared() and the smart context's frontmost application, made on first use. Every
    // call installs the default library if this service has not yet.
    static SnippetService& shared();
    static void installShared(std::shared_ptr<SnippetService> service);

    explicit SnippetService(Dependencies dependencies);

    // The saved text the transcript fires in the frontmost application / in `bundleID`.
    std::optional<Snippet> matchSnippet(std::string_view transcript) const;
    std::optional<Snippet> matchSnippet(std::string_view transcript, const std::string& bundleID) const;
    std::optional<RewriteMode> matchRewriteMode(std::string_view transcript) const;

    // Saved texts. Adding or updating an enabled saved text first switches off the first other
    // enabled one with the same cue; a disabled one switches off nothing. An update of an id no
    // longer stored changes nothing at all. One beyond SettingsLimits (too large, or one too many)
    // is refused with a warning, as a load would leave it out.
    void addSnippet(Snippet snippet);
    void updateSnippet(Snippet snippet);
    void toggleSnippet(const std::string& id);
    void deleteSnippet(const std::string& id);
    // Stamps the stored saved text's last use; its other fields stay as they are now, so an edit
    // made since the cue was matched is not undone.
    void markSnippetUsed(const std::string& id, platform::WallTime when);

    // Rewrite modes. Adding or updating an enabled mode first switches off every other enabled mode
    // with the same cue; a disabled one switches off nothing. Limits as for saved texts.
    void addRewriteMode(RewriteMode mode);
    void updateRewriteMode(RewriteMode mode);
    void toggleRewriteMode(const std::string& id);
    void deleteRewriteMode(const std::string& id);
    void resolveRewriteModeCueConflicts(const RewriteMode& mode);

    // The versioned default installs. installDefaultLibrary runs both, saved texts first, once per
    // service; the two on their own run every time they are called.
    void installDefaultLibrary();
    void installDefaultSnippets();
    void installDefaultRewriteModes();
    static const std::vector<RewriteMode>& rewriteModeTemplates();

private:
    void onMain(std::function<void()> work);
    std::optional<Snippet> match(std::string_view transcript, const std::optional<std::string>* bundleID) const;
    void toggleSnippetNow(const std::string& id);

    Dependencies deps_;
    std::once_flag installed_;
    // Work carried over to the main loop checks this first, so it never reaches a destroyed service.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace vantrel
