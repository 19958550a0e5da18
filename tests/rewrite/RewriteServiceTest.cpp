#include "rewrite/RewriteService.h"

#include "RewriteFakes.h"
#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

constexpr const char* kInput = "we need to ship the new release on friday and tell the whole team about it";
constexpr const char* kRewriteAnswer = "We must ship the new release on Friday and tell the whole team about it.";

class RewriteServiceTest : public ::testing::Test {
protected:
    platform::memory::MemoryPlatform platform;
    std::shared_ptr<FakeSystemModel> system = std::make_shared<FakeSystemModel>();
    std::shared_ptr<FakeLocalModel> local = std::make_shared<FakeLocalModel>();
    AppSettings settings;
    int polishCalls = 0;
    std::shared_ptr<RewriteService> service = RewriteService::make({
        system,
        local,
        [this](std::string_view text, const IntelligenceContext&) {
            ++polishCalls;
            return "Rule based: " + std::string(text) + ".";
        },
        [this] { return settings; },
        nullptr,
        nullptr,
    });

    // The llm-category messages, without the timestamp and category prefix.
    std::vector<std::string> llmLines() const {
        std::vector<std::string> out;
        for (const auto& l : platform.log->lines()) {
            if (l.category != "llm") continue;
            const auto at = l.line.find("[Vantrel] ");
            out.push_back(at == std::string::npos ? l.line : l.line.substr(at + 10));
        }
        return out;
    }
};

TEST_F(RewriteServiceTest, ProviderChainTriesEachModelInOrderWithItsLogLines) {
    struct Case {
        const char* name;
        bool systemAvailable;
        bool systemAnswers;
        bool localAvailable;
        bool localAnswers;
        int systemCalls;
        int localCalls;
        bool ruleBased;
        std::vector<std::string> lines;  // between the opening line and the finish
    };
    const std::vector<Case> cases = {
        {"system answers", true, true, true, true, 1, 0, false,
         {"[INFO] Calling SystemModelService.rewrite with input (74 chars)",
          "[INFO] SystemModelService.rewrite returned raw output (72 chars)"}},
        {"system fails, local called even without a tier on disk", true, false, false, false, 1, 1, true,
         {"[INFO] Calling SystemModelService.rewrite with input (74 chars)",
          "[WARNING] Apple Intelligence rewrite failed for Make It Shorter: model failed",
          "[WARNING] Vantrel AI rewrite failed for Make It Shorter: model failed",
          "[WARNING] Apple Intelligence rewrite failed and Vantrel AI unavailable, using rule-based"}},
        {"system fails, local answers", true, false, true, true, 1, 1, false,
         {"[INFO] Calling SystemModelService.rewrite with input (74 chars)",
          "[WARNING] Apple Intelligence rewrite failed for Make It Shorter: model failed",
          "[INFO] Vantrel AI fallback rewrite returned raw output (72 chars)"}},
        {"local answers", false, false, true, true, 0, 1, false,
         {"[INFO] Calling Vantrel AI rewrite with input (74 chars)",
          "[INFO] Vantrel AI rewrite returned raw output (72 chars)"}},
        {"local fails, system unavailable", false, false, true, false, 0, 1, true,
         {"[INFO] Calling Vantrel AI rewrite with input (74 chars)",
          "[WARNING] Vantrel AI rewrite failed for Make It Shorter: model failed",
          "[WARNING] Vantrel AI rewrite failed and Apple Intelligence unavailable, using rule-based"}},
        {"no model", false, false, false, false, 0, 0, true,
         {"[INFO] AI unavailable, using built-in rewrite fallback"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform.log->clear();
        system->calls.clear();
        local->calls.clear();
        polishCalls = 0;
        system->available = c.systemAvailable;
        system->answer = c.systemAnswers ? std::optional<std::string>(kRewriteAnswer) : std::nullopt;
        local->available = c.localAvailable;
        local->answer = c.localAnswers ? std::optional<std::string>(kRewriteAnswer) : std::nullopt;

        const auto result = service->rewrite(kInput, RewriteAction::makeShorter, true);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(static_cast<int>(system->calls.size()), c.systemCalls);
        EXPECT_EQ(static_cast<int>(local->calls.size()), c.localCalls);
        EXPECT_EQ(polishCalls > 0, c.ruleBased);
        auto lines = llmLines();
        ASSERT_GE(lines.size(), c.lines.size() + 2);
        EXPECT_EQ(lines.front(), "[INFO] Rewrite: Make It Shorter on text (74 chars)");
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 1 + c.lines.size()), c.lines);
        EXPECT_EQ(lines.back(), "[INFO] Rewrite complete: Make It Shorter -> " +
                                    std::to_string(result->size()) + " chars");
        EXPECT_EQ(service->lastPolishedText(), *result);
        for (const auto* call : {&system->calls, &local->calls})
            for (const auto& sent : *call) {
                EXPECT_EQ(sent.maxRatio, 2.0);
                EXPECT_EQ(sent.minRatio, 0.12);
                EXPECT_EQ(sent.instruction.rfind("Shorten by 30-60%.", 0), 0u);
            }
    }
}

TEST_F(RewriteServiceTest, FinalizeCleansRejectsAndKeepsTheLastText) {
    local->available = true;
    struct Case {
        std::string answer;
        std::optional<std::string> result;
    };
    const std::vector<Case> cases = {
        {"  we must ship the  new release on friday and tell the whole  team about it  ",
         "We must ship the new release on friday and tell the whole team about it."},
        {"We need to ship the new release on Friday and tell the whole team about it!!", std::nullopt},  // cosmetic
        {"ok", std::nullopt},                                                                            // invalid
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        service->setLastPolishedText("earlier");
        local->answer = c.answer;
        EXPECT_EQ(service->rewrite(kInput, RewriteAction::fixWriting, true), c.result);
        EXPECT_EQ(service->lastPolishedText(), c.result.value_or("earlier"));
    }
    local->answer = kRewriteAnswer;
    service->setLastPolishedText("earlier");
    EXPECT_TRUE(service->rewrite(kInput, RewriteAction::fixWriting, false));
    EXPECT_EQ(service->lastPolishedText(), "earlier") << "not asked to keep it";
}

TEST_F(RewriteServiceTest, KeepOriginalNeverReachesAModel) {
    system->available = local->available = true;
    system->answer = local->answer = kRewriteAnswer;
    EXPECT_EQ(service->rewrite("  we met   today ", RewriteAction::keepOriginal, true), "We met today.");
    EXPECT_TRUE(system->calls.empty());
    EXPECT_TRUE(local->calls.empty());
    EXPECT_EQ(service->rewrite("   ", RewriteAction::keepOriginal, true), std::nullopt);
    EXPECT_EQ(llmLines().back(), "[WARNING] Keep Original output was empty");
    for (auto action : allRewriteActions()) EXPECT_EQ(service->rewrite("", action, true), std::nullopt) << rawValue(action);
}

TEST_F(RewriteServiceTest, LongInputRewritesItsHeadAndKeepsItsTail) {
    system->available = true;
    system->context = 4096;  // cap 6792
    std::string text;
    while (text.size() < 10000) text += "we need to ship the release on friday and tell the team. ";
    text.resize(10000);
    const std::string answer = "Rewritten head of the release notes for the team on Friday.";
    system->answer = answer;
    const auto result = service->rewrite(text, RewriteAction::fixWriting, true);
    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(system->calls.size(), 1u);
    const std::string head = system->calls.front().text;
    EXPECT_LE(head.size(), 6792u);
    EXPECT_GT(head.size(), 6700u);
    EXPECT_EQ(*result, answer + text.substr(head.size())) << "the tail is kept verbatim";
    bool logged = false;
    for (const auto& l : llmLines())
        logged |= l.rfind("[INFO] Truncating rewrite input from 10000 to " + std::to_string(head.size()), 0) == 0;
    EXPECT_TRUE(logged);
}

TEST_F(RewriteServiceTest, CustomPromptUsesModelsOnlyAndPassesItsBounds) {
    EXPECT_EQ(service->rewriteWithCustomPrompt(kInput, "Make it formal", true), std::nullopt);
    EXPECT_EQ(polishCalls, 0);
    EXPECT_EQ(llmLines().back(), "[WARNING] Custom style rewrite requested but AI is unavailable");

    local->available = true;
    local->answer = std::nullopt;
    EXPECT_EQ(service->rewriteWithCustomPrompt(kInput, "Make it formal", true), std::nullopt);
    EXPECT_EQ(llmLines().back(), "[WARNING] Custom rewrite failed across Vantrel AI and Apple Intelligence");

    local->answer = kRewriteAnswer;
    EXPECT_EQ(service->rewriteWithCustomPrompt(kInput, "Make it formal", false), kRewriteAnswer);
    EXPECT_EQ(local->calls.back().instruction, "Make it formal");
    EXPECT_EQ(local->calls.back().maxRatio, 3.0);
    EXPECT_EQ(local->calls.back().minRatio, 0.2);
    EXPECT_EQ(service->lastPolishedText(), "");
}

TEST_F(RewriteServiceTest, TierSettingPicksTheLocalModel) {
    for (const auto& [size, lite] : std::vector<std::pair<std::string, bool>>{{"lite", true}, {"pro", false}, {"huge", false}}) {
        settings.localModelTier = size;
        local->tiersAsked.clear();
        service->isRewriteAIAvailable();
        ASSERT_FALSE(local->tiersAsked.empty());
        EXPECT_EQ(local->tiersAsked.back(), lite) << size;
    }
}

TEST_F(RewriteServiceTest, AsyncRewriteCompletesOnTheMainQueueAndServesTheSessionPort) {
    local->available = true;
    local->answer = kRewriteAnswer;
    std::optional<std::string> got;
    session::RewriteMemory& port = *service;
    port.rewrite(kInput, "Proofread", [&](std::optional<std::string> r) { got = r; });
    EXPECT_FALSE(got);
    platform.loop->runUntilIdle();
    EXPECT_EQ(got, kRewriteAnswer);
    EXPECT_EQ(port.lastPolishedText(), kRewriteAnswer);

    bool called = false;
    port.rewrite(kInput, "not an action", [&](std::optional<std::string> r) { called = !r; });
    platform.loop->runUntilIdle();
    EXPECT_TRUE(called);
}

}  // namespace

// Safe Mode keeps the user's text away from the local model on every path (actions, the prompts of
// rewrite modes spoken or chosen), even when its file is on disk and it would answer.
TEST_F(RewriteServiceTest, SafeModeNeverReachesTheLocalModel) {
    settings.safeModeEnabled = true;
    local->available = true;
    local->answer = kRewriteAnswer;
    struct Case {
        const char* name;
        bool custom;
        bool systemAvailable;
        bool systemAnswers;
        std::optional<std::string> result;  // "rule" stands for the rule-based rewrite's answer
    };
    const std::vector<Case> cases = {
        {"action, no system model: rule-based", false, false, false, "rule"},
        {"action, system model answers", false, true, true, kRewriteAnswer},
        {"action, system model fails: rule-based, not local", false, true, false, "rule"},
        {"mode, no system model: nothing", true, false, false, std::nullopt},
        {"mode, system model answers", true, true, true, kRewriteAnswer},
        {"mode, system model fails: nothing, not local", true, true, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        local->calls.clear();
        polishCalls = 0;
        system->available = c.systemAvailable;
        system->answer = c.systemAnswers ? std::optional<std::string>(kRewriteAnswer) : std::nullopt;
        EXPECT_EQ(service->isRewriteAIAvailable(), c.systemAvailable);
        EXPECT_EQ(service->preferredRewriteProvider(),
                  c.systemAvailable ? RewriteProvider::systemModel : RewriteProvider::none);
        const auto result = c.custom ? service->rewriteWithCustomPrompt(kInput, "Make it formal", false)
                                     : service->rewrite(kInput, RewriteAction::makeShorter, false);
        EXPECT_TRUE(local->calls.empty());
        if (c.result == "rule") {
            ASSERT_TRUE(result.has_value());
            EXPECT_GT(polishCalls, 0);
        } else {
            EXPECT_EQ(result, c.result);
        }
    }
    system->available = false;
    EXPECT_EQ(service->maxRewriteInputLength(), 8000) << "the local model's larger cap does not apply either";
    settings.safeModeEnabled = false;
    EXPECT_TRUE(service->isRewriteAIAvailable());
}
