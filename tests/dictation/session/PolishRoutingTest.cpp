/*
 * Checks which polisher handles a dictation, how long it may take, and what happens when it takes
 * longer. The routing tests put scripted models behind a real router and rule polisher, then
 * compare the outcome with the fallback notices caught from the notification center. The budget
 * tests turn word counts and providers into nanoseconds and check when no timer is wanted. The
 * race tests run a polish against its timer on the memory platform's loop and clock, so seconds
 * pass without waiting and a result arrives only once the loop is run.
 */
#include "SessionFakes.h"
#include "dictation/PolishPlan.h"
#include "dictation/session/PolishBudget.h"
#include "dictation/session/PolishRace.h"
#include "dictation/session/PolishRouter.h"
#include "platform/NotificationCenter.h"
#include "platform/memory/MemoryPlatform.h"
#include "polish/RuleBasedPolisher.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using testing::ScriptedLocalModel;
using testing::ScriptedSystemModel;

// Accepts every model answer except "REJECT", near the threshold when it says "NEAR".
std::optional<PolishRouter::Candidate> testValidator(const std::string& c, const std::string&, PostProcessProvider p) {
    // No candidate means the answer is refused. The router then treats the model as failed, just
    // as if it had thrown, and moves on to its fallback.
    if (c == "REJECT") return std::nullopt;
    // The second value comes out as the outcome's reason to force a preview. It differs by
    // provider, so a test can tell which model's answer was being judged.
    if (c.find("NEAR") != std::string::npos)
        return PolishRouter::Candidate{c, p == PostProcessProvider::localModel ? "mlx_provider_semantic_near_threshold"
                                                                              : "semantic_relevance_near_threshold"};
    return PolishRouter::Candidate{c, std::nullopt};
}

// Members are built in the order they are declared, so the models and the rules must stay above
// the router that is constructed from them. The tests change the scripts through the same shared
// pointers the router was given.
struct Routing : ::testing::Test {
    platform::memory::MemoryPlatform platform;
    std::shared_ptr<ScriptedSystemModel> system = std::make_shared<ScriptedSystemModel>();
    std::shared_ptr<ScriptedLocalModel> local = std::make_shared<ScriptedLocalModel>();
    RuleBasedPolisher rules;
    PolishRouter router{system, local, rules, &testValidator};
    std::vector<std::string> notices;
    std::vector<std::pair<std::string, std::string>> noticeProviders;  // requested, used
    platform::NotificationCenter::Token token{};

    void SetUp() override {
        // The observer captures this fixture, so it has to be removed in TearDown before the
        // fixture goes away. Otherwise a later notice would write into destroyed vectors.
        token = platform::NotificationCenter::defaultCenter().addObserver(
            "aiProviderFallback", [this](const platform::Notification& n) {
                // The lookups use at(), which throws on an absent key, so a notice without a
                // reason or without either provider id cannot pass unnoticed.
                notices.push_back(n.userInfo.at("reason"));
                noticeProviders.emplace_back(n.userInfo.at("requestedProviderId"), n.userInfo.at("usedProviderId"));
            });
    }
    void TearDown() override { platform::NotificationCenter::defaultCenter().removeObserver(token); }

    // The default text has no capital and no closing mark, so the clean-up has something visible
    // to do. Settings not set here keep their defaults.
    PolishRequest request(PostProcessProvider provider, std::string text = "so i think we should meet tomorrow") {
        PolishRequest r;
        r.text = std::move(text);
        r.provider = provider;
        r.fieldKind = FocusedFieldKind::standard;
        return r;
    }
};

// A failing model is present but throws when asked; an absent one reports itself unavailable. The
// router gives the two cases different reasons, "failed" and "unavailable".
enum class Model { answers, fails, absent };

// Each row sets both models, asks for one provider and names the one that should answer. For
// example, the system model asked for but failing, with the local model ready, gives "mlx_tamrin"
// and the reason "apple_intelligence_failed". If neither model can answer, the rules do the work.
// The local LLM row without a model goes straight to the rules with no notice, even though the
// system model would answer.
TEST_F(Routing, EveryProviderWithItsFallbacks) {
    struct Case {
        PostProcessProvider provider;
        Model systemModel;
        Model localModel;
        const char* providerId;
        const char* text;  // the expected text, or null for the rule-based text
        std::optional<std::string> notice;
        std::optional<std::string> forcePreview;
    };
    const Case cases[] = {
        {PostProcessProvider::systemModel, Model::answers, Model::answers, "apple_intelligence", "System answer.", {}, {}},
        {PostProcessProvider::systemModel, Model::absent, Model::answers, "mlx_tamrin", "Local answer.",
         "apple_intelligence_unavailable", {}},
        {PostProcessProvider::systemModel, Model::fails, Model::answers, "mlx_tamrin", "Local answer.",
         "apple_intelligence_failed", {}},
        {PostProcessProvider::systemModel, Model::fails, Model::absent, "rule_based", nullptr,
         "apple_intelligence_failed", "apple_intelligence_fallback"},
        {PostProcessProvider::systemModel, Model::absent, Model::absent, "rule_based", nullptr,
         "apple_intelligence_unavailable", {}},
        {PostProcessProvider::localModel, Model::answers, Model::answers, "mlx_tamrin", "Local answer.", {}, {}},
        {PostProcessProvider::localModel, Model::answers, Model::absent, "apple_intelligence", "System answer.",
         "vantrel_ai_unavailable", {}},
        {PostProcessProvider::localModel, Model::answers, Model::fails, "apple_intelligence", "System answer.",
         "vantrel_ai_failed", {}},
        {PostProcessProvider::localModel, Model::absent, Model::fails, "rule_based", nullptr, "vantrel_ai_failed", {}},
        {PostProcessProvider::localLLM, Model::answers, Model::answers, "mlx_tamrin", "Local answer.", {}, {}},
        {PostProcessProvider::localLLM, Model::answers, Model::absent, "rule_based", nullptr, {}, {}},
        {PostProcessProvider::ruleBased, Model::answers, Model::answers, "rule_based", nullptr, {}, {}},
    };
    for (const auto& c : cases) {
        // All rows share one fixture and one observer, so notices left from the row before would
        // spoil the count below.
        notices.clear();
        noticeProviders.clear();
        system->available = c.systemModel != Model::absent;
        // An empty answer makes the fake throw, which is how a row gets a model that is available
        // yet fails.
        system->answer = c.systemModel == Model::answers ? std::optional<std::string>("system answer") : std::nullopt;
        local->loaded = c.localModel != Model::absent;
        // Both flags must go down for an absent model. With the file still on disk, the router
        // would warm the model up, the fake would then load, and the row would test a working
        // model.
        local->onDisk = c.localModel != Model::absent;
        local->answer = c.localModel == Model::answers ? std::optional<std::string>("local answer") : std::nullopt;
        auto r = request(c.provider);
        const auto out = router.polish(r);
        SCOPED_TRACE(std::string(rawValue(c.provider)) + " -> " + c.providerId);
        EXPECT_EQ(out.providerId, c.providerId);
        // Rows without a text take their expectation from the same rule polisher followed by the
        // router's final clean-up, so this table does not depend on the wording of the rules. The
        // same clean-up explains why "system answer" is expected as "System answer.".
        const std::string expected =
            c.text ? std::string(c.text) : PolishRouter::finalCleanup(rules.polish(r.text, r.context).text);
        EXPECT_EQ(out.text, expected);
        // The count also catches a second notice for one dictation, and any notice where the
        // requested provider did the work itself.
        EXPECT_EQ(notices.size(), c.notice ? 1u : 0u);
        if (c.notice) {
            ASSERT_TRUE(out.fallbackReason);
            EXPECT_EQ(rawValue(*out.fallbackReason), *c.notice);
            EXPECT_EQ(notices.front(), *c.notice);
            // The notice names the provider that really did the work, so the banner can too.
            EXPECT_EQ(noticeProviders.front(), std::make_pair(std::string(rawValue(c.provider)), out.providerId));
        }
        // Falling to the rules does not force a preview by itself. Among these rows only a system
        // model that failed, with no local model to step in, does so; one that was absent does
        // not.
        EXPECT_EQ(out.forcePreviewReason, c.forcePreview);
    }
}

// What the views name as the next dictation's provider is what the router then uses, for every
// provider, availability, Safe Mode and polish level, as long as the models answer.
TEST_F(Routing, ThePlanNamesTheProviderThatPolishes) {
    // Both models are scripted to answer, because the plan is made from availability alone and
    // cannot foresee a failure during the polish.
    system->answer = "system answer";
    local->answer = "local answer";
    for (const auto provider : {PostProcessProvider::systemModel, PostProcessProvider::localModel,
                                PostProcessProvider::localLLM, PostProcessProvider::ruleBased})
        for (const bool systemModel : {true, false})
            for (const bool localModel : {true, false})
                for (const bool safeMode : {false, true})
                    for (const auto level : {PolishLevel::full, PolishLevel::minimal, PolishLevel::none}) {
                        system->available = systemModel;
                        local->loaded = local->onDisk = localModel;
                        auto r = request(provider);
                        r.settings.safeModeEnabled = safeMode;
                        r.settings.polishLevel = level;
                        // The plan gets the same availability that was just given to the fakes. If
                        // the two were to differ, the comparison below would say nothing about the
                        // router.
                        const auto planned = plannedPolishProvider(r.settings, rawValue(provider), {systemModel, localModel});
                        // The call counter keeps growing over all the combinations, so Safe Mode
                        // is checked against its value just before this polish rather than against
                        // zero.
                        const int localCalls = local->calls;
                        const auto out = router.polish(r);
                        SCOPED_TRACE(std::string(rawValue(provider)) + (systemModel ? " system" : "") +
                                     (localModel ? " local" : "") + (safeMode ? " safe" : "") + " level " +
                                     std::to_string(static_cast<int>(level)));
                        // An empty plan stands for the rule-based result, which the next check
                        // allows only at level none. At the other levels the plan must name a
                        // provider, even if that is the rule-based one.
                        EXPECT_EQ(planned ? std::string(rawValue(*planned)) : std::string("rule_based"), out.providerId);
                        EXPECT_EQ(planned.has_value(), level != PolishLevel::none);
                        if (safeMode) {
                            EXPECT_EQ(local->calls, localCalls) << "Safe Mode reached the local model";
                        }
                    }
}

// The request is changed step by step, and each light path is switched on after the one before it
// was switched off, so one condition at a time is responsible for the result. The system model is
// available and scripted throughout, so the zero call count at the end covers all of these paths.
TEST_F(Routing, LightPathsNeverAskAModel) {
    system->answer = "system answer";
    auto r = request(PostProcessProvider::systemModel, "  hello\nthere  ");
    r.settings.postProcessEnabled = false;
    // With post-processing off the text is still trimmed, capitalised and closed with a full stop,
    // but its line break survives.
    EXPECT_EQ(router.polish(r), (PolishOutcome{"Hello\nthere.", "rule_based", std::nullopt, std::nullopt}));
    r.settings.postProcessEnabled = true;
    r.settings.polishLevel = PolishLevel::none;
    EXPECT_EQ(router.polish(r).text, "Hello there.");  // two lines become one
    r.settings.polishLevel = PolishLevel::full;
    r.veryLowConfidence = true;
    EXPECT_EQ(router.polish(r).providerId, "rule_based");
    r.veryLowConfidence = false;
    // In a secure field only the outer spaces go. A capital or a full stop added to a password
    // would make it wrong, so the usual finish must not run here.
    r.fieldKind = FocusedFieldKind::secure;
    r.text = "  hunter2 correct horse ";
    EXPECT_EQ(router.polish(r), (PolishOutcome{"hunter2 correct horse", "rule_based", std::nullopt, std::nullopt}));
    EXPECT_EQ(system->calls, 0);
    // Empty text must stay empty: the finish that closes a sentence must not leave a lone full
    // stop.
    auto empty = request(PostProcessProvider::systemModel, "");
    empty.settings.postProcessEnabled = false;
    EXPECT_EQ(router.polish(empty).text, "");
}

// The model could answer, but a stale session must not spend time on it. The router still returns
// a complete rule-based outcome, so the caller has no empty case to handle.
TEST_F(Routing, StaleSessionAbandonsTheModels) {
    system->answer = "system answer";
    auto r = request(PostProcessProvider::systemModel);
    r.isStale = [] { return true; };
    const auto out = router.polish(r);
    EXPECT_EQ(out.providerId, "rule_based");
    EXPECT_EQ(system->calls, 0);
}

TEST_F(Routing, LocalModelOnDiskIsWarmedOnceAndRejectedOutputFallsBack) {
    // On disk but not yet loaded, which is the state that makes the router warm the model up
    // before asking it. The fake then stays loaded for the second request.
    local->onDisk = true;
    local->answer = "Local NEAR answer";
    system->available = false;
    auto out = router.polish(request(PostProcessProvider::localModel));
    EXPECT_EQ(local->warmUps, 1);
    EXPECT_EQ(out.providerId, "mlx_tamrin");
    EXPECT_EQ(out.forcePreviewReason, "mlx_provider_semantic_near_threshold");

    // The model does answer this time, but the validator refuses the text. With the system model
    // unavailable too, the rules are what remains.
    local->answer = "REJECT";
    out = router.polish(request(PostProcessProvider::localModel));
    EXPECT_EQ(out.providerId, "rule_based");
    EXPECT_EQ(rawValue(*out.fallbackReason), "vantrel_ai_failed");

    // The file is on disk, but the warm-up no longer loads it. The model is never asked for text,
    // so the reason is "unavailable" and not "failed".
    local->loaded = false;
    local->warmUpLoads = false;
    out = router.polish(request(PostProcessProvider::localModel));
    EXPECT_EQ(rawValue(*out.fallbackReason), "vantrel_ai_unavailable");
}

// The budget rises in steps with the word count, and the rows sit on both sides of the steps. For
// the system model 20 words give 2 s, 80 give 4 s and 81 give 6 s; for the local model the step
// from 20 to 21 words goes from 3 s to 5 s.
TEST(PolishBudgetTest, BudgetTable) {
    // Each word is followed by a space, so the text ends in one. Counting spaces or empty pieces
    // instead of words would push the boundary rows over their step.
    auto words = [](int n) {
        std::string t;
        for (int i = 0; i < n; ++i) t += "word ";
        return t;
    };
    struct Case {
        std::optional<PostProcessProvider> provider;
        int words;
        // Written in seconds to be readable; the budget itself is a whole number of nanoseconds,
        // so 2.5 becomes 2,500,000,000.
        double seconds;
    };
    const Case cases[] = {
        {PostProcessProvider::localModel, 20, 3},   {PostProcessProvider::localModel, 21, 5},
        {PostProcessProvider::localModel, 81, 7},   {PostProcessProvider::systemModel, 20, 2},
        {PostProcessProvider::systemModel, 80, 4}, {PostProcessProvider::systemModel, 81, 6},
        {PostProcessProvider::localLLM, 1, 2.5},   {PostProcessProvider::localLLM, 50, 4.5},
        {PostProcessProvider::localLLM, 100, 6.5}, {PostProcessProvider::ruleBased, 80, 0.5},
        {PostProcessProvider::ruleBased, 81, 2.5}, {std::nullopt, 5, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PolishBudget::polishTimeout(words(c.words), c.provider), static_cast<std::uint64_t>(c.seconds * 1e9))
            << c.words;
    // Three words split by a newline and a tab stay in the shortest system model budget.
    EXPECT_EQ(PolishBudget::polishTimeout("one\ntwo\tthree", PostProcessProvider::systemModel), 2'000'000'000u);
    // Any white space separates words, the ideographic space too: 21 words take the longer budget.
    std::string ideographic = "word";
    // One word plus twenty more makes 21. If the ideographic space did not separate words, the
    // text would count as a single word and get 2 s instead of 4 s.
    for (int i = 0; i < 20; ++i) ideographic += "\u3000word";
    EXPECT_EQ(PolishBudget::polishTimeout(ideographic, std::nullopt), 4'000'000'000u);

    // The provider that runs decides, not the global setting: a model chosen for one application
    // keeps its budget under a global rule-based choice.
    using P = PostProcessProvider;
    AppSettings s;
    const auto ai = P::systemModel;
    EXPECT_FALSE(PolishBudget::shouldPolishWithoutTimeout(s, false, ai));
    // The flag alone is enough to drop the timer, even for a model; the line before shows the same
    // settings and provider keeping it.
    EXPECT_TRUE(PolishBudget::shouldPolishWithoutTimeout(s, true, ai));
    EXPECT_TRUE(PolishBudget::shouldPolishWithoutTimeout(s, false, P::ruleBased));
    s.postProcessProviderId = "rule_based";
    EXPECT_FALSE(PolishBudget::shouldPolishWithoutTimeout(s, false, P::localModel));
    EXPECT_TRUE(PolishBudget::shouldPolishWithoutTimeout(s, false, P::ruleBased));
    // At the minimal level no timer is wanted, whichever provider is named, here the system model.
    s.polishLevel = PolishLevel::minimal;
    EXPECT_TRUE(PolishBudget::shouldPolishWithoutTimeout(s, false, ai));
    // The level goes back to full so that the switched-off post-processing is the only thing left
    // that can drop the timer.
    s.polishLevel = PolishLevel::full;
    s.postProcessEnabled = false;
    EXPECT_TRUE(PolishBudget::shouldPolishWithoutTimeout(s, false, ai));
}

// Each test starts one race and reads what was delivered and how often. The count matters as much
// as the result, since both the polish and the timer could try to deliver.
struct Race : ::testing::Test {
    platform::memory::MemoryPlatform platform;
    std::optional<PolishRaceResult> result;
    int deliveries = 0;

    // `owner` stands for what the callback holds in the application: the dictation's session.
    std::shared_ptr<PolishRace> start(double polishCost, double budgetSeconds, bool* sawCancel = nullptr,
                                      std::shared_ptr<void> owner = nullptr) {
        auto clock = platform.clock;
        return PolishRace::start(
            platform.loop->makeSerialQueue("race"), static_cast<std::uint64_t>(budgetSeconds * 1e9),
            [clock, polishCost, sawCancel](const std::function<bool()>& cancelled) {
                // The polish moves the shared fake clock while it runs, so a cost of 3 s against a
                // budget of 2 s is overdue when it returns, without any real waiting.
                clock->advance(platform::Duration(polishCost));
                if (sawCancel) *sawCancel = cancelled();
                return PolishOutcome{"AI text.", "apple_intelligence", std::nullopt, std::nullopt};
            },
            [] { return PolishOutcome{"Rule text.", "rule_based", std::nullopt, std::nullopt}; },
            [this, owner = std::move(owner)](PolishRaceResult r) {
                ++deliveries;
                result = std::move(r);
            });
    }
};

TEST_F(Race, PolishInsideItsBudgetWinsAndTheTimerNeverFires) {
    start(1.0, 2.0);
    platform.loop->runUntilIdle();
    // Goes well past the 2 s budget after the polish has delivered, to give a timer that was still
    // armed the chance to deliver a second time.
    platform.loop->advance(platform::Duration(5));
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->timedOut);
    EXPECT_EQ(result->outcome.text, "AI text.");
    EXPECT_EQ(deliveries, 1);
    EXPECT_EQ(platform.loop->pendingCount(), 0u);  // the losing timer was cancelled
}

TEST_F(Race, TimerWinsOverASlowPolishWhoseTextIsDropped) {
    start(3.0, 2.0);
    platform.loop->runUntilIdle();
    platform.loop->advance(platform::Duration(5));
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->timedOut);
    EXPECT_EQ(result->outcome.text, "Rule text.");
    EXPECT_EQ(result->outcome.providerId, "rule_based");
    // The fallback outcome above carries no preview reason. The race adds this one, so text that
    // replaced a late model answer is shown before it is used.
    EXPECT_EQ(result->outcome.forcePreviewReason, "polish_timeout");
    EXPECT_EQ(deliveries, 1);
}

// The session holds its race and the race's callback holds the session: a race called off lets go
// of the callback at once, or every dictation cancelled while it was polished would stay for good.
TEST_F(Race, CancelledRaceDeliversNothingAndLetsGoOfItsOwner) {
    // The pointer is moved into the race below, so the weak pointer watches an object that nothing
    // in this test still owns.
    auto owner = std::make_shared<int>(0);
    const std::weak_ptr<int> watched = owner;
    auto race = start(0.5, 2.0, nullptr, std::move(owner));
    race->cancel();
    // Checked before the loop runs and while the test still holds the race. The release must
    // therefore come from the cancel itself, not from a later task or from the race being
    // destroyed.
    EXPECT_TRUE(watched.expired());
    platform.loop->runUntilIdle();
    platform.loop->advance(platform::Duration(5));
    EXPECT_EQ(deliveries, 0);
}

}  // namespace
}  // namespace vantrel
