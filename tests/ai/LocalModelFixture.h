#pragma once

#include "ScopedEnvironment.h"
#include "TinyModels.h"
#include "ai/LocalModelError.h"
#include "ai/LocalModelService.h"
#include "ai/MemoryLocalModelSettings.h"
#include "platform/memory/MemoryPlatform.h"
#include "polish/IntelligenceContext.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vantrel::testing {

// The code of the LocalModelError `call` throws; a failure of the test when it throws none.
inline LocalModelError::Code failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const LocalModelError& e) {
        return e.code();
    }
    ADD_FAILURE() << "no LocalModelError";
    return LocalModelError::Code::downloadFailed;
}

// A local model service on the in-memory platform with settings of its own; the status box records
// every status it is given.
class LocalModelFixture : public ::testing::Test {
protected:
    LocalModelFixture() {
        // One decoding thread: a tiny model gains nothing from more, and on a busy machine the
        // threads of the CPU backend spend their time waiting for each other.
        platform.info->processors_ = 1;
        statusBox->addObserver([this](LocalModelStatus s) { statuses.push_back(s); });
    }

    std::unique_ptr<LocalModelService> makeService(LocalModelService::Dependencies extra = {}) {
        extra.settings = settings;
        extra.statusBox = statusBox;
        if (!extra.availableDiskSpace) extra.availableDiskSpace = [](const std::filesystem::path&) { return std::optional<std::uint64_t>(1ull << 40); };
        return std::make_unique<LocalModelService>(std::move(extra));
    }

    // Points every tier at `model` through the smoke-test variable.
    void useModel(const std::filesystem::path& model) {
        override_.reset();
        override_ = std::make_unique<ScopedEnvironment>(LocalModelService::kSmokeTestModelVariable, model.string());
    }

    std::vector<LocalModelStatus> publishedStatuses() {
        platform.loop->runUntilIdle();
        return statuses;
    }

    platform::memory::MemoryPlatform platform;
    ScopedEnvironment noOverride{LocalModelService::kSmokeTestModelVariable, std::nullopt};
    std::shared_ptr<MemoryLocalModelSettings> settings =
        std::make_shared<MemoryLocalModelSettings>(LocalModelSettingsSnapshot{"mlx_tamrin", true, "pro", false});
    std::shared_ptr<LocalModelStatusBox> statusBox = std::make_shared<LocalModelStatusBox>();
    std::vector<LocalModelStatus> statuses;
    IntelligenceContext context;

private:
    std::unique_ptr<ScopedEnvironment> override_;
};

}  // namespace vantrel::testing
