/*
 * Checks the last look at a polished text before it is used: whether to keep it, clean it up
 * mechanically, or throw it away and polish the transcript by rules. Most decisions are tested
 * with scripted checks, so refusals and dropped content are switched on by flags and the rule
 * polisher leaves a visible tag. The last tests use the standard checks to show that the real
 * rules fit the same path. A replaced text also changes the provider id, while a cleaned-up one
 * keeps the model's.
 */
#include "dictation/session/SafetyNet.h"
#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

// Scripted checks: the rule polisher tags its input so a test sees which text it polished.
struct Checks {
    // The lambdas below capture this object, so it has to outlive the checks it makes. The flags
    // are read when a check runs, not when it is made.
    int rulePolishes = 0;
    bool refusal = false;
    bool drops = false;
    SafetyNet::Checks make() {
        return {[this](const std::string& t, const IntelligenceContext&) {
                    ++rulePolishes;
                    return "rules(" + t + ")";
                },
                [this](const std::string&) { return refusal; }, [this](const std::string&, const std::string&) { return drops; },
                [](const std::string& out, const std::string&) { return out; }};
    }
};

// The near-copy differs from the transcript only in its first capital. Its word set is the same,
// so it gets the clean-up, while the identical text is left alone even with hesitation clean-up
// on. The tag shows which text was polished: the model's for a near-copy, the transcript for a
// refusal or dropped content.
TEST(SafetyNetTest, Table) {
    platform::memory::MemoryPlatform platform;
    const std::string transcript = "we should meet on monday at the office";
    struct Case {
        const char* name;
        std::string polished;
        bool hesitations;
        bool refusal;
        bool drops;
        std::string text;
        std::string provider;
    };
    const Case cases[] = {
        {"identical text: no clean-up", transcript, true, false, false, transcript, "mlx_tamrin"},
        {"near-copy: mechanical clean-up of the AI text", "We should meet on monday at the office", true, false, false,
         "rules(We should meet on monday at the office)", "mlx_tamrin"},
        {"near-copy with hesitation clean-up off", "We should meet on monday at the office", false, false, false,
         "We should meet on monday at the office", "mlx_tamrin"},
        {"rewritten text passes", "Let's meet Monday.", true, false, false, "Let's meet Monday.", "mlx_tamrin"},
        {"refusal: rule-based polish of the transcript", "I'm sorry, I can't help with that.", true, true, false,
         "rules(" + transcript + ")", "rule_based"},
        {"dropped content: rule-based polish of the transcript", "Meet.", true, false, true, "rules(" + transcript + ")",
         "rule_based"},
    };
    for (const auto& c : cases) {
        Checks checks;
        checks.refusal = c.refusal;
        checks.drops = c.drops;
        SafetyNet::Input in{c.polished, "mlx_tamrin", std::nullopt, transcript, c.hesitations, {}};
        const auto out = SafetyNet::apply(in, checks.make());
        EXPECT_EQ(out.text, c.text) << c.name;
        EXPECT_EQ(out.providerId, c.provider) << c.name;
    }
}

TEST(SafetyNetTest, RefusalSetsAReasonOnlyWhenNoneWasSet) {
    platform::memory::MemoryPlatform platform;
    Checks checks;
    checks.refusal = true;
    SafetyNet::Input in{"I cannot do that.", "apple_intelligence", std::nullopt, "send the file", true, {}};
    EXPECT_EQ(SafetyNet::apply(in, checks.make()).forcePreviewReason, "ai_refusal_fallback");
    // A reason set earlier in the pipeline wins. The text is still replaced as before; the refusal
    // just does not overwrite why the preview was asked for.
    in.forcePreviewReason = "semantic_relevance_near_threshold";
    EXPECT_EQ(SafetyNet::apply(in, checks.make()).forcePreviewReason, "semantic_relevance_near_threshold");
}

// The measure is shared words over all distinct words: "a b c" and "a b d" share 2 of 4, which
// gives 0.5. Case is ignored, and an empty side gives 0 instead of a division by zero.
TEST(SafetyNetTest, SimilarityBoundaries) {
    EXPECT_DOUBLE_EQ(SafetyNet::wordSetSimilarity("", "a"), 0.0);
    EXPECT_DOUBLE_EQ(SafetyNet::wordSetSimilarity("A b", "a B"), 1.0);
    EXPECT_DOUBLE_EQ(SafetyNet::wordSetSimilarity("a b c", "a b d"), 0.5);
    // Letters outside ASCII change case and Unicode spaces separate words, as everywhere else.
    EXPECT_DOUBLE_EQ(SafetyNet::wordSetSimilarity("Émile\u00A0ok", "émile ok"), 1.0);
}

TEST(SafetyNetTest, StandardChecksCatchARealRefusal) {
    platform::memory::MemoryPlatform platform;
    SafetyNet::Input in{"I'm sorry, but I can't help with that request.", "apple_intelligence", std::nullopt,
                        "remind me to call the bank tomorrow", true, {}};
    // The real refusal check has to recognise the wording by itself here, with no flag to help it.
    // The result must come from the transcript, so none of the apology may remain.
    const auto out = SafetyNet::apply(in, SafetyNet::standardChecks());
    EXPECT_EQ(out.providerId, "rule_based");
    // The fallback is finished like any polish result: capital and closing period.
    EXPECT_EQ(out.text, "Remind me to call the bank tomorrow.");
}

// The mechanical clean-up of a model's near-copy of a long dictation splits its run where the model
// put a comma: one full stop, never ",. And".
TEST(SafetyNetTest, TheCleanUpOfALongNearCopySplitsItWithOneMark) {
    platform::memory::MemoryPlatform platform;
    const std::string transcript =
        "we went to the store early in the morning and we bought some milk for the kids at the shop near the old station";
    // Only the comma after "morning" differs from the transcript, so this counts as a near-copy
    // and takes the clean-up path, which is why the provider stays the model's.
    const std::string nearCopy =
        "we went to the store early in the morning, and we bought some milk for the kids at the shop near the old station";
    SafetyNet::Input in{nearCopy, "mlx_tamrin", std::nullopt, transcript, true, {}};
    const auto out = SafetyNet::apply(in, SafetyNet::standardChecks());
    EXPECT_EQ(out.text,
              "We went to the store early in the morning. And we bought some milk for the kids at the shop near the "
              "old station.");
    EXPECT_EQ(out.providerId, "mlx_tamrin");
}

}  // namespace
}  // namespace vantrel
