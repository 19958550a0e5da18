/*
 * Checks a warm-up from start to completion by reading the platform log and the services' own
 * state. warmUp() only begins the work, and platform.loop->runUntilIdle() carries it to its end.
 * What is logged before the loop runs therefore tells a joined call from a new one.
 */
#include "LocalModelFixture.h"
#include "ai/AIWarmupService.h"
#include "ai/SystemModelService.h"
#include "platform/memory/ScriptedSystemLanguageModel.h"

#include <gtest/gtest.h>

using namespace vantrel;
using namespace vantrel::platform;
using namespace vantrel::platform::memory;
using vantrel::testing::LocalModelFixture;

namespace {

class WarmupTest : public LocalModelFixture {
protected:
    int linesContaining(const std::string& text) {
        // Counts lines, not occurrences, so a message logged twice is told apart from one logged
        // once, which log->contains() cannot do.
        int n = 0;
        for (const auto& line : platform.log->lines())
            if (line.line.find(text) != std::string::npos) ++n;
        return n;
    }

    // Held here as well as in Services, so a test can read its availabilityChecks() afterwards. It
    // takes effect only in a test that installs it.
    std::shared_ptr<ScriptedSystemLanguageModel> systemModel = std::make_shared<ScriptedSystemLanguageModel>();
    SystemModelService systemModelService{SystemModelDiagnostics::make()};
};

}  // namespace

TEST_F(WarmupTest, CallsDuringAWarmUpJoinIt) {
    Platform::update([&](Services& s) { s.systemLanguageModel = systemModel; });
    useModel(vantrel::testing::tinyScriptedModel());
    auto local = makeService();
    AIWarmupService warmup(systemModelService, *local);

    warmup.warmUp();
    // The loop has not run since the first call, so that warm-up is still in flight and this one
    // logs no second start.
    warmup.warmUp();
    EXPECT_TRUE(warmup.isWarmingUp());
    EXPECT_EQ(linesContaining("[INFO] AI warm-up started"), 1);
    EXPECT_EQ(linesContaining("[INFO] AI warm-up coalesced; warm-up already in flight"), 1);

    platform.loop->runUntilIdle();
    EXPECT_FALSE(warmup.isWarmingUp());
    EXPECT_EQ(linesContaining("[INFO] AI warm-up completed"), 1);
    EXPECT_EQ(linesContaining("[INFO] Apple Intelligence warm-up: available=true"), 1);
    EXPECT_EQ(linesContaining("[INFO] Vantrel AI warm-up: reWarmInBackground dispatched"), 1);
    EXPECT_TRUE(local->isModelLoaded());

    // The next one starts afresh; the cached availability is not asked again.
    warmup.warmUp();
    platform.loop->runUntilIdle();
    EXPECT_EQ(linesContaining("[INFO] AI warm-up started"), 2);
    EXPECT_EQ(linesContaining("[INFO] AI warm-up completed"), 2);
    EXPECT_EQ(systemModel->availabilityChecks(), 1);
}

TEST_F(WarmupTest, WithoutASystemModelOnlyTheLocalHalfWorks) {
    settings->set({"apple_intelligence", true, "pro", false});
    auto local = makeService();
    AIWarmupService warmup(systemModelService, *local);
    warmup.warmUp();
    platform.loop->runUntilIdle();
    EXPECT_FALSE(platform.log->contains("Apple Intelligence warm-up"));
    EXPECT_EQ(linesContaining("[INFO] AI warm-up completed"), 1);
    // Completion does not imply a loaded model: the warm-up has logged its end while the local
    // service stays unloaded.
    EXPECT_FALSE(local->isModelLoaded());
}
