#include "ai/IntelligenceError.h"
#include "ai/PolishInstructions.h"
#include "ai/SystemModelDiagnostics.h"
#include "ai/SystemModelService.h"
#include "platform/memory/MemoryPlatform.h"
#include "platform/memory/ScriptedSystemLanguageModel.h"
#include "polish/IntelligenceContext.h"

#include <gtest/gtest.h>

using namespace vantrel;
using namespace vantrel::platform;
using namespace vantrel::platform::memory;

namespace {

using Kind = LanguageModelGenerationError::Kind;

std::string repeat(const std::string& unit, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += unit;
    return out;
}

class SystemModelServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::update([&](Services& s) { s.systemLanguageModel = model; });
    }
    IntelligenceError::Code polishError(const std::string& text, const std::string& answer) {
        model->enqueueAnswer(answer);
        try {
            service.polish(text, context);
        } catch (const IntelligenceError& e) {
            return e.code();
        }
        ADD_FAILURE() << "polish succeeded";
        return IntelligenceError::Code::notAvailable;
    }
    SystemModelDiagnostics::Values diagnosticsNow() {
        platform.loop->runUntilIdle();
        return diagnostics->snapshot();
    }

    MemoryPlatform platform;
    std::shared_ptr<ScriptedSystemLanguageModel> model = std::make_shared<ScriptedSystemLanguageModel>();
    std::shared_ptr<SystemModelDiagnostics> diagnostics = SystemModelDiagnostics::make();
    SystemModelService service{diagnostics};
    IntelligenceContext context;
};

}  // namespace

TEST_F(SystemModelServiceTest, AvailabilityIsAskedOnceUntilTheCacheIsInvalidated) {
    model->setAvailable(false);
    EXPECT_FALSE(service.isAvailable());
    model->setAvailable(true);
    EXPECT_FALSE(service.isAvailable());
    EXPECT_EQ(model->availabilityChecks(), 1);
    EXPECT_TRUE(platform.log->contains("[INFO] Apple Intelligence available check: false"));

    service.invalidateAvailabilityCache();
    EXPECT_TRUE(platform.log->contains("[INFO] Apple Intelligence availability cache invalidated"));
    EXPECT_TRUE(service.isAvailable());
    EXPECT_EQ(model->availabilityChecks(), 2);
}

TEST_F(SystemModelServiceTest, TheLinuxStandInIsNeverAvailable) {
    Platform::update([](Services& s) { s.systemLanguageModel = std::make_shared<UnavailableSystemLanguageModel>(); });
    const UnavailableSystemLanguageModel standIn;
    EXPECT_FALSE(standIn.unavailableReason().empty());
    EXPECT_FALSE(service.isAvailable());
    EXPECT_THROW(service.polish("hello", context), IntelligenceError);
}

TEST_F(SystemModelServiceTest, AnUnavailableModelFailsBeforeAnythingIsCounted) {
    model->setAvailable(false);
    try {
        service.polish("hello there", context);
        FAIL();
    } catch (const IntelligenceError& e) {
        EXPECT_EQ(e.code(), IntelligenceError::Code::notAvailable);
        EXPECT_STREQ(e.what(), "The system language model is not available");
    }
    EXPECT_THROW(service.rewrite("hello", "Fix it.", 2.0, 0.5), IntelligenceError);
    EXPECT_TRUE(platform.log->contains("[WARNING] Apple Intelligence not available"));
    EXPECT_TRUE(platform.log->contains("[WARNING] Apple Intelligence not available for rewrite"));
    EXPECT_EQ(diagnosticsNow().requestCount, 0);
    EXPECT_TRUE(model->prompts().empty());
}

TEST_F(SystemModelServiceTest, ThePolishPromptCarriesTheCleanedTextAndTheActionsInstruction) {
    struct Case {
        std::optional<std::string> actionId;
        std::string_view instructionOf;
    };
    const Case cases[] = {{std::nullopt, "fix_writing"}, {"", "fix_writing"}, {"make_it_pop", "fix_writing"},
                          {"keep_original", "keep_original"}, {"bullet_points", "bullet_points"}};
    for (const auto& c : cases) {
        context.polishRewriteActionId = c.actionId;
        model->enqueueAnswer("x");
        EXPECT_THROW(service.polish("a\r\nb\tc\x01\n\n\n\n\n\nd", context), IntelligenceError);
        const std::string expected = "TEXT:\na\nb\tc\n\n\nd\n\n" + std::string(polishInstruction(std::string(c.instructionOf))) +
                                     "\n\nReturn only the edited text. No preamble.";
        EXPECT_EQ(model->prompts().back().prompt, expected) << c.actionId.value_or("(none)");
    }
    EXPECT_EQ(polishInstruction(std::string("key_takeaways")),
              "Extract the key takeaways as short bullets. Use \"- \" at the start of each line. Preserve decisions, "
              "next steps, names, dates, and numbers.");
}

TEST_F(SystemModelServiceTest, EveryRequestGetsAFreshSession) {
    for (int i = 0; i < 3; ++i) {
        model->enqueueAnswer("The meeting is at noon.");
        try {
            service.polish("the meeting is at noon", context);
        } catch (const IntelligenceError&) {
        }
    }
    const auto prompts = model->prompts();
    ASSERT_EQ(prompts.size(), 3u);
    EXPECT_EQ(model->sessionsMade(), 3);
    EXPECT_EQ(prompts[0].session, 1);
    EXPECT_EQ(prompts[2].session, 3);
}

TEST_F(SystemModelServiceTest, AGoodAnswerComesBackWithoutItsWrappingQuotes) {
    model->enqueueAnswer("  \"The meeting is at noon.\"\n");
    EXPECT_EQ(service.polish("the meeting is at noon", context), "The meeting is at noon.");
    const auto values = diagnosticsNow();
    EXPECT_EQ(values.requestCount, 1);
    EXPECT_EQ(values.successCount, 1);
    EXPECT_EQ(values.inFlightCount, 0);
    // Lengths only: the dictated words stay out of the log.
    EXPECT_FALSE(platform.log->contains("meeting"));
    EXPECT_TRUE(platform.log->contains("[INFO] Apple Intelligence polish complete: 23 chars"));
}

TEST_F(SystemModelServiceTest, TheContextBudgetKeepsHeadAndTailAroundAMarker) {
    // No context size reported: 4096 tokens, 800 reserved, four characters a token.
    const std::string fits = repeat("a", 13'184);
    const auto same = service.fitToContextBudget(fits, 800);
    EXPECT_FALSE(same.truncated);
    EXPECT_EQ(same.text, fits);

    const std::string tooLong = repeat("h", 6'592) + "M" + repeat("t", 6'592);
    const auto cut = service.fitToContextBudget(tooLong, 800);
    EXPECT_TRUE(cut.truncated);
    EXPECT_EQ(cut.text, repeat("h", 6'592) + "\n[\xE2\x80\xA6truncated\xE2\x80\xA6]\n" + repeat("t", 6'592));
    EXPECT_TRUE(platform.log->contains("[WARNING] Input exceeded context budget (13185 chars); truncated to 13199 chars"));

    // A reserve larger than the context still leaves 512 tokens; a reported context size is used.
    EXPECT_TRUE(service.fitToContextBudget(repeat("\xC3\xA9", 2'049), 10'000).truncated);
    EXPECT_FALSE(service.fitToContextBudget(repeat("\xC3\xA9", 2'048), 10'000).truncated);
    model->setContextSize(8192);
    EXPECT_FALSE(service.fitToContextBudget(tooLong, 800).truncated);
}

TEST_F(SystemModelServiceTest, ADictationTooLongForTheContextFallsBackInsteadOfLosingItsMiddle) {
    const std::string tooLong = repeat("word ", 2'637);  // 13,185 characters
    try {
        service.polish(tooLong, context);
        FAIL();
    } catch (const IntelligenceError& e) {
        EXPECT_EQ(e.code(), IntelligenceError::Code::invalidContext);
    }
    EXPECT_TRUE(model->prompts().empty());
    const auto values = diagnosticsNow();
    EXPECT_EQ(values.lastErrorMessage, "Input truncated to fit context window");
    EXPECT_EQ(values.requestCount, 0);
}

TEST_F(SystemModelServiceTest, ThePolishLengthGuardAllowsTwiceToThreeTenthsOfTheInput) {
    const std::string text = "abcdefghij";  // 10 characters: answers of 3 to 20 pass the guard
    const std::pair<std::size_t, bool> cases[] = {{20, true}, {21, false}, {3, true}, {2, false}};
    for (const auto& [length, passes] : cases) {
        platform.log->clear();
        const auto code = polishError(text, repeat("z", length));
        EXPECT_EQ(platform.log->contains("[WARNING] AI polish failed length guard"), !passes) << length;
        if (!passes) {
            EXPECT_EQ(code, IntelligenceError::Code::invalidContext) << length;
        }
    }
    EXPECT_TRUE(platform.log->contains("[WARNING] AI output suspiciously short, returning original"));
    platform.log->clear();
    polishError(text, repeat("z", 21));
    EXPECT_TRUE(platform.log->contains("[WARNING] AI output suspiciously longer than input, returning original"));
    // A rejected answer: one completion counted as success, then one as failure, and an error line.
    EXPECT_TRUE(platform.log->contains("[ERROR] Apple Intelligence polish failed: invalidContext"));
    const auto values = diagnosticsNow();
    EXPECT_EQ(values.successCount, values.failureCount);
    EXPECT_EQ(values.inFlightCount, 0);
}

TEST_F(SystemModelServiceTest, AnEmptyTextSkipsTheLengthGuard) {
    polishError("", repeat("z", 500));
    EXPECT_FALSE(platform.log->contains("length guard"));
}

TEST_F(SystemModelServiceTest, RefusalsAndAssistantRepliesAreRejected) {
    const std::string text = "can you send me the quarterly report by friday";
    EXPECT_EQ(polishError(text, "I'm sorry, but I can't help with that request."), IntelligenceError::Code::invalidContext);
    EXPECT_TRUE(platform.log->contains("[WARNING] AI returned a refusal response"));
    EXPECT_EQ(polishError(text, "I can help you with that! Please provide the transcript you want edited."),
              IntelligenceError::Code::invalidContext);
    EXPECT_TRUE(platform.log->contains("[WARNING] AI appears to be acting as assistant"));
}

TEST_F(SystemModelServiceTest, AGenerationErrorIsAGuardrailForPolishAndPassesThroughForRewrite) {
    model->enqueueGenerationError(Kind::guardrailViolation, "Unsafe content");
    try {
        service.polish("hello there friend", context);
        FAIL();
    } catch (const IntelligenceError& e) {
        EXPECT_EQ(e.code(), IntelligenceError::Code::guardrailTriggered);
        EXPECT_STREQ(e.what(), "AI guardrail was triggered");
    }
    EXPECT_TRUE(platform.log->contains("[WARNING] Apple Intelligence guardrail triggered: Unsafe content"));

    model->enqueueGenerationError(Kind::exceededContextWindowSize, "Context full");
    EXPECT_THROW(service.rewrite("hello there friend", "Fix it.", 3.0, 0.08), LanguageModelGenerationError);
    EXPECT_TRUE(platform.log->contains("[WARNING] Apple Intelligence generation error on rewrite: Context full"));

    model->enqueueFailure("connection interrupted");
    EXPECT_THROW(service.polish("hello there friend", context), std::runtime_error);
    EXPECT_TRUE(platform.log->contains("[ERROR] Apple Intelligence polish failed: connection interrupted"));

    const auto values = diagnosticsNow();
    EXPECT_EQ(values.requestCount, 3);
    EXPECT_EQ(values.failureCount, 3);
    EXPECT_EQ(values.guardrailCount, 1);
    EXPECT_EQ(values.lastErrorMessage, "connection interrupted");
    EXPECT_EQ(values.inFlightCount, 0);
}

TEST_F(SystemModelServiceTest, RewriteSendsTheTextUnchangedAndUsesTheCallersRatios) {
    const std::string text = "hello\x01world!";  // 12 characters, a control character among them
    model->enqueueAnswer(repeat("y", 37));
    EXPECT_THROW(service.rewrite(text, "Make it shorter.", 3.0, 0.08), IntelligenceError);
    EXPECT_TRUE(platform.log->contains("[WARNING] AI rewrite failed length guard (fallback length: 12)"));
    EXPECT_EQ(model->prompts().back().prompt,
              "Make it shorter.\n\nTEXT TO REWRITE:\nhello\x01world!\n\nReturn only the rewritten text. No preamble.");
    EXPECT_TRUE(platform.log->contains("[INFO] Apple Intelligence rewrite prompt estimate: 23/4096 tokens"));

    platform.log->clear();
    model->enqueueAnswer(repeat("y", 36));
    try {
        service.rewrite(text, "Make it shorter.", 3.0, 0.08);
    } catch (const IntelligenceError&) {
    }
    EXPECT_FALSE(platform.log->contains("length guard"));
}

TEST(SystemModelDiagnostics, CountsAreAppliedInOrderAndNeverGoBelowZero) {
    MemoryPlatform platform;
    auto recorder = SystemModelDiagnostics::make();
    auto values = recorder->snapshot();
    EXPECT_EQ(values.requestCount, 0);
    EXPECT_TRUE(values.latencySamples.empty());
    EXPECT_EQ(values.maxLatencySamples, 50);

    recorder->recordCompletion(true);
    recorder->recordError("first");
    platform.clock->advance(Duration{5});
    recorder->recordError("second");
    platform.loop->runUntilIdle();
    values = recorder->snapshot();
    EXPECT_EQ(values.inFlightCount, 0);
    EXPECT_EQ(values.successCount, 1);
    EXPECT_EQ(values.lastErrorMessage, "second");
    EXPECT_EQ(values.lastErrorTimestamp, platform.clock->wallNow());
}
