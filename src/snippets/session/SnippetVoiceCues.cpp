#include "snippets/session/SnippetVoiceCues.h"

#include "dictation/SmartContextService.h"
#include "platform/Platform.h"
#include "snippets/service/SnippetService.h"

namespace vantrel {

SnippetVoiceCues::SnippetVoiceCues(std::shared_ptr<SnippetService> service,
                                   std::function<std::string(const std::string&)> resolve)
    : service_(std::move(service)), resolve_(std::move(resolve)) {
    if (!resolve_) resolve_ = [](const std::string& content) { return resolveSnippetPlaceholders(content); };
}

std::optional<session::SnippetMatch> SnippetVoiceCues::matchSnippet(const std::string& text) {
    auto snippet = service_->matchSnippet(text);
    if (!snippet) return std::nullopt;
    return session::SnippetMatch{snippet->id, snippet->title, snippet->cue, snippet->content,
                                 [resolve = resolve_, content = snippet->content] { return resolve(content); }};
}

std::optional<session::RewriteModeMatch> SnippetVoiceCues::matchRewriteMode(const std::string& text) {
    auto mode = service_->matchRewriteMode(text);
    if (!mode) return std::nullopt;
    return session::RewriteModeMatch{mode->name, mode->prompt};
}

void SnippetVoiceCues::snippetUsed(const session::SnippetMatch& snippet) {
    service_->markSnippetUsed(snippet.id, platform::Platform::clock().wallNow());
}

std::shared_ptr<session::VoiceCues> installSnippetVoiceCues(AppState& state) {
    SnippetService::Dependencies deps;
    deps.store = std::make_shared<AppStateLibraryStore>(state);
    deps.frontmostAppBundleID = [] { return SmartContextService::shared()->frontmostAppBundleID(); };
    auto service = std::make_shared<SnippetService>(std::move(deps));
    SnippetService::installShared(service);
    service->installDefaultLibrary();
    return std::make_shared<SnippetVoiceCues>(std::move(service));
}

}  // namespace vantrel
