#include "polish/RuleBasedPolisher.h"

#include "platform/memory/MemoryPlatform.h"
#include "text/Unicode.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vantrel;

namespace {

// An ordinary dictated sentence and what its polish must keep: the words that carry its meaning
// (compared ignoring case) and the pieces a meaning-changing rule would leave in it. Exact output
// is not the point here; the per-stage tables pin that down.
struct Meaning {
    const char* transcript;
    std::vector<const char*> keeps;
    std::vector<const char*> never;
    JargonHandling jargon = JargonHandling::preserve;
};

void PrintTo(const Meaning& m, std::ostream* os) {
    *os << '"' << m.transcript << '"';
}

std::string lower(const std::string& s) {
    return text::toUtf8(text::lowercased(text::fromUtf8(s)));
}

class MeaningPreservation : public ::testing::TestWithParam<Meaning> {
protected:
    platform::memory::MemoryPlatform platform;
};

TEST_P(MeaningPreservation, PolishNeverChangesWhatWasMeant) {
    IntelligenceContext context;
    context.jargonHandling = GetParam().jargon;
    const PolishResult result = RuleBasedPolisher().polish(GetParam().transcript, context);
    const std::string out = lower(result.text);
    for (const char* word : GetParam().keeps) EXPECT_NE(out.find(lower(word)), std::string::npos) << word << " in: " << result.text;
    for (const char* piece : GetParam().never) EXPECT_EQ(result.text.find(piece), std::string::npos) << piece << " in: " << result.text;
    EXPECT_GT(result.confidence, 0.0) << result.text;
}

INSTANTIATE_TEST_SUITE_P(Sentences, MeaningPreservation, ::testing::Values(
    Meaning{"upload it to https://example.com/upload period then call me",
            {"https://example.com/upload", "call me"}, {"period"}},
    Meaning{"send the file to https://example.com/files comma and then call me", {"https://example.com/files"}, {"comma"}},
    Meaning{"we need to re-read the contract", {"re-read"}, {}},
    Meaning{"my co-counsel will join the one-on-one", {"co-counsel", "one-on-one"}, {}},
    Meaning{"It was, actually, fine.", {"was", "fine"}, {"It fine"}},
    Meaning{"we took twelve fifteen minute breaks", {"15 minute"}, {"1215"}},
    Meaning{"give me eleven twenty dollar bills", {"$20 bills"}, {"1120"}},
    Meaning{"the score was fifteen thirty", {"15", "30"}, {"1530"}},
    Meaning{"please stuff the envelopes", {"stuff the envelopes"}, {"items"}},
    Meaning{"I really want to go", {"really want"}, {"particularly"}},
    Meaning{"He just left", {"just left"}, {}},
    Meaning{"The car was made by hand", {"car was made by hand"}, {"Hand made"}},
    Meaning{"The parcel was sent by car", {"sent by car"}, {"Car sent"}},
    Meaning{"I want to compliment the chef", {"compliment"}, {"complement"}},
    Meaning{"the wine is in the vat", {"vat"}, {"what"}},
    Meaning{"put it in the vise", {"vise"}, {"wise"}},
    Meaning{"there working on it now", {"there working"}, {"they're"}},
    Meaning{"Meet me at Starbucks near the Hilton tonight", {"at Starbucks near the Hilton"}, {"at.", "the."}},
    Meaning{"Do it now", {"do it now"}, {"?"}},
    Meaning{"Have it ready by Monday", {"ready by Monday"}, {"?"}},
    Meaning{"What kind of car do you drive", {"what kind of car do you drive?"}, {}},
    Meaning{"Where you going", {"where you going?"}, {}},
    Meaning{"it's um their going to be late and i dont think it isn't ready", {"don't think"}, {"um", "dont"}},
    Meaning{"The runway at the airport is closed", {"runway"}, {"time remaining"}, JargonHandling::simplify},
    Meaning{"The ecosystem of the forest", {"ecosystem"}, {"platform"}, JargonHandling::simplify},
    Meaning{"meet me at quarter to \u0663 please", {"\u0663"}, {}}));

TEST(MeaningPreservationScale, TooManyProtectedSpansComeBackUnchangedWithAWarning) {
    platform::memory::MemoryPlatform platform;
    std::string text;
    for (int i = 0; i < 10050; ++i) text += "um \"q" + std::to_string(i) + "\" ";
    const PolishResult result = RuleBasedPolisher().polish(text, IntelligenceContext{});
    EXPECT_EQ(result.text, text);
    EXPECT_DOUBLE_EQ(result.confidence, 0.0);
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_NE(result.warnings[0].find("Too many protected spans"), std::string::npos);
}

}  // namespace
