#pragma once

#include "app/AppSettings.h"
#include "dictation/AIProviderFallbackReason.h"
#include "dictation/FocusedFieldKind.h"
#include "dictation/PostProcessProvider.h"
#include "dictation/session/SessionPorts.h"
#include "polish/IntelligenceContext.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vantrel {

class RuleBasedPolisher;

// What one polish of a dictation works from; copied onto the worker that runs it.
struct PolishRequest {
    std::string text;
    bool veryLowConfidence = false;
    AppSettings settings;
    IntelligenceContext context;
    PostProcessProvider provider = PostProcessProvider::systemModel;
    FocusedFieldKind fieldKind = FocusedFieldKind::other;
    RefinementTone effectiveTone = RefinementTone::professional;
    std::optional<std::string> appName;
    std::string sessionId;  // for the log line of an abandoned polish
    // True once the session was superseded or cancelled: AI polishing is abandoned.
    std::function<bool()> isStale = [] { return false; };
};

struct PolishOutcome {
    std::string text;
    std::string providerId;  // "apple_intelligence", "mlx_tamrin" or "rule_based"
    std::optional<std::string> forcePreviewReason;
    std::optional<AIProviderFallbackReason> fallbackReason;  // the notice posted, if any
    // Why the rule-based polish kept the transcript as heard, when it did.
    std::optional<std::string> keptAsHeard = std::nullopt;
    friend bool operator==(const PolishOutcome&, const PolishOutcome&) = default;
};

// Decides how a transcript is polished: not at all, a light clean-up, the rule-based polisher, or
// an AI provider with its fixed chain of fallbacks ending in the rule-based polisher. Never fails.
// Runs on a worker thread; the AI calls block.
class PolishRouter {
public:
    struct Candidate {
        std::string text;
        std::optional<std::string> forcePreviewReason;
    };
    // Accepts or rejects a model's output against its source.
    using Validator = std::function<std::optional<Candidate>(const std::string& candidate, const std::string& source,
                                                             PostProcessProvider provider)>;

    PolishRouter(std::shared_ptr<session::SystemModelPolisher> systemModel,
                 std::shared_ptr<session::LocalModelPolisher> localModel, const RuleBasedPolisher& rulePolisher,
                 Validator validator = &validatePolishCandidate);

    PolishOutcome polish(const PolishRequest& request) const;

    // Trimmed, common misspellings corrected, first letter capitalised, a terminal period, double
    // blanks collapsed, trimmed again. An empty text stays empty.
    static std::string finalCleanup(const std::string& text);
    static std::optional<Candidate> validatePolishCandidate(const std::string& candidate, const std::string& source,
                                                            PostProcessProvider provider);

private:
    enum class LocalResult { candidate, unavailable, failed };
    std::optional<Candidate> polishWithSystemModel(const std::string& text, const IntelligenceContext& context) const;
    LocalResult polishWithLocalModel(const std::string& text, const IntelligenceContext& context,
                                     std::optional<Candidate>& out, const std::function<bool()>& stop) const;
    // The rule-based polisher's text, with the final clean-up unless `cleanUp` is false.
    PolishOutcome rulePolish(const std::string& text, const IntelligenceContext& context, bool cleanUp = true) const;

    std::shared_ptr<session::SystemModelPolisher> systemModel_;
    std::shared_ptr<session::LocalModelPolisher> localModel_;
    const RuleBasedPolisher& rulePolisher_;
    Validator validator_;
};

}  // namespace vantrel
