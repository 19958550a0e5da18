/*
 * Checks that the adapter and AppState share one settings document: a value written through either
 * is read back through the other.
 */
#include "ai/AppStateLocalModelSettings.h"
#include "app/AppState.h"
#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

using namespace vantrel;
using namespace vantrel::platform::memory;

TEST(AppStateLocalModelSettings, ReadsAndWritesTheSettingsDocument) {
    MemoryPlatform platform;
    AppState state;
    AppStateLocalModelSettings settings(state);
    state.updateSetting(&AppSettings::postProcessProviderId, std::string("mlx_tamrin"));
    auto now = settings.current();
    EXPECT_EQ(now.postProcessProviderId, "mlx_tamrin");
    EXPECT_EQ(now.localModelTier, state.settings().localModelTier);

    settings.setTier("lite");
    settings.setDownloaded(true);
    // Runs whatever the setters queued, so the checks below hold whether a write lands at once or
    // through the loop.
    platform.loop->runUntilIdle();
    EXPECT_EQ(state.settings().localModelTier, "lite");
    EXPECT_TRUE(state.settings().localModelDownloaded);
    now = settings.current();
    EXPECT_EQ(now.localModelTier, "lite");
    EXPECT_TRUE(now.localModelDownloaded);
}
