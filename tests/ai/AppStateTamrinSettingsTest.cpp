/*
 * Checks that this adapter is a view of the settings held by AppState and keeps no stale copy, by
 * writing on one side and reading on the other.
 */
#include "ai/AppStateTamrinSettings.h"
#include "app/AppState.h"
#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

using namespace vantrel;
using namespace vantrel::platform::memory;

TEST(AppStateTamrinSettings, ReadsAndWritesTheSettingsDocument) {
    MemoryPlatform platform;
    AppState state;
    AppStateTamrinSettings settings(state);
    state.updateSetting(&AppSettings::postProcessProviderId, std::string("mlx_tamrin"));
    auto now = settings.current();
    EXPECT_EQ(now.postProcessProviderId, "mlx_tamrin");
    EXPECT_EQ(now.mlTamrinModelSize, state.settings().mlTamrinModelSize);

    settings.setModelSize("lite");
    settings.setDownloaded(true);
    // Lets work queued by the two setters finish before either side is read.
    platform.loop->runUntilIdle();
    EXPECT_EQ(state.settings().mlTamrinModelSize, "lite");
    EXPECT_TRUE(state.settings().mlTamrinDownloaded);
    now = settings.current();
    EXPECT_EQ(now.mlTamrinModelSize, "lite");
    EXPECT_TRUE(now.mlTamrinDownloaded);
}
