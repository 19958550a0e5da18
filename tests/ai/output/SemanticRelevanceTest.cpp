#include "ai/output/LLMOutputSanitizer.h"

#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

using namespace vantrel;
namespace S = vantrel::LLMOutputSanitizer;

namespace {

// Six-letter nonsense words: important, not stop words, no plural ending to strip.
std::string words(const std::vector<std::string>& list) {
    std::string out;
    for (const auto& w : list) out += (out.empty() ? "" : " ") + w;
    return out;
}

std::vector<std::string> named(const char* prefix, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(std::string(prefix) + static_cast<char>('a' + i) + "zz");
    return out;
}

// A source with u important words and an output keeping t of them and adding f new ones.
std::pair<std::string, std::string> overlap(int u, int t, int f) {
    const auto src = named("src", u);
    std::vector<std::string> out(src.begin(), src.begin() + t);
    for (const auto& w : named("new", f)) out.push_back(w);
    out.push_back("the");  // never an important word; keeps the output from being empty
    return {words(out), words(src)};
}

}  // namespace

TEST(SemanticRelevance, EarlyOutcomes) {
    const auto empty = S::semanticRelevance("   ", "source text", S::RelevanceMode::polish);
    EXPECT_EQ(empty, (SemanticRelevanceResult{false, "empty_output", 0.0, 0, false}));
    EXPECT_EQ(S::semanticRelevance("Output: Meet me at noon.", "Meet me at noon", S::RelevanceMode::polish).reason,
              "prompt_or_example_leakage");
    EXPECT_EQ(S::semanticRelevance("Meet at noon", "Meet at 12 noon", S::RelevanceMode::polish).reason,
              "protected_terms_dropped");
    EXPECT_EQ(S::semanticRelevance("anything", "", S::RelevanceMode::polish),
              (SemanticRelevanceResult{true, std::nullopt, 1.0, 0, false}));
}

TEST(SemanticRelevance, PolishThresholds) {
    struct Row {
        int u, t, f;
        std::optional<std::string> reason;
        bool near;
    };
    const Row rows[] = {
        {6, 4, 0, std::nullopt, false},
        {6, 3, 0, "low_content_overlap", false},
        {8, 4, 0, "low_content_overlap", false},
        {10, 6, 4, std::nullopt, true},
        {10, 6, 5, "unrelated_content_introduced", false},
        {7, 5, 4, "unrelated_content_introduced", false},
        {7, 5, 3, std::nullopt, false},
        {4, 1, 0, std::nullopt, true},
        {2, 1, 0, std::nullopt, false},
        {4, 0, 0, "no_short_input_content_retained", false},
    };
    for (const auto& row : rows) {
        const auto [output, source] = overlap(row.u, row.t, row.f);
        const auto r = S::semanticRelevance(output, source, S::RelevanceMode::polish);
        EXPECT_EQ(r.reason, row.reason) << row.u << "/" << row.t << "/" << row.f;
        EXPECT_EQ(r.isValid, !row.reason.has_value());
        EXPECT_EQ(r.isNearThreshold, row.near) << row.u << "/" << row.t << "/" << row.f;
        EXPECT_DOUBLE_EQ(r.retainedImportantRatio, static_cast<double>(row.t) / row.u);
        EXPECT_EQ(r.introducedImportantCount, row.f);
    }
}

TEST(SemanticRelevance, RewriteThresholds) {
    const std::tuple<int, int, int, bool> rows[] = {
        {10, 2, 6, false}, {10, 2, 5, true}, {10, 1, 4, false}, {10, 0, 3, true}, {10, 0, 4, false}, {5, 0, 9, true},
    };
    for (const auto& [u, t, f, valid] : rows) {
        const auto [output, source] = overlap(u, t, f);
        const auto r = S::semanticRelevance(output, source, S::RelevanceMode::rewrite);
        EXPECT_EQ(r.isValid, valid) << u << "/" << t << "/" << f;
        if (!valid) {
            EXPECT_EQ(r.reason, "rewrite_unrelated_substitution");
        }
    }
}

TEST(DropsImportantContent, LongSourcesOnly) {
    const std::string eleven = "one two three four five six seven eight nine ten eleven";
    EXPECT_FALSE(S::dropsImportantContent("x", eleven));
    const std::string summary = "please summarize the quarterly planning meeting notes about hiring budget and travel";
    EXPECT_FALSE(S::dropsImportantContent("Hiring.", summary));
    const std::string negated =
        "we should not move the launch date because the design review and the vendor contract are still open items";
    EXPECT_TRUE(S::dropsImportantContent(
        "we should move the launch date because the design review and the vendor contract are still open items", negated));
    EXPECT_FALSE(S::dropsImportantContent(negated, negated));
}

TEST(DropsCriticalContent, NumberWords) {
    EXPECT_FALSE(S::dropsCriticalContent("we need to hire two engineers before the spring release",
                                         "we need to hire engineers before the spring release", false));
    const std::string budget = "the budget is five thousand dollars for the spring campaign this year";
    EXPECT_TRUE(S::dropsCriticalContent(budget, "the budget covers the spring campaign this year", false));
    EXPECT_FALSE(S::dropsCriticalContent(budget, "the budget is $5,000 for the spring campaign", false));
}

TEST(ValidatePolishOutput, RejectsWithOneLogLineEach) {
    platform::memory::MemoryPlatform platform;
    const std::string source = "we should meet tomorrow to review the budget";
    const std::pair<std::string, std::string> rejected[] = {
        {"", "[WARNING] Output validator: polished output is empty"},
        {"Ok", "[WARNING] Output validator: polished output too short (\"[2 characters]\")"},
        {source, "[WARNING] Output validator: polished output identical to input"},
        {"we should meet tomorrow.", "[WARNING] Output validator: polished output starts with lowercase (\"[24 characters]\")"},
        {"We should meet tomorrow", "[WARNING] Output validator: polished output doesn't end with sentence punctuation (\"[23 characters]\")"},
        {"A b c d e f.", "[WARNING] Output validator: too many single-letter fragments (5/6 words)"},
        {"Lunch is served.", "[WARNING] Output validator: semantic relevance failed (no_short_input_content_retained)"},
    };
    for (const auto& [output, line] : rejected) {
        const auto before = platform.log->lines().size();
        EXPECT_FALSE(S::validatePolishOutput(output, source)) << output;
        const auto lines = platform.log->lines();
        ASSERT_EQ(lines.size(), before + 1) << output;
        EXPECT_NE(lines.back().line.find("[llm][Vantrel] " + line), std::string::npos) << lines.back().line;
        // Dictated text never reaches the system log.
        if (output.size() > 3) {
            EXPECT_EQ(lines.back().line.find(output), std::string::npos);
        }
    }
    EXPECT_TRUE(S::validatePolishOutput("[We should meet tomorrow to review the budget.]", source));
    EXPECT_TRUE(S::validatePolishOutput("We should meet tomorrow to review the budget.", source));
}

TEST(ValidateRewriteOutput, NotesDoNotReject) {
    platform::memory::MemoryPlatform platform;
    EXPECT_TRUE(S::validateRewriteOutput("- ship the release\n- review the budget", "ship release and budget review"));
    auto lines = platform.log->lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].line.find("[INFO] Rewrite validator: structured output detected, skipping terminal check"),
              std::string::npos);
    EXPECT_TRUE(S::validateRewriteOutput("hello there, friend", "hi friend"));
    lines = platform.log->lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[1].line.find("output starts with non-uppercase 'h' (accepted)"), std::string::npos);
    EXPECT_NE(lines[2].line.find("prose output lacks terminal punctuation (accepted)"), std::string::npos);
    EXPECT_FALSE(S::validateRewriteOutput("Hi  friend", "hi friend"));
    EXPECT_NE(platform.log->lines().back().line.find("output identical to input (normalized match)"), std::string::npos);
}

TEST(HasUnsupportedQuotation, QuotesMustComeFromTheSource) {
    EXPECT_FALSE(S::hasUnsupportedQuotation("He said “see you soon”", "he said see you soon"));
    EXPECT_TRUE(S::hasUnsupportedQuotation("He said “see you soon”", "he left"));
    EXPECT_FALSE(S::hasUnsupportedQuotation("He said \"ok\"", "he left"));
}
