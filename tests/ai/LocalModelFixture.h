#pragma once

#include "ai/LlamaCppTamrinService.h"
#include "ai/MemoryTamrinSettings.h"
#include "platform/memory/MemoryPlatform.h"
#include "polish/IntelligenceContext.h"
#include "ScopedEnvironment.h"
#include "TinyModels.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vantrel::testing {

// A local model service on the in-memory platform with settings of its own; the status box records
// every status it is given.
class LocalModelFixture : public ::testing::Test {
protected:
    LocalModelFixture() {
        // One decoding thread: a tiny model gains nothing from more, and on a busy machine the
        // threads of the CPU backend spend their time waiting for each other.
        platform.info->processors_ = 1;
        statusBox->addObserver([this](TamrinModelStatus s) { statuses.push_back(s); });
    }

    std::unique_ptr<LlamaCppTamrinService> makeService(LlamaCppTamrinService::Dependencies extra = {}) {
        extra.settings = settings;
        extra.statusBox = statusBox;
        if (!extra.availableDiskSpace) extra.availableDiskSpace = [] { return std::optional<std::uint64_t>(1ull << 40); };
        return std::make_unique<LlamaCppTamrinService>(std::move(extra));
    }

    // Points every tier at `model` through the smoke-test variable.
    void useModel(const std::filesystem::path& model) {
        override_.reset();
        override_ = std::make_unique<ScopedEnvironment>(LlamaCppTamrinService::kSmokeTestModelVariable, model.string());
    }

    std::vector<TamrinModelStatus> publishedStatuses() {
        platform.loop->runUntilIdle();
        return statuses;
    }

    platform::memory::MemoryPlatform platform;
    ScopedEnvironment noOverride{LlamaCppTamrinService::kSmokeTestModelVariable, std::nullopt};
    std::shared_ptr<MemoryTamrinSettings> settings =
        std::make_shared<MemoryTamrinSettings>(TamrinSettingsSnapshot{"mlx_tamrin", true, "pro", false});
    std::shared_ptr<TamrinStatusBox> statusBox = std::make_shared<TamrinStatusBox>();
    std::vector<TamrinModelStatus> statuses;
    IntelligenceContext context;

private:
    std::unique_ptr<ScopedEnvironment> override_;
};

}  // namespace vantrel::testing
