/*
 * Chooses who rewrites a transcript and falls back from one polisher to the next until there is
 * text to deliver. The cases that must not reach a model are settled first; then the requested
 * provider is tried, and a model's output counts only once the validator has accepted it. When no
 * model yields an accepted text, the rule-based polisher supplies it. The outcome names the
 * provider credited with the text and carries any reason to force a preview or to report a
 * fallback. Staleness is asked again before a second model is tried, because the dictation may
 * have ended during the first attempt.
 */
#include "dictation/session/PolishRouter.h"

#include "ai/output/LLMOutputSanitizer.h"
#include "app/Logger.h"
#include "app/ProviderIds.h"
#include "dictation/PolishPlan.h"
#include "polish/Capitalization.h"
#include "polish/MisspellingCorrections.h"
#include "polish/PolishUtilities.h"
#include "polish/RuleBasedPolisher.h"
#include "text/Whitespace.h"

namespace vantrel {

namespace {

using Category = Logger::Category;
using Type = Logger::Type;

}  // namespace

// Either model may be null and then counts as unavailable. The validator is called without a
// check, so it must be set.
PolishRouter::PolishRouter(std::shared_ptr<session::SystemModelPolisher> systemModel,
                           std::shared_ptr<session::LocalModelPolisher> localModel, const RuleBasedPolisher& rulePolisher,
                           Validator validator)
    : systemModel_(std::move(systemModel)),
      localModel_(std::move(localModel)),
      rulePolisher_(rulePolisher),
      validator_(std::move(validator)) {}

// The order matters: misspellings are corrected before the capital is set, so a replaced first
// word is capitalised too. Empty text returns at once, before the step that ends a text with a
// period.
std::string PolishRouter::finalCleanup(const std::string& text) {
    if (text.empty()) return text;
    std::string out = text::trimmed(text);
    out = correctCommonMisspellings(out);
    out = capitalizingFirstLetter(out);
    out = ensureTerminalPeriod(out);
    out = text::collapsedBlankRuns(std::move(out));
    return text::trimmed(out);
}

// Gives three answers: nothing for a rejected candidate, the candidate alone when it is clearly
// relevant, and the candidate with a reason when it only just passed. That reason ends up as the
// outcome's forcePreviewReason, so a borderline rewrite is still used but marked for preview. The
// candidate's text is passed on unchanged.
std::optional<PolishRouter::Candidate> PolishRouter::validatePolishCandidate(const std::string& candidate,
                                                                           const std::string& source,
                                                                           PostProcessProvider provider) {
    const auto result = LLMOutputSanitizer::semanticRelevance(candidate, source, LLMOutputSanitizer::RelevanceMode::polish);
    if (!result.isValid) {
        Logger::log("[WARNING] Rejecting " + std::string(rawValue(provider)) + " polish candidate: " +
                        result.reason.value_or("semantic_validation_failed"),
                    Category::llm, Type::Default);
        return std::nullopt;
    }
    std::optional<std::string> reason;
    if (result.isNearThreshold)
        reason = provider == PostProcessProvider::localModel ? "mlx_provider_semantic_near_threshold"
                                                            : "semantic_relevance_near_threshold";
    return Candidate{candidate, reason};
}

// With cleanUp false the polisher's text is returned without finalCleanup, as for a stale
// dictation. keptAsHeard is handed on from here; the outcomes polish() builds itself leave it out.
PolishOutcome PolishRouter::rulePolish(const std::string& text, const IntelligenceContext& context,
                                       bool cleanUp) const {
    auto polished = rulePolisher_.polish(text, context, true);
    return {cleanUp ? finalCleanup(polished.text) : std::move(polished.text), kRuleBasedProviderId, std::nullopt,
            std::nullopt, std::move(polished.keptAsHeard)};
}

// An absent model, an exception and a rejected output all come back as nullopt. A caller that must
// tell absence from failure has to ask isAvailable() itself, as polish() does.
std::optional<PolishRouter::Candidate> PolishRouter::polishWithSystemModel(const std::string& text,
                                                                         const IntelligenceContext& context) const {
    if (!systemModel_ || !systemModel_->isAvailable()) {
        Logger::log("[INFO] Apple Intelligence unavailable (this system has no on-device language model)",
                    Category::llm, Type::Info);
        return std::nullopt;
    }
    std::string output;
    try {
        output = systemModel_->polish(text, context);
    } catch (const std::exception& e) {
        Logger::log(std::string("[WARNING] Apple Intelligence polishing failed: ") + e.what(), Category::llm, Type::Default);
        return std::nullopt;
    }
    return validator_(output, text, PostProcessProvider::systemModel);
}

// unavailable means the model was not run; failed means that it was, but threw or gave a text the
// validator refused. polish() turns this difference into the fallback reason. Callers pass an
// empty out, which holds a value only when the result is candidate. stop goes to the model so that
// a long generation can ask whether to end early.
PolishRouter::LocalResult PolishRouter::polishWithLocalModel(const std::string& text, const IntelligenceContext& context,
                                                             std::optional<Candidate>& out,
                                                             const std::function<bool()>& stop) const {
    if (!localModel_) return LocalResult::unavailable;
    // Reads the state anew at each call, so the two log lines show it before and after the
    // warm-up.
    auto flags = [&] {
        return std::string("isModelLoaded=") + (localModel_->isLoaded() ? "true" : "false") +
               ", isModelAvailable=" + (localModel_->isAvailable() ? "true" : "false");
    };
    Logger::log("[INFO] Vantrel AI state: " + flags(), Category::llm, Type::Info);
    // A model that is available but not loaded is warmed up here, inside the polish, so this time
    // is part of what the dictation waits for. Whether it worked is judged by asking isLoaded()
    // again below.
    if (!localModel_->isLoaded() && localModel_->isAvailable()) {
        Logger::log("[WARNING] Vantrel AI model is downloaded but sleeping; completing warm-up before polish",
                    Category::llm, Type::Default);
        localModel_->warmUp();
        Logger::log("[INFO] Vantrel AI state after polish-time warm-up: " + flags(), Category::llm, Type::Info);
    }
    if (!localModel_->isLoaded() && !localModel_->isAvailable()) {
        Logger::log("[WARNING] Vantrel AI model is not downloaded; skipping cold download during dictation",
                    Category::llm, Type::Default);
        return LocalResult::unavailable;
    }
    if (!localModel_->isLoaded()) {
        Logger::log("[WARNING] Vantrel AI model is downloaded but still not loaded after warm-up", Category::llm,
                    Type::Default);
        return LocalResult::unavailable;
    }
    std::string output;
    try {
        output = localModel_->polishText(text, context, stop);
    } catch (const std::exception& e) {
        Logger::log(std::string("[ERROR] Vantrel AI polish failed: ") + e.what(), Category::llm, Type::Error);
        return LocalResult::failed;
    }
    out = validator_(output, text, PostProcessProvider::localModel);
    if (!out) {
        Logger::log("[WARNING] Vantrel AI polish output failed semantic validation; falling back", Category::llm,
                    Type::Default);
        return LocalResult::failed;
    }
    Logger::log("[INFO] Vantrel AI polish succeeded (forcePreviewReason: " + out->forcePreviewReason.value_or("none") + ")",
                Category::llm, Type::Info);
    return LocalResult::candidate;
}

// The checks run from the strongest rule to the weakest, and the first that applies returns.
// Post-processing switched off therefore wins over the level: with level full it still gives
// finalCleanup alone, without the rule-based polisher or a model.
PolishOutcome PolishRouter::polish(const PolishRequest& r) const {
    const AppSettings& s = r.settings;
    if (isProtected(r.fieldKind)) {
        // Nothing bound for a password or card field is rewritten, not even capitalised, whatever
        // the polish settings: the characters typed by voice are the characters pasted.
        Logger::log(r.fieldKind == FocusedFieldKind::secure      ? "[INFO] Skipping polishing for secure field"
                    : r.fieldKind == FocusedFieldKind::sensitive ? "[INFO] Skipping polishing for sensitive field"
                                                                 : "[INFO] Skipping polishing for unidentified field",
                    Category::fieldDetection, Type::Info);
        // kRuleBasedProviderId here means only that no model was used: the rule-based polisher has
        // not run either. White space around the text is still removed.
        return {text::trimmed(r.text), kRuleBasedProviderId, std::nullopt, std::nullopt};
    }
    if (!s.postProcessEnabled) return {finalCleanup(r.text), kRuleBasedProviderId, std::nullopt, std::nullopt};
    // This block only logs the tone override; it changes nothing in the request.
    if (s.smartContextEnabled && r.effectiveTone != s.refinementTone) {
        const std::string tones = "'" + std::string(rawValue(r.effectiveTone)) + "' tone";
        const std::string from = " (override from '" + std::string(rawValue(s.refinementTone)) + "')";
        Logger::log("[INFO] SmartContext: using " + tones + (r.appName ? " for " + *r.appName : std::string()) + from,
                    Category::general, Type::Info);
    }
    switch (s.polishLevel) {
        case PolishLevel::none:
            // Level none still corrects misspellings and sets the first capital and the final
            // period, through finalCleanup; it leaves out the rule-based polisher.
            return {finalCleanup(text::normalizedWhitespace(r.text)), kRuleBasedProviderId, std::nullopt, std::nullopt};
        case PolishLevel::minimal:
            return rulePolish(r.text, r.context);
        case PolishLevel::full:
            break;
    }
    // Reached only at level full. PolishBudget::shouldPolishWithoutTimeout relies on this branch:
    // it sets no time limit for such transcripts because no model runs for them.
    if (r.veryLowConfidence) {
        Logger::log("[INFO] Skipping AI polish due to very low transcript confidence — using RuleBasedPolisher",
                    Category::llm, Type::Info);
        return rulePolish(r.text, r.context);
    }
    // Read before the attempt so that a later fallback can tell a system model that failed from
    // one that was absent.
    const bool systemModelAvailable = systemModel_ && systemModel_->isAvailable();
    Logger::log("[INFO] Using post-processing provider: " + std::string(rawValue(r.provider)) + " with rewrite action: " +
                    r.context.polishRewriteActionId.value_or("<generic>"),
                Category::llm, Type::Info);
    // A stale dictation still gets an outcome, but no model is started for it. The rule-based
    // choice needs no such check, as it starts none.
    if (r.provider != PostProcessProvider::ruleBased && r.isStale()) {
        Logger::log("[INFO] Polish aborted: dictation session " + r.sessionId + " is stale", Category::llm, Type::Info);
        return rulePolish(r.text, r.context, false);
    }

    // Posts the fallback and returns the same reason, so that a single call can both report it and
    // fill the outcome's fallbackReason.
    auto post = [](AIProviderFallbackReason reason, std::string_view requested, std::string_view used) {
        postAIProviderFallback(reason, requested, used);
        return reason;
    };
    const auto& text = r.text;
    const auto& ctx = r.context;
    switch (r.provider) {
        case PostProcessProvider::ruleBased:
            return rulePolish(text, ctx);
        case PostProcessProvider::systemModel: {
            if (auto c = polishWithSystemModel(text, ctx))
                return {finalCleanup(c->text), kSystemModelProviderId, c->forcePreviewReason, std::nullopt};
            const auto r1 = systemModelAvailable ? AIProviderFallbackReason::systemModelFailed
                                           : AIProviderFallbackReason::systemModelUnavailable;
            std::optional<Candidate> local;
            // The conditions short-circuit: for a stale dictation or a disallowed local model
            // nothing is loaded or run, and local stays empty.
            if (!r.isStale() && localModelAllowed(s) &&
                polishWithLocalModel(text, ctx, local, r.isStale) == LocalResult::candidate) {
                Logger::log("[INFO] Apple Intelligence unavailable/failed; used Vantrel AI fallback", Category::llm,
                            Type::Info);
                return {finalCleanup(local->text), kLocalModelProviderId, local->forcePreviewReason,
                        post(r1, kSystemModelProviderId, kLocalModelProviderId)};
            }
            Logger::log("[WARNING] No AI provider available; using built-in safety fallback", Category::llm,
                        Type::Default);
            const auto reason = post(r1, kSystemModelProviderId, kRuleBasedProviderId);
            auto out = rulePolish(text, ctx);
            out.fallbackReason = reason;
            // A preview is forced only when the system model was there and gave no usable text.
            // Where it is absent, the rule-based text is delivered without that reason.
            if (systemModelAvailable) out.forcePreviewReason = "apple_intelligence_fallback";
            return out;
        }
        // This choice goes straight to the local model and then to the rules. Unlike the two model
        // cases around it, it posts no fallback and leaves fallbackReason empty.
        case PostProcessProvider::localLLM: {
            std::optional<Candidate> local;
            if (localModelAllowed(s) && polishWithLocalModel(text, ctx, local, r.isStale) == LocalResult::candidate) {
                Logger::log("[INFO] Local LLM unavailable; used Vantrel AI fallback", Category::llm, Type::Info);
                return {finalCleanup(local->text), kLocalModelProviderId, local->forcePreviewReason, std::nullopt};
            }
            Logger::log("[INFO] Local LLM unavailable; using built-in safety fallback", Category::llm, Type::Info);
            return rulePolish(text, ctx);
        }
        case PostProcessProvider::localModel: {
            std::optional<Candidate> local;
            // A local model the settings do not allow is treated like one that is absent, so the
            // reason below becomes vantrelAIUnavailable, not vantrelAIFailed.
            const auto result =
                localModelAllowed(s) ? polishWithLocalModel(text, ctx, local, r.isStale) : LocalResult::unavailable;
            if (result == LocalResult::candidate)
                return {finalCleanup(local->text), kLocalModelProviderId, local->forcePreviewReason, std::nullopt};
            const auto r2 = result == LocalResult::unavailable ? AIProviderFallbackReason::vantrelAIUnavailable
                                                               : AIProviderFallbackReason::vantrelAIFailed;
            // The system model's polish takes no stop callback, so once started it cannot be
            // called off from here; a dictation that went stale during the local attempt skips it
            // and ends with the rule-based text.
            if (!r.isStale()) {
                if (auto c = polishWithSystemModel(text, ctx)) {
                    Logger::log("[INFO] Vantrel AI unavailable/failed; used Apple Intelligence fallback", Category::llm,
                                Type::Info);
                    return {finalCleanup(c->text), kSystemModelProviderId, c->forcePreviewReason,
                            post(r2, kLocalModelProviderId, kSystemModelProviderId)};
                }
            }
            Logger::log("[WARNING] Vantrel AI polish failed and Apple Intelligence was unavailable; using built-in safety fallback",
                        Category::llm, Type::Default);
            const auto reason = post(r2, kLocalModelProviderId, kRuleBasedProviderId);
            auto out = rulePolish(text, ctx);
            out.fallbackReason = reason;
            return out;
        }
    }
    // Every case above returns, so this is reached only by a provider value outside them, which
    // then gets the rule-based text.
    return rulePolish(text, ctx);
}

}  // namespace vantrel
