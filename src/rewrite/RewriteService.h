#pragma once

#include "app/AppSettings.h"
#include "dictation/session/SessionPorts.h"
#include "platform/DispatchQueue.h"
#include "rewrite/RewriteModels.h"
#include "rewrite/RewriteRequests.h"
#include "rewrite/RuleBasedRewrite.h"
#include "rewrite/actions/RewriteAction.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vantrel {

enum class RewriteProvider { systemModel, localModel, none };

// Turns a text and a rewrite action (or a rewrite mode's prompt) into a rewritten text, or into
// nothing when no usable rewrite came out: the preferred model first, then the other, and for an
// action finally the rule-based rewrite; every result is cleaned, validated and dropped when it
// changes nothing but case or final punctuation. Under Safe Mode the local model is never used.
//
// It is also the one owner of the last polished text (the last dictation or successful rewrite),
// which the dictation session reaches through the RewriteMemory port it implements.
//
// The blocking operations run on the calling thread (a worker); the asynchronous ones run on the
// service's own queue and complete on the main queue.
class RewriteService final : public session::RewriteMemory, public std::enable_shared_from_this<RewriteService> {
public:
    using Completion = std::function<void(std::optional<std::string>)>;

    struct Dependencies {
        std::shared_ptr<SystemRewriteModel> systemModel;  // null: unavailable
        std::shared_ptr<LocalRewriteModel> localModel;    // null: unavailable
        RewritePolisher polish;                           // null: the process's rule-based polisher
        std::function<AppSettings()> settings;            // read at each use
        platform::DispatchQueueRef queue;                 // null: a new "com.vantrel.rewrite" queue
        // Where the last polished text lives when another service already owns it (the
        // dictation session's memory); null: this service keeps it.
        std::shared_ptr<session::RewriteMemory> lastTextStore;
    };

    static std::shared_ptr<RewriteService> make(Dependencies dependencies);

    std::optional<std::string> rewrite(const std::string& text, RewriteAction action, bool updateLastPolished);
    std::optional<std::string> rewriteWithCustomPrompt(const std::string& text, const std::string& prompt,
                                                       bool updateLastPolished);
    void rewriteAsync(const std::string& text, RewriteAction action, bool updateLastPolished, Completion done);
    void rewriteWithCustomPromptAsync(const std::string& text, const std::string& prompt, bool updateLastPolished,
                                      Completion done);

    int maxRewriteInputLength();
    RewriteProvider preferredRewriteProvider();
    bool isRewriteAIAvailable();
    AppSettings currentSettings() const { return deps_.settings ? deps_.settings() : AppSettings{}; }

    // session::RewriteMemory
    std::string lastPolishedText() const override;
    void setLastPolishedText(const std::string& text) override;
    void rewrite(const std::string& text, const std::string& actionId, Completion done) override;
    void rewriteWithCustomPrompt(const std::string& text, const std::string& prompt, Completion done) override;
    bool canRewriteWithPrompts() override { return isRewriteAIAvailable(); }

private:
    explicit RewriteService(Dependencies dependencies);
    bool systemAvailable();
    // Whether the local model is usable now: off under Safe Mode whatever is on disk.
    bool localUsable();
    bool localAllowed() const;
    IntelligenceContext fallbackContext() const;
    std::optional<std::string> finalize(const std::string& output, const std::string& input, bool custom);
    std::optional<std::string> complete(std::optional<std::string> head, const CappedRewriteInput& capped,
                                        bool updateLastPolished, const std::string& doneLine);

    Dependencies deps_;
    mutable std::mutex lastPolishedMutex_;
    std::string lastPolishedText_;
};

}  // namespace vantrel
