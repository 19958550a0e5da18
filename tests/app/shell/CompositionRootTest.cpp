// The composition root on the in-memory platform. One root per process (it installs the process's
// services), so the suite shares it.
#include "app/shell/CompositionRoot.h"

#include "ai/AIWarmupService.h"
#include "ai/LocalLLMService.h"
#include "ai/LocalModelStatus.h"
#include "ai/SystemModelDiagnostics.h"
#include "ai/SystemModelService.h"
#include "app/AlertPresenter.h"
#include "app/AppState.h"
#include "app/LatencyTelemetryService.h"
#include "app/ServiceWiring.h"
#include "app/StorageFailureNotice.h"
#include "app/shell/GhostWindowCleaner.h"
#include "dictation/ClipboardService.h"
#include "dictation/ShortcutService.h"
#include "dictation/SmartContextService.h"
#include "dictation/session/DictationService.h"
#include "history/HistoryService.h"
#include "platform/memory/MemoryPlatform.h"
#include "polish/CorrectionMemoryService.h"
#include "polish/RuleBasedPolisher.h"
#include "speech/AudioFeedbackService.h"
#include "speech/AudioService.h"
#include "speech/TranscriptionService.h"
#include "speech/WorkflowMemoryService.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vantrel;
using namespace vantrel::platform::memory;

namespace {

std::vector<std::string>& faults() {
    static std::vector<std::string> f;
    return f;
}

class CompositionRootTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        platform_ = new MemoryPlatform;
        ServiceWiring::setFaultHandlerForTesting([](const std::string& m) { faults().push_back(m); });
        root_ = new CompositionRoot({platform_->paths->root() / "history.sqlite", {}}, {});
        root_->build();
        platform_->loop->runUntilIdle();
    }
    static MemoryPlatform* platform_;
    static CompositionRoot* root_;
};
MemoryPlatform* CompositionRootTest::platform_ = nullptr;
CompositionRoot* CompositionRootTest::root_ = nullptr;

}  // namespace

TEST_F(CompositionRootTest, BuildsEachServiceOnceAndEveryAccessorReachesIt) {
    EXPECT_TRUE(faults().empty()) << faults().front();
    EXPECT_EQ(&AppState::shared(), root_->appState.get());
    EXPECT_EQ(&HistoryService::shared(), root_->history.get());
    EXPECT_EQ(&LocalModelService::shared(), root_->localModel.get());
    EXPECT_EQ(TranscriptionService::sharedInstance(), root_->transcription);
    EXPECT_EQ(AudioService::sharedInstance(), root_->audio);
    EXPECT_EQ(ShortcutService::shared(), root_->shortcuts);
    EXPECT_EQ(&DictationService::shared(), root_->dictation.get());
    EXPECT_EQ(&SystemModelService::shared(), root_->systemModel.get());
    EXPECT_EQ(&LocalLLMService::shared(), root_->localServer.get());
    EXPECT_EQ(&AlertPresenter::shared(), root_->alerts.get());
    EXPECT_EQ(&CorrectionMemoryService::shared(), root_->correctionMemory.get());
    EXPECT_EQ(&WorkflowMemoryService::shared(), root_->workflowMemory.get());
    EXPECT_EQ(SmartContextService::shared(), root_->smartContext);
    EXPECT_EQ(ClipboardService::shared(), root_->clipboard);
    // Built by the root and reached only through their accessors: none may build one now.
    AIWarmupService::shared();
    AudioFeedbackService::shared();
    LatencyTelemetryService::shared();
    RuleBasedPolisher::shared();
    StorageFailureNotice::shared();
    SystemModelDiagnostics::shared();
    GhostWindowCleaner::shared();
    EXPECT_EQ(LocalModelStatusBox::shared(), LocalModelService::Dependencies{}.statusBox);
    EXPECT_TRUE(faults().empty()) << faults().front();
}

TEST_F(CompositionRootTest, TheStateHoldsTheRealArchiveAndModel) {
    const auto& deps = root_->appState->dependencies();
    EXPECT_EQ(deps.localModel.get(), static_cast<LocalModelControl*>(root_->localModel.get()));
    ASSERT_TRUE(root_->history->saveEntry("kept in the archive"));
    const auto recent = deps.history->fetchRecent(5);
    ASSERT_EQ(recent.size(), 1u);
    EXPECT_EQ(recent[0].originalText, "kept in the archive");
}

TEST_F(CompositionRootTest, TheRecognizerReadsTheSettingsOfTheState) {
    root_->appState->updateSetting(&AppSettings::protectedWords, std::vector<std::string>{"Vantrelix"});
    platform_->loop->runUntilIdle();
    const auto hints = root_->transcription->contextualStrings();
    EXPECT_NE(std::find(hints.begin(), hints.end(), "Vantrelix"), hints.end());
}

TEST_F(CompositionRootTest, AServiceBuiltWithDefaultsAfterTheClaimIsAFault) {
    struct Probe {};
    SharedServiceSlot<Probe> slot("Probe");
    faults().clear();
    slot.get([] { return std::make_shared<Probe>(); });
    ASSERT_EQ(faults().size(), 1u);
    EXPECT_NE(faults()[0].find("Probe was built with defaults"), std::string::npos);
    slot.install(std::make_shared<Probe>());
    ASSERT_EQ(faults().size(), 2u);
    EXPECT_NE(faults()[1].find("installed after a default"), std::string::npos);
    faults().clear();

    // Installed first, nothing is reported.
    SharedServiceSlot<Probe> wired("Wired");
    const auto mine = std::make_shared<Probe>();
    wired.install(mine);
    EXPECT_EQ(wired.get([] { return std::make_shared<Probe>(); }), mine);
    EXPECT_TRUE(faults().empty());
}

TEST_F(CompositionRootTest, QuittingBuildsNoService) {
    faults().clear();
    VantrelAppDelegate delegate(root_->delegateDependencies());
    delegate.applicationWillTerminate();
    platform_->loop->runUntilIdle();
    EXPECT_TRUE(faults().empty()) << faults().front();
}
