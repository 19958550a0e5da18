#include "dictation/session/SafetyNet.h"

#include "ai/output/LLMOutputSanitizer.h"
#include "app/Logger.h"
#include "app/ProviderIds.h"
#include "dictation/QuestionForm.h"
#include "dictation/session/PolishRouter.h"
#include "dictation/session/SessionLog.h"
#include "polish/RuleBasedPolisher.h"
#include "text/Format.h"
#include "text/Unicode.h"
#include "text/Words.h"

#include <set>

namespace vantrel {

namespace {

std::set<std::string> wordSet(const std::string& text) {
    const auto words = text::whitespaceWords(text::lowercased(text));
    return {words.begin(), words.end()};
}

using session_log::warn;

}  // namespace

double SafetyNet::wordSetSimilarity(const std::string& a, const std::string& b) {
    const auto x = wordSet(a), y = wordSet(b);
    if (x.empty() || y.empty()) return 0;
    std::size_t shared = 0;
    for (const auto& w : x) shared += y.count(w);
    return static_cast<double>(shared) / static_cast<double>(x.size() + y.size() - shared);
}

SafetyNet::Checks SafetyNet::standardChecks() {
    return {
        // A fallback is a polish result like any other: it gets the same final clean-up (the
        // capital, the closing period) as the text it replaces did.
        [](const std::string& text, const IntelligenceContext& context) {
            return PolishRouter::finalCleanup(RuleBasedPolisher::shared().polish(text, context, true).text);
        },
        [](const std::string& text) { return LLMOutputSanitizer::isRefusal(text); },
        [](const std::string& output, const std::string& source) {
            return LLMOutputSanitizer::dropsImportantContent(output, source);
        },
        [](const std::string& output, const std::string& transcript) {
            return QuestionForm::restoreQuestionForm(output, transcript);
        },
    };
}

SafetyNet::Output SafetyNet::apply(const Input& in, const Checks& checks) {
    Output out{in.polishedText, in.providerId, in.forcePreviewReason};
    if (in.autoCorrectHesitations && out.text != in.transcript) {
        const double similarity = wordSetSimilarity(out.text, in.transcript);
        if (similarity > 0.85) {
            warn("AI output is " + text::fixed(similarity * 100, 0) +
                 "% similar to input — running RuleBasedPolisher for mechanical cleanup");
            out.text = checks.rulePolish(out.text, in.cleanupContext);
        }
    }
    if (checks.isRefusal(out.text)) {
        warn("Post-polish safety net: detected AI refusal in output, falling back to RuleBasedPolisher");
        out.text = checks.rulePolish(in.transcript, in.cleanupContext);
        out.providerId = kRuleBasedProviderId;
        if (!out.forcePreviewReason) out.forcePreviewReason = "ai_refusal_fallback";
    }
    if (checks.dropsImportantContent(out.text, in.transcript)) {
        warn("Post-polish safety net: polished output dropped important content, falling back to RuleBasedPolisher");
        out.text = checks.rulePolish(in.transcript, in.cleanupContext);
        out.providerId = kRuleBasedProviderId;
    }
    out.text = checks.restoreQuestionForm(out.text, in.transcript);
    return out;
}

}  // namespace vantrel
