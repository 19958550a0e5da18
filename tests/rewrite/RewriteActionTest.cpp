#include "rewrite/actions/RewriteAction.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace vantrel;

namespace {
const std::vector<std::string> kCanonicalIds = {"fix_writing",    "make_shorter",  "make_longer",
                                                "sound_professional", "sound_friendly", "sound_confident",
                                                "bullet_points",  "key_takeaways", "keep_original"};
}

TEST(RewriteAction, NineActionsInDisplayOrderWithIdsAndNames) {
    const auto all = allRewriteActions();
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(all.front(), RewriteAction::fixWriting);
    EXPECT_EQ(all.back(), RewriteAction::keepOriginal);
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(rawValue(all[i]), kCanonicalIds[i]);
        EXPECT_EQ(rewriteActionFromRawValue(kCanonicalIds[i]), all[i]);
    }
    EXPECT_EQ(displayName(RewriteAction::makeShorter), "Make It Shorter");
    EXPECT_EQ(displayName(RewriteAction::keyTakeaways), "Key Takeaways");
}

TEST(RewriteAction, RawValueConstructionIsExact) {
    for (const char* notAnId : {"Proofread", "Fix Writing", " fix_writing", "FIX_WRITING", ""})
        EXPECT_FALSE(rewriteActionFromRawValue(notAnId)) << notAnId;
}

TEST(RewriteAction, EveryAliasNormalisesToItsCanonicalId) {
    std::set<std::string_view> keys;
    for (const auto& alias : kLegacyRewriteActionAliases) {
        keys.insert(alias.key);
        EXPECT_EQ(normalizeRewriteActionId(std::string(alias.key)), std::string(alias.canonicalId)) << alias.key;
        EXPECT_TRUE(rewriteActionFromRawValue(alias.canonicalId)) << alias.canonicalId;
    }
    EXPECT_EQ(keys.size(), 43u) << "alias keys must be distinct";
    EXPECT_FALSE(keys.count("fix_writing"));
    for (const auto& id : kCanonicalIds) EXPECT_EQ(normalizeRewriteActionId(id), id);
}

TEST(RewriteAction, NormaliserNeitherTrimsNorFoldsCase) {
    EXPECT_EQ(normalizeRewriteActionId(std::string("Proofread")), "fix_writing");
    EXPECT_EQ(normalizeRewriteActionId(std::string("Summary")), "key_takeaways");
    for (const char* unknown : {"proofread", " fix_writing", "fix writing", "FIX_WRITING", "", "Notes"})
        EXPECT_EQ(normalizeRewriteActionId(std::string(unknown)), std::nullopt) << unknown;
    EXPECT_EQ(normalizeRewriteActionId(std::nullopt), std::nullopt);
}

TEST(RewriteAction, ListNormalisationKeepsFirstOccurrenceOfEachCanonicalId) {
    struct Case {
        std::vector<std::string> in;
        std::vector<std::string> out;
    };
    const Case cases[] = {
        {{}, {}},
        {{"Slack Reply", "sound_friendly", "Friendly"}, {"sound_friendly"}},
        {{"keep_verbatim", "fix_writing", "Keep Original"}, {"keep_original", "fix_writing"}},
        {{"Concise", "make_shorter", "Notes", "List"}, {"make_shorter", "bullet_points"}},
        {{"Tighten", "make_shorter", "nonsense"}, {"make_shorter"}},
    };
    for (const auto& c : cases) EXPECT_EQ(normalizeRewriteActionIds(c.in), c.out);
}

TEST(RewriteAction, HashesLikeItsIdString) {
    for (auto action : allRewriteActions())
        EXPECT_EQ(std::hash<RewriteAction>{}(action), std::hash<std::string_view>{}(rawValue(action)));
}
