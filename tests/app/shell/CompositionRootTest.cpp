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
#include "platform/memory/MemoryAudioEngine.h"
#include "platform/memory/MemoryPasteboard.h"
#include "platform/memory/MemoryPlatform.h"
#include "platform/memory/RecordingKeyEvents.h"
#include "platform/memory/ScriptedSpeechRecognizer.h"
#include "platform/memory/SettableAccessibility.h"
#include "platform/memory/SettableWorkspace.h"
#include "polish/CorrectionMemoryService.h"
#include "polish/RuleBasedPolisher.h"
#include "speech/AudioFeedbackService.h"
#include "speech/AudioService.h"
#include "speech/TranscriptionService.h"
#include "speech/WorkflowMemoryService.h"

#include <gtest/gtest.h>

#include <chrono>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace vantrel;
using namespace vantrel::platform::memory;

namespace {

std::vector<std::string>& faults() {
    static std::vector<std::string> f;
    return f;
}

// Another process that holds `file` the way a Vantrel process holds the recording it works with,
// until it is killed. Its pid, or -1.
pid_t holdInAnotherProcess(const std::filesystem::path& file) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        const char answer = fd >= 0 && ::flock(fd, LOCK_SH) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char answer = 'n';
    const bool held = child > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
    ::close(ready[0]);
    if (!held && child > 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    return held ? child : -1;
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

// The temporary folder is shared by every Vantrel process of the user (the command-line tool, a
// run restarted after a crash): a sweep keeps what a live process holds (this one mid-dictation,
// another one's) and what a history entry points to, and takes what nobody owns.
TEST_F(CompositionRootTest, TheRecordingSweepKeepsHeldAndReferencedRecordings) {
    namespace fs = std::filesystem;
    const fs::path folder = platform_->paths->temporary();
    const auto make = [&](const std::string& name) {
        std::ofstream(folder / name) << "audio";
        return folder / name;
    };
    const fs::path leftover = make("recording_LEFT.caf");
    const fs::path leftoverSlice = make("vantrel-slice-LEFT.caf");
    const fs::path referenced = make("recording_KEPT.caf");
    ASSERT_TRUE(root_->history->saveEntry("dictated", std::nullopt, 1.0, std::nullopt, referenced.string()));
    const fs::path otherProcess = make("recording_OTHER.caf");
    pid_t holder = holdInAnotherProcess(otherProcess);
    ASSERT_GT(holder, 0);
    // Whatever fails below, the other process does not outlive the test.
    const std::shared_ptr<void> endHolder(nullptr, [&holder](void*) {
        if (holder <= 0) return;
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
    });
    const auto microphone = std::make_shared<platform::memory::MemoryAudioEngine>();
    microphone->setInputFormat(platform::AudioFormat{16000, 1});
    platform::Platform::update([&](platform::Services& s) { s.audioEngine = microphone; });
    root_->audio->startRecording();
    const fs::path recording = *root_->audio->audioFileURL();

    const auto services = root_->delegateDependencies().services;
    services.sweepLeftoverRecordings();
    for (const auto& kept : {referenced, otherProcess, recording}) EXPECT_TRUE(fs::exists(kept)) << kept;
    for (const auto& gone : {leftover, leftoverSlice}) EXPECT_FALSE(fs::exists(gone)) << gone;

    // Killed, the other process leaves its recording unowned; this one's stays while it is in use.
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    holder = -1;
    root_->audio->stopRecording();
    services.sweepLeftoverRecordings();
    EXPECT_FALSE(fs::exists(otherProcess));
    for (const auto& kept : {referenced, recording}) EXPECT_TRUE(fs::exists(kept)) << kept;
}

// No recording of the user's voice outlives its use by more than an hour: once that old, a
// recording goes whether or not a history entry names it. What a live process still uses stays,
// whichever settings folder that Vantrel runs on (the temporary folder is the user's, shared by
// all of them): its recording, and a transcription slice while it is read.
TEST_F(CompositionRootTest, AnHourOldRecordingGoesEvenWhenHistoryNamesItUnlessAProcessUsesIt) {
    namespace fs = std::filesystem;
    const fs::path folder = platform_->paths->temporary();
    const auto anHourAndAMinuteAgo =
        std::chrono::file_clock::from_sys(platform_->clock->wallNow() - std::chrono::minutes(61));
    const auto make = [&](const std::string& name) {
        std::ofstream(folder / name) << "audio";
        fs::last_write_time(folder / name, anHourAndAMinuteAgo);
        return folder / name;
    };
    const fs::path named = make("recording_NAMED.caf");
    ASSERT_TRUE(root_->history->saveEntry("dictated", std::nullopt, 1.0, std::nullopt, named.string()));
    const fs::path young = folder / "recording_YOUNG.caf";
    std::ofstream(young) << "audio";
    ASSERT_TRUE(root_->history->saveEntry("dictated", std::nullopt, 1.0, std::nullopt, young.string()));
    // Another Vantrel (its own settings folder) mid-dictation: its recording and the slice it reads.
    const fs::path othersRecording = make("recording_OTHERS.caf");
    const fs::path othersSlice = make("vantrel-slice-OTHERS.caf");
    pid_t holders[2] = {holdInAnotherProcess(othersRecording), holdInAnotherProcess(othersSlice)};
    const std::shared_ptr<void> endHolders(nullptr, [&holders](void*) {
        for (const pid_t holder : holders) {
            if (holder <= 0) continue;
            ::kill(holder, SIGKILL);
            ::waitpid(holder, nullptr, 0);
        }
    });
    ASSERT_GT(holders[0], 0);
    ASSERT_GT(holders[1], 0);

    root_->delegateDependencies().services.sweepLeftoverRecordings();
    EXPECT_FALSE(fs::exists(named));
    for (const auto& kept : {young, othersRecording, othersSlice}) EXPECT_TRUE(fs::exists(kept)) << kept;
    fs::remove(young);
}

// While a dictation records, its shortcut's keys are down: a copy chord sent then would reach the
// application with them (a terminal's program as an interrupt), and the dictation's paste is still
// to use the clipboard. The rewrite shortcut's selection read waits until the dictation is over and
// the keys are up; only then is the copy chord sent.
TEST_F(CompositionRootTest, TheSelectionIsReadOnceTheRecordingDictationIsOver) {
    auto keys = std::make_shared<RecordingKeyEvents>();
    auto pasteboard = std::make_shared<MemoryPasteboard>();
    auto workspace = std::make_shared<SettableWorkspace>(platform_->loop);
    workspace->setFrontmost(platform::RunningApplication{"org.gnome.TextEditor", "Text Editor", 42, false});
    platform::Platform::update([&](platform::Services& s) {
        s.keyEvents = keys;
        s.pasteboard = pasteboard;
        s.workspace = workspace;
        s.accessibility = std::make_shared<SettableAccessibility>();
        s.speechRecognizer = std::make_shared<ScriptedSpeechRecognizer>();
    });
    // The editor answers the copy chord with its selection.
    keys->setOnPost([&](const RecordingKeyEvents::Posted& posted) {
        if (posted.keyCode == platform::VirtualKey::c)
            pasteboard->putContentFromAnotherApp(textContent("selected words"));
    });
    const auto services = root_->delegateDependencies().services;
    services.startDictation();
    platform_->loop->runUntilIdle();
    ASSERT_TRUE(services.isDictating()) << [] {
        std::string all;
        for (const auto& l : platform_->log->lines()) all += l.line + "\n";
        return all;
    }();

    std::optional<SelectedText> read;
    services.readSelectedText([&](SelectedText s) { read = s; });
    platform_->loop->advance(platform::Duration{1});
    EXPECT_TRUE(keys->posted().empty());
    EXPECT_EQ(read, std::nullopt);
    services.cancelDictation();  // Escape, the shortcut still down
    platform_->loop->advance(platform::Duration{1});
    EXPECT_TRUE(keys->posted().empty());
    services.stopDictation();  // its key comes up
    platform_->loop->advance(platform::Duration{2});
    ASSERT_EQ(keys->posted().size(), 1u);
    EXPECT_EQ(read, (SelectedText{"selected words", false}));
}

// A quit while a paste's restore is still due: the dictation gives the user's own content back
// first, and that (not the dictated text) is what the clipboard manager keeps once Vantrel is gone.
TEST_F(CompositionRootTest, AQuitHandsTheUsersOwnClipboardToTheClipboardManager) {
    auto keys = std::make_shared<RecordingKeyEvents>();
    auto pasteboard = std::make_shared<MemoryPasteboard>();
    platform::Platform::update([&](platform::Services& s) {
        s.keyEvents = keys;
        s.pasteboard = pasteboard;
        s.workspace = std::make_shared<SettableWorkspace>(platform_->loop);
        s.accessibility = std::make_shared<SettableAccessibility>();
    });
    pasteboard->setClipboardManagerRuns(true);
    pasteboard->putContentFromAnotherApp(textContent("what the user copied"));
    root_->clipboard->paste("the dictated text", ClipboardHandling::preserveContent, [](PasteResult) {});
    platform_->loop->advance(platform::Duration{0.1});
    ASSERT_EQ(keys->posted().size(), 1u);
    ASSERT_TRUE(root_->clipboard->hasPendingRestore());

    platform_->log->clear();
    VantrelAppDelegate(root_->delegateDependencies()).applicationWillTerminate();
    const auto kept = pasteboard->keptByManager();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->text(), "what the user copied");
    EXPECT_TRUE(platform_->log->contains("[INFO] Clipboard handed to the clipboard manager"));
}

TEST_F(CompositionRootTest, QuittingBuildsNoService) {
    faults().clear();
    VantrelAppDelegate delegate(root_->delegateDependencies());
    delegate.applicationWillTerminate();
    platform_->loop->runUntilIdle();
    EXPECT_TRUE(faults().empty()) << faults().front();
}
