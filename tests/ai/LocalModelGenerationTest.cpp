/*
 * Checks text generation, from the pure rules for token caps, prompts and reasoning blocks up to
 * polishText, generate and rewriteText on a loaded model. The service tests run tiny model files,
 * most of them scripted to give a fixed answer, and judge a request by its returned text, its
 * error code and its log lines. polishText and generate need a model already in memory, whereas
 * rewriteText loads one itself. The last two tests swap in real thread queues to see that requests
 * take turns and that an abandoned one stops early.
 */
#include "LocalModelFixture.h"
#include "ai/LocalModelGenerationRules.h"
#include "ai/LocalModelService.h"
#include "ai/PolishInstructions.h"
#include "platform/linux/core/ThreadDispatchQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

using namespace vantrel;
using namespace vantrel::platform;
using vantrel::testing::LocalModelFixture;
using vantrel::testing::failureOf;
namespace Rules = vantrel::LocalModelGenerationRules;

namespace {

using Code = LocalModelError::Code;

// Gives exactly `count` words with single spaces between them, so the expected caps follow from
// the argument; zero gives an empty string.
std::string words(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += (i ? " word" : "word");
    return out;
}

class GenerationTest : public LocalModelFixture {
protected:
    // Loads `model` as the given tier and returns the service.
    std::unique_ptr<LocalModelService> loaded(const std::filesystem::path& model, LocalModelTier tier = LocalModelTier::pro) {
        useModel(model);
        auto service = makeService();
        service->loadModel(tier, false);
        // Loading writes log lines too; dropping them lets a test match what its own requests
        // wrote.
        platform.log->clear();
        return service;
    }
};

}  // namespace

TEST(LocalModelGenerationRules, TheTokenCapGrowsWithTheInputWithinItsBounds) {
    // Four tokens a word, held between 512 and 4096: 128 words give 512, 129 give 516, 1024 give
    // 4096, and 2000 would give 8000 but stop at the ceiling.
    const std::pair<int, int> cases[] = {{0, 512}, {10, 512}, {128, 512}, {129, 516}, {500, 2000},
                                         {600, 2400}, {1023, 4092}, {1024, 4096}, {2000, 4096}};
    for (const auto& [count, cap] : cases) EXPECT_EQ(Rules::outputTokenCap(words(count)), cap) << count;
    EXPECT_EQ(Rules::wordCount("  two\t\nwords  "), 2);
    EXPECT_EQ(Rules::wordCount("caf\xC3\xA9\xE2\x80\x83na\xC3\xAFve"), 2);  // an em space separates
}

TEST(LocalModelGenerationRules, TheReplyBudgetNeverRunsPastTheContext) {
    // The results fit a reserve of 64 tokens: 4096 - 3900 - 64 = 132, and 4096 - 4032 - 64 = 0.
    // With 100 prompt tokens the requested 512 is the smaller number and wins. A prompt past the
    // context may give a negative budget, so callers have to test for less than one, not for zero.
    EXPECT_EQ(Rules::safeMaxTokens(4096, 100, 512), 512);
    EXPECT_EQ(Rules::safeMaxTokens(4096, 3900, 512), 132);
    EXPECT_EQ(Rules::safeMaxTokens(4096, 4032, 512), 0);
    EXPECT_LT(Rules::safeMaxTokens(4096, 5000, 512), 1);
}

TEST(LocalModelGenerationRules, ChatWrappingFollowsTheLoadedTier) {
    // Lite gets its fixed rules as a system message ahead of the prompt, pro gets one message with
    // a `/no_think` line appended, and with no tier the prompt goes through unchanged.
    const auto lite = Rules::chatMessages("P", LocalModelTier::lite);
    ASSERT_EQ(lite.size(), 2u);
    EXPECT_EQ(lite[0].role, "system");
    EXPECT_EQ(lite[0].content, "You edit text. Follow the final instruction exactly. Output only the edited text.");
    EXPECT_EQ(lite[1].content, "P");
    const auto pro = Rules::chatMessages("P", LocalModelTier::pro);
    ASSERT_EQ(pro.size(), 1u);
    EXPECT_EQ(pro[0].content, "P\n/no_think");
    EXPECT_EQ(Rules::chatMessages("P", std::nullopt)[0].content, "P");
    // The text comes before the instruction, which is why the lite system message can speak of the
    // final instruction. The two prompts differ in a single word, edited or rewritten.
    EXPECT_EQ(Rules::polishPrompt("hi", "Do it."), "TEXT:\nhi\n\nDo it.\n\nReturn only the edited text. No preamble.");
    EXPECT_EQ(Rules::rewritePrompt("hi", "Do it."), "TEXT:\nhi\n\nDo it.\n\nReturn only the rewritten text. No preamble.");
}

TEST(LocalModelGenerationRules, AReasoningBlockIsCutOnlyWhenItIsClosed) {
    // A closed block at the start goes together with the white space after it. An opening tag
    // without its end, or an end without its opening, leaves the reply as it is, and a reply
    // without a block is not even trimmed.
    EXPECT_EQ(Rules::stripReasoningBlock("<think>plan</think>\n Hello."), "Hello.");
    EXPECT_EQ(Rules::stripReasoningBlock("<think>never closed"), "<think>never closed");
    EXPECT_EQ(Rules::stripReasoningBlock("Answer </think>"), "Answer </think>");
    EXPECT_EQ(Rules::stripReasoningBlock("  plain  "), "  plain  ");
}

TEST_F(GenerationTest, TenPolishesInARowEachStartFromAnEmptyContext) {
    auto service = loaded(vantrel::testing::tinyScriptedModel());
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(service->polishText("the meeting is at noon", context), "The meeting is at noon.") << i;
        // The context holds this request's prompt and answer only.
        const auto bridge = service->currentBridge();
        // Builds and tokenizes the prompt again the way the request did, to learn its length.
        // Tokens left over from an earlier round would push the bridge's count above this length
        // plus the answer from the second round on.
        const int prompt = static_cast<int>(
            bridge->tokenizeConversation(Rules::chatMessages(Rules::polishPrompt("the meeting is at noon",
                                                                                 polishInstruction(std::nullopt)),
                                                             LocalModelTier::pro),
                                         true)
                ->size());
        EXPECT_EQ(bridge->memoryTokenCount(), prompt + 8) << i;  // the answer is eight pieces of the model's vocabulary
    }
    EXPECT_TRUE(platform.log->contains("[INFO] generate() promptTokens="));
    // Five words ask for 20 tokens, which the lower bound lifts to 512. The 23 characters in the
    // next check are the length of the finished sentence.
    EXPECT_TRUE(platform.log->contains("safeMaxTokens=512, temperature=0.5"));
    EXPECT_TRUE(platform.log->contains("[INFO] Vantrel AI polish complete: 23 chars"));
    EXPECT_FALSE(platform.log->contains("meeting")) << "dictated text must stay out of the log";
}

TEST_F(GenerationTest, CharactersSplitAcrossTokensComeOutWhole) {
    // Mixes characters of two, three and four UTF-8 bytes. A token may end inside one of them, so
    // the pieces have to be joined as bytes before they can count as text.
    const std::string script = "Caf\xC3\xA9 cr\xC3\xA8me, na\xC3\xAFve \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x98\x80.";
    auto service = loaded(vantrel::testing::makeScriptedModel(platform.paths->root(), script));
    EXPECT_EQ(service->generate("anything", 512, 0.5f), script);
    // The input lacks just the capital and the full stop, so the length guard has nothing to
    // object to and cleaning must leave the accents, the wide characters and the emoji alone.
    EXPECT_EQ(service->polishText("caf\xC3\xA9 cr\xC3\xA8me, na\xC3\xAFve \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x98\x80",
                                  context),
              script);
}

TEST_F(GenerationTest, TheScriptedAnswerIsCleanedBeforeItIsReturned) {
    // The answer has quotes around it, doubled spaces, a small first letter and no full stop; the
    // expected sentence shows all four put right.
    auto service = loaded(vantrel::testing::makeScriptedModel(platform.paths->root(), "\"the  meeting is at  noon\""));
    EXPECT_EQ(service->polishText("the meeting is at noon", context), "The meeting is at noon.");
}

TEST_F(GenerationTest, AReasoningBlockNeverReachesTheCaller) {
    // Calls generate directly, which shows that the block is already gone before any cleaning done
    // for a polish.
    auto service = loaded(vantrel::testing::makeScriptedModel(platform.paths->root(), "<think>plan</think>\n Hello."));
    EXPECT_EQ(service->generate("say hello", 512, 0.5f), "Hello.");
}

TEST_F(GenerationTest, AReplyCutByTheTokenCapIsAFailure) {
    // The random model does not finish within the 512 tokens that a five-word input is given. A
    // reply that reaches its cap counts as incomplete, so the request fails and does not hand back
    // the cut text.
    auto service = loaded(vantrel::testing::tinyRandomModel());
    EXPECT_EQ(failureOf([&] { service->polishText("please tidy this short note", context); }), Code::inferenceFailed);
    EXPECT_TRUE(platform.log->contains(
        "[WARNING] Vantrel AI hit output token cap (produced=512, safeMaxTokens=512) \xE2\x80\x94 possible runaway output"));
    EXPECT_FALSE(platform.log->contains("Vantrel AI polish complete"));
    // A cap of zero leaves no budget for a reply and ends on the same path, with the same log
    // line, as a prompt that is too long.
    EXPECT_EQ(failureOf([&] { service->generate("x", 0, 0.5f); }), Code::inferenceFailed);
    EXPECT_TRUE(platform.log->contains("[WARNING] Vantrel AI prompt exceeds context window; aborting"));
}

TEST_F(GenerationTest, APromptLongerThanTheContextIsRefusedNotTruncated) {
    auto service = loaded(vantrel::testing::tinyScriptedModel());
    // 1500 words would earn the highest cap, 6000 held to 4096, but the prompt leaves no room for
    // a reply. Cutting it to fit would lose part of the dictation without a sign, so the whole
    // request fails.
    EXPECT_EQ(failureOf([&] { service->polishText(words(1500), context); }), Code::inferenceFailed);
    EXPECT_TRUE(platform.log->contains("[WARNING] Vantrel AI prompt exceeds context window; aborting"));
}

TEST_F(GenerationTest, UnusableAnswersAreRejectedByTheGuards) {
    struct Case {
        std::string answer;
        std::string input;
        std::string line;
    };
    // Each answer trips a different guard: a refusal of ordinary length, a lone quotation mark,
    // and 97 characters in reply to 15.
    const Case cases[] = {
        {"I'm sorry, but I can't help with that request.", "can you send the report to the team by friday",
         "[WARNING] Vantrel AI returned a refusal response"},
        {"\"", "the meeting is at noon", "[WARNING] AI output suspiciously short, returning original"},
        {"The meeting is at noon and afterwards we will all go to lunch together at the new place downtown.",
         "meeting at noon", "[WARNING] AI output suspiciously longer than input, returning original"},
    };
    int i = 0;
    // Every case gets a model file name and a service of its own, so no answer can come from the
    // case before.
    for (const auto& c : cases) {
        auto service = loaded(vantrel::testing::makeScriptedModel(platform.paths->root(), c.answer,
                                                                  "guard" + std::to_string(i++) + ".gguf"));
        EXPECT_EQ(failureOf([&] { service->polishText(c.input, context); }), Code::inferenceFailed) << c.answer;
        EXPECT_TRUE(platform.log->contains(c.line)) << c.answer;
    }
    // Loading cleared the log for each case, so this looks at the last one, the overlong answer.
    EXPECT_TRUE(platform.log->contains("[WARNING] Vantrel AI polish failed length guard"));

    // An empty transcript has no length to guard; the answer goes straight to the other checks.
    auto service = loaded(vantrel::testing::tinyScriptedModel());
    // Whether the call returns or throws is left open. The checks below ask that the answer was
    // generated in full and that the length guard kept quiet.
    try {
        service->polishText("", context);
    } catch (const LocalModelError&) {
    }
    EXPECT_FALSE(platform.log->contains("length guard"));
    EXPECT_TRUE(platform.log->contains("[INFO] generate() complete. produced=8, outputLength=23"));
}

TEST_F(GenerationTest, PolishNeverLoadsAndGenerateNeedsAModel) {
    // The file is on disk but nothing is in memory. Polishing reports modelNotFound without
    // loading it, as the isModelAvailable=true in the log confirms, while generate reports
    // notAvailable.
    useModel(vantrel::testing::tinyScriptedModel());
    auto service = makeService();
    EXPECT_EQ(failureOf([&] { service->polishText("hello", context); }), Code::modelNotFound);
    EXPECT_TRUE(platform.log->contains(
        "[WARNING] Vantrel AI polish requested but model is not loaded in memory \xE2\x80\x94 skipping cold load"));
    EXPECT_TRUE(platform.log->contains("[INFO]  polishText called. isModelLoaded=false, isModelAvailable=true"));
    EXPECT_FALSE(service->isModelLoaded());
    EXPECT_EQ(failureOf([&] { service->generate("hello", 512, 0.5f); }), Code::notAvailable);
    EXPECT_TRUE(platform.log->contains("[ERROR] generate() failed: bridge is nil"));
}

TEST_F(GenerationTest, RewriteLoadsACachedTierAndUsesTheCallersRatios) {
    useModel(vantrel::testing::tinyScriptedModel());
    auto service = makeService();
    const std::string text = "meeting noon";  // 12 characters; the answer has 23
    // 23 / 12 is about 1.9: above the limit of 1.5 here, and inside 0.08 to 3.0 in the second
    // call. The model loaded for the failed request stays in memory.
    EXPECT_EQ(failureOf([&] { service->rewriteText(text, "Make it longer.", 1.5, 0.5); }), Code::inferenceFailed);
    EXPECT_TRUE(platform.log->contains("[INFO] Auto-loading Vantrel AI model for rewrite..."));
    EXPECT_TRUE(platform.log->contains("[WARNING] Vantrel AI rewrite failed length guard"));
    EXPECT_TRUE(service->isModelLoaded());
    EXPECT_EQ(service->rewriteText(text, "Make it longer.", 3.0, 0.08), "The meeting is at noon.");
    EXPECT_TRUE(platform.log->contains("temperature=0.4"));
}

TEST_F(GenerationTest, RewriteWithNoTierOnDiskFailsAndClearsTheDownloadedFlag) {
    // Starts from a flag that claims a download, so the false below proves a change. The
    // correction travels through the platform loop, which has to be drained before the settings
    // are read.
    settings->setDownloaded(true);
    auto service = makeService();
    EXPECT_EQ(failureOf([&] { service->rewriteText("hello", "Fix.", 3.0, 0.1); }), Code::modelNotFound);
    platform.loop->runUntilIdle();
    EXPECT_FALSE(settings->current().localModelDownloaded);
    EXPECT_TRUE(platform.log->contains("[WARNING] Vantrel AI rewrite requested but no model tier is downloaded"));
}

TEST_F(GenerationTest, GenerationsFromSeveralThreadsRunOneAtATime) {
    // Real threads: the model's queue is a thread of its own here.
    Platform::update([](Services& s) { s.queues = std::make_shared<ThreadDispatchQueueFactory>(); });
    // Built after the queue factory was replaced, so the service gets its queue from the new one.
    auto service = loaded(vantrel::testing::tinyScriptedModel());
    std::vector<std::future<std::string>> results;
    for (int i = 0; i < 4; ++i)
        results.push_back(std::async(std::launch::async, [&] { return service->polishText("the meeting is at noon", context); }));
    // get() rethrows what a worker threw, so a failed request shows up here. Two generations
    // sharing the context at once would disturb the scripted answer.
    for (auto& r : results) EXPECT_EQ(r.get(), "The meeting is at noon.");
}

TEST_F(GenerationTest, AnAbandonedGenerationStopsAtOnceAndFreesTheModel) {
    Platform::update([](Services& s) { s.queues = std::make_shared<ThreadDispatchQueueFactory>(); });
    auto service = loaded(vantrel::testing::tinyRandomModel());  // would run on to the token cap
    using Clock = std::chrono::steady_clock;
    // Atomic, because the callback may be asked on the model's thread while the test body runs on
    // another.
    std::atomic<int> asked{0};
    std::atomic<Clock::rep> stoppedAt{0};
    // Gives up a few steps in, as the time budget would; asked from the sampling loop and from
    // inside the model's computation.
    auto shouldStop = [&] {
        // The first eleven questions are answered no, the twelfth and all later ones yes. The
        // exchange succeeds only while the value is still zero, so the moment of the first yes is
        // kept.
        if (++asked < 12) return false;
        Clock::rep expected = 0;
        stoppedAt.compare_exchange_strong(expected, Clock::now().time_since_epoch().count());
        return true;
    };
    EXPECT_EQ(failureOf([&] { service->polishText("please tidy this short note", context, shouldStop); }),
              Code::inferenceFailed);
    const auto ended = Clock::now();
    // Zero would mean that the request failed for some other reason before it was told to stop,
    // and the latency below would mean nothing.
    ASSERT_NE(stoppedAt.load(), 0);
    const auto late = ended - Clock::time_point(Clock::duration(stoppedAt.load()));
    EXPECT_LT(late, std::chrono::milliseconds(100));
    RecordProperty("stopLatencyMicroseconds",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(late).count()));
    EXPECT_TRUE(platform.log->contains("[WARNING] Vantrel AI generation stopped: its request was abandoned"));
    // Had the loop run on to the cap, this line would be in the log, however fast the machine.
    EXPECT_FALSE(platform.log->contains("hit output token cap"));

    // The model is free for the next request at once.
    const auto before = Clock::now();
    // This request gives up from its first question, so nearly all the time it could take would be
    // spent waiting for a queue still held by the abandoned one.
    EXPECT_EQ(failureOf([&] { service->polishText("please tidy this short note", context, [] { return true; }); }),
              Code::inferenceFailed);
    EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(100));
}
