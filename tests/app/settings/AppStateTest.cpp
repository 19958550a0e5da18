/*
 * Exercises AppState against the harness's fakes: status flags, stored flags, settings changes,
 * idle unloading, retention and work handed over from other threads. Fixture tests store whatever
 * the state should find, then call launch(), which builds it and attaches an observer that
 * collects property changes. Timed behaviour is driven by advancing the memory loop instead of
 * waiting. The last two tests walk tables and build a new harness for each row, so documents and
 * recorded calls do not carry over between cases.
 */
#include "AppStateFakes.h"

#include "app/AppState.h"
#include "app/KeptAsideNotice.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vantrel;
using namespace vantrel::testing;
using platform::Duration;

namespace {

// `state` is a member of the derived struct, so it is destroyed before the harness base and its
// platform.
struct AppStateTest : ::testing::Test, AppStateHarness {
    std::unique_ptr<AppState> state;
    std::vector<AppState::Property> changes;

    void launch() {
        state = std::make_unique<AppState>(dependencies());
        // Attached after construction, so changes made while the state is being built do not
        // appear in `changes`.
        state->addObserver([this](AppState::Property p) { changes.push_back(p); });
    }
    std::size_t changesOf(AppState::Property p) const { return std::count(changes.begin(), changes.end(), p); }
};

}  // namespace

TEST_F(AppStateTest, InitialValuesAndTheFiveNewestEntries) {
    for (int i = 0; i < 7; ++i) {
        RecentTranscription entry;
        // Ids run 7 down to 1, putting the highest at the front; a limit of 5 therefore yields 7
        // to 3.
        entry.id = 7 - i;
        history->entries.push_back(entry);
    }
    launch();
    EXPECT_EQ(state->currentStatus(), "Idle");
    EXPECT_FALSE(state->isRecording() || state->isTranscribing() || state->isProcessing());
    EXPECT_FALSE(state->processingStartTime());
    EXPECT_EQ(state->liveTranscriptionText(), "");
    EXPECT_FALSE(state->lastPasteError());
    EXPECT_FALSE(state->hasIdleUnloadTimer());
    EXPECT_EQ(history->fetchLimits.back(), 5u);
    ASSERT_EQ(state->recentTranscriptions().size(), 5u);
    EXPECT_EQ(state->recentTranscriptions().front().id, 7);
}

TEST_F(AppStateTest, UpdateStatusSetsFlagsByExactStatus) {
    launch();
    struct Case {
        const char* status;
        bool recording, transcribing, processing;
    };
    // Matching is case-sensitive: "Recording" is kept as the current status but raises no flag.
    // The rows run in order on one state, so each also checks that the previous row's flag was
    // cleared, as "transcribing" does after "recording".
    const Case cases[] = {
        {"recording", true, false, false},  {"transcribing", false, true, false}, {"processing", false, false, true},
        {"Recording", false, false, false}, {"previewing", false, false, false},  {"idle", false, false, false},
    };
    for (const auto& c : cases) {
        state->updateStatus(c.status);
        EXPECT_EQ(state->currentStatus(), c.status);
        EXPECT_EQ(state->isRecording(), c.recording) << c.status;
        EXPECT_EQ(state->isTranscribing(), c.transcribing) << c.status;
        EXPECT_EQ(state->isProcessing(), c.processing) << c.status;
        EXPECT_EQ(state->processingStartTime().has_value(), c.processing) << c.status;
    }
}

TEST_F(AppStateTest, ProcessingClockAndChangeNotifications) {
    launch();
    EXPECT_EQ(state->processingElapsedSeconds(), 0);
    state->updateStatus("processing");
    // Copied out, because the next "processing" replaces the stored start time.
    const auto first = *state->processingStartTime();
    platform.loop->advance(Duration{1.0});
    state->updateStatus("processing");
    EXPECT_GT(*state->processingStartTime(), first) << "a second 'processing' restarts the clock";
    // Counted from the second start, 2.9 seconds come out as 2 whole seconds. Counted from the
    // first it would be 3.9 and give 3, so the value also proves the restart.
    platform.loop->advance(Duration{2.9});
    EXPECT_EQ(state->processingElapsedSeconds(), 2);
    EXPECT_EQ(changesOf(AppState::Property::currentStatus), 1u) << "an equal value notifies nobody";
    // The status was the same both times, but each "processing" set a new start time, hence two
    // changes here against one above.
    EXPECT_EQ(changesOf(AppState::Property::processingStartTime), 2u);
    state->updateStatus("idle");
    // Leaving "processing" brings the elapsed time back to 0; it does not freeze at its last
    // value.
    EXPECT_EQ(state->processingElapsedSeconds(), 0);
}

TEST_F(AppStateTest, PasteErrorAndTexts) {
    launch();
    state->reportPasteError("Failed to copy text to clipboard");
    EXPECT_EQ(state->lastPasteError(), "Failed to copy text to clipboard");
    EXPECT_TRUE(state->showPasteError());
    state->clearPasteError();
    EXPECT_FALSE(state->lastPasteError());
    EXPECT_FALSE(state->showPasteError());
    state->setLiveTranscriptionText("hello");
    state->setLiveTranscriptionText("hello");
    EXPECT_EQ(changesOf(AppState::Property::liveTranscriptionText), 1u);
    state->setRecentTranscriptions({});
    state->setRecentTranscriptions({});
    EXPECT_EQ(changesOf(AppState::Property::recentTranscriptions), 2u) << "the recent list always notifies";
}

TEST_F(AppStateTest, FlagsLiveInTheUserDefaults) {
    launch();
    EXPECT_FALSE(state->isOnboardingComplete());
    state->setOnboardingComplete(true);
    state->setDismissedVantrelAIBanner(true);
    EXPECT_TRUE(platform.defaults->boolForKey("isOnboardingComplete"));
    EXPECT_TRUE(platform.defaults->boolForKey("dismissedVantrelAIBanner"));
    // Written behind the state's back after launch. The getter must still see it, so these flags
    // cannot be cached when the state is built.
    platform.defaults->setBool("dismissedOSUpgradeBanner", true);
    EXPECT_TRUE(state->dismissedOSUpgradeBanner());
    EXPECT_FALSE(state->dismissedSystemModelBanner());
}

TEST_F(AppStateTest, StartupAppliesRetentionAndLogsIncompleteOnboarding) {
    storeDocument(R"({"historyRetentionDays":-1})");
    launch();
    state->startup();
    // The -1 reaches the history unchanged: the state does not filter out values that delete
    // nothing, it leaves that decision to the history.
    EXPECT_EQ(history->retentionCalls, (std::vector<std::optional<std::int64_t>>{-1}));
    EXPECT_TRUE(platform.log->contains("][Vantrel] Onboarding not complete"));
    EXPECT_TRUE(state->hasIdleUnloadTimer());

    // The first launch's line would otherwise still be in the log and fail the negative check
    // below.
    platform.log->clear();
    platform.defaults->setBool("isOnboardingComplete", true);
    AppState second(dependencies());
    second.startup();
    EXPECT_FALSE(platform.log->contains("Onboarding not complete"));
}

TEST_F(AppStateTest, IdleUnloadTickFollowsTheSetting) {
    launch();
    state->startIdleUnloadTimer();
    state->startIdleUnloadTimer();  // restarting replaces the timer rather than adding one
    // A single entry after 60 seconds shows that one timer is running; a leftover from the first
    // start would have added a second. The limit is passed in seconds, 10 * 60 = 600.
    platform.loop->advance(Duration{60});
    EXPECT_EQ(localModel->unloadIfIdleCalls, std::vector<double>{600.0}) << "default 10 minutes";

    // Zero and negative minutes both switch idle unloading off: over two more minutes the call
    // count stays at 1.
    for (std::int64_t never : {0, -3}) {
        state->updateSetting(&AppSettings::localModelIdleUnloadMinutes, never);
        platform.loop->advance(Duration{120});
        EXPECT_EQ(localModel->unloadIfIdleCalls.size(), 1u) << never;
    }
    // The steps so far add up to 300 seconds, a whole number of minutes, so 59.9 stops just short
    // of the next tick and 0.1 reaches it. One minute then arrives as 60.0.
    state->updateSetting(&AppSettings::localModelIdleUnloadMinutes, 1);
    platform.loop->advance(Duration{59.9});
    EXPECT_EQ(localModel->unloadIfIdleCalls.size(), 1u);
    platform.loop->advance(Duration{0.1});
    EXPECT_EQ(localModel->unloadIfIdleCalls.back(), 60.0);

    // The loop outlives the state, so a timer left registered would tick on a destroyed object
    // during the next advance.
    state.reset();
    platform.loop->advance(Duration{600});
    EXPECT_EQ(localModel->unloadIfIdleCalls.size(), 2u) << "the timer dies with the state";
}

TEST_F(AppStateTest, ProviderChangeAwayFromTheLocalModelUnloadsIt) {
    storeDocument(R"({"postProcessProviderId":"mlx_tamrin"})");
    platform.defaults->setBool("migratedProviderToAppleIntelligence_v55", true);
    launch();
    state->startup();
    EXPECT_EQ(state->lastKnownProviderId(), "mlx_tamrin");

    // Set by hand, since nothing in this test loads the model. unloadModel() clears it, so it has
    // to be set again before the later switches.
    localModel->loaded = true;
    state->updateSetting(&AppSettings::showOverlay, false);  // same provider: stays loaded
    EXPECT_EQ(localModel->unloadCalls, 0);
    // Leaving "mlx_tamrin" is what unloads. The state compares the new provider with the last one
    // it knew, so that record must move along with each change.
    state->updateSetting(&AppSettings::postProcessProviderId, "apple_intelligence");
    EXPECT_EQ(localModel->unloadCalls, 1);
    EXPECT_EQ(state->lastKnownProviderId(), "apple_intelligence");

    localModel->loaded = true;
    state->updateSetting(&AppSettings::postProcessProviderId, "mlx_tamrin");  // towards the local model
    EXPECT_EQ(localModel->unloadCalls, 1);
    state->updateSetting(&AppSettings::postProcessProviderId, "rule_based");
    EXPECT_EQ(localModel->unloadCalls, 2);
}

TEST_F(AppStateTest, WritersCalledOffTheMainThreadLandOnTheMainLoop) {
    launch();
    // Created after launch, so only changes made from here on are counted.
    SettingsChangeRecorder recorder;
    std::thread worker([&] {
        state->updateSetting(&AppSettings::selectedLanguage, "en-IN");
        state->updateStatus("recording");
    });
    // Once joined, both writes have been issued and none applied, which makes the checks before
    // the loop runs deterministic.
    worker.join();
    EXPECT_EQ(state->settingsSnapshot()->selectedLanguage, "auto") << "nothing changes until the main loop runs";
    EXPECT_FALSE(state->isRecording());
    platform.loop->runUntilIdle();
    EXPECT_EQ(state->settingsSnapshot()->selectedLanguage, "en-IN");
    EXPECT_TRUE(state->isRecording());
    // One change for the language; the status update posts no settings notification.
    EXPECT_EQ(recorder.count(), 1u);
}

TEST_F(AppStateTest, WorkersReadWholeSnapshotsWhileTheMainThreadWrites) {
    launch();
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::atomic<long> reads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r)
        readers.emplace_back([&] {
            while (!done) {
                // Both fields are read from one held snapshot, since two separate calls could fall
                // on either side of a write. The defaults satisfy the check with 0 keywords and 10
                // minutes; after the third write it is 3 and 13.
                const auto snapshot = state->settingsSnapshot();
                // Written together below; a reader must never see one without the other.
                if (static_cast<std::int64_t>(snapshot->customKeywords.size()) != snapshot->localModelIdleUnloadMinutes - 10)
                    ++torn;
                ++reads;
            }
        });
    // Held across all 300 writes and checked at the end: a write must publish a new snapshot,
    // never edit one that a reader may still hold.
    const auto before = state->settingsSnapshot();
    for (int i = 1; i <= 300; ++i) {
        // Both fields change in a copy that is stored with one call. Two separate updateSetting()
        // calls would publish a moment where only one had changed, and readers would count it as
        // torn.
        AppSettings next = state->settings();
        next.customKeywords.push_back("k" + std::to_string(i));
        next.localModelIdleUnloadMinutes = 10 + i;
        state->setSettings(next);
    }
    // The readers loop until they see this, so it must be set before the joins or they would never
    // return.
    done = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(torn, 0);
    EXPECT_GT(reads, 0);
    EXPECT_TRUE(before->customKeywords.empty()) << "a snapshot never changes under its reader";
    EXPECT_EQ(state->settingsSnapshot()->customKeywords.size(), 300u);
}

// A retention Vantrel cannot read must not delete history: every such case keeps everything, as
// "Forever" does, and the user hears of it once; a value the user chose is applied as it stands.
TEST(AppStateRetention, OnlyARetentionTheUserChoseAndVantrelCouldReadDeletesHistory) {
    // `applied` is the number of days that reaches the history, and `told` says whether the user
    // gets an alert. A missing or null key is not damage: it keeps everything silently.
    struct Case {
        const char* name;
        std::optional<std::string> document;  // none: no document stored at all
        std::int64_t applied;
        bool told;
    } cases[] = {
        {"wrong type", R"({"historyRetentionDays":"30"})", -1, true},
        {"fraction", R"({"historyRetentionDays":1.5})", -1, true},
        {"huge", R"({"historyRetentionDays":1e300})", -1, true},
        {"object", R"({"historyRetentionDays":{"days":30}})", -1, true},
        {"missing", R"({"showOverlay":false})", -1, false},
        {"null", R"({"historyRetentionDays":null})", -1, false},
        {"damaged document", R"({"historyRetentionDays":30,)", -1, true},
        {"negative", R"({"historyRetentionDays":-5})", -5, false},  // kept, and deletes nothing
        {"chosen", R"({"historyRetentionDays":30})", 30, false},
        {"forever", R"({"historyRetentionDays":-1})", -1, false},
        {"new user", std::nullopt, 90, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppStateHarness harness;
        std::vector<AlertDescriptor> alerts;
        // Installed before the state exists, so that a report made while it loads the document
        // lands in `alerts`.
        KeptAsideNotice::installShared(
            std::make_shared<KeptAsideNotice>([&](AlertDescriptor a) { alerts.push_back(std::move(a)); }));
        // Storing nothing differs from storing a document without the key: the first is a new user
        // and gives 90 days, the second gives -1.
        if (c.document) harness.storeDocument(*c.document);
        AppState state(harness.dependencies());
        state.startup();
        // Compares the whole list, so startup() must apply retention exactly once, and with this
        // value.
        EXPECT_EQ(harness.history->retentionCalls, (std::vector<std::optional<std::int64_t>>{c.applied}));
        ASSERT_EQ(alerts.size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_NE(alerts[0].message.find("no history entry is deleted until you choose"), std::string::npos);
        }

        // The next save keeps "Forever" rather than writing the fallback of a new document, and the
        // same damage kept aside again is not told again.
        state.updateSetting(&AppSettings::showTrayIcon, false);
        // Read back from the store, not from the running state, so this checks what the save
        // wrote. In the "wrong type" row the text "30" has become -1.
        EXPECT_EQ(AppSettings::load().historyRetentionDays, c.applied);
        if (c.document) {
            // Puts the original text back over the document that the save just wrote, so the next
            // state meets the same damage again.
            harness.storeDocument(*c.document);
            KeptAsideNotice::installShared(
                std::make_shared<KeptAsideNotice>([&](AlertDescriptor a) { alerts.push_back(std::move(a)); }));
            AppState again(harness.dependencies());
            // `alerts` still holds the first launch's entry, so a total of 1 means that the second
            // launch added none.
            EXPECT_EQ(alerts.size(), c.told ? 1u : 0u);
        }
        KeptAsideNotice::installShared(std::make_shared<KeptAsideNotice>(nullptr));  // `alerts` ends here
    }
}

// A key a stored document lacks (an import, a hand-written file) reads as it would on a new
// document of this machine: without a system language model, naming it would announce a fallback
// at every dictation. A key that is present keeps what it holds.
TEST(AppStateMissingKeys, AMissingKeyGetsThisMachinesFirstRunValue) {
    struct Case {
        const char* document;
        bool systemModel;
        const char* provider;
    } cases[] = {
        {R"({"showOverlay":false})", false, "rule_based"},
        {R"({"showOverlay":false,"postProcessProviderId":null})", false, "rule_based"},
        {R"({"showOverlay":false})", true, "apple_intelligence"},
        {R"({"showOverlay":false,"postProcessProviderId":"apple_intelligence"})", false, "apple_intelligence"},
        {R"({"showOverlay":false,"postProcessProviderId":"mlx_tamrin"})", false, "mlx_tamrin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.document) + (c.systemModel ? " with" : " without") + " a system model");
        AppStateHarness harness;
        // Set before the state is built, because loading the document already picks the provider
        // by it.
        harness.systemModel->available = c.systemModel;
        harness.storeDocument(c.document);
        AppState state(harness.dependencies());
        EXPECT_EQ(state.settings().postProcessProviderId, c.provider);
        EXPECT_FALSE(state.settings().showOverlay);

        // The same when the document changes under the running state (an import).
        harness.storeDocument(R"({"showTrayIcon":false})");
        // The new document names no provider, so the earlier choice is not carried over: in the
        // last row "mlx_tamrin" gives way to "rule_based".
        state.reloadStoredSettingsIfChanged();
        EXPECT_EQ(state.settings().postProcessProviderId, c.systemModel ? "apple_intelligence" : "rule_based");
        EXPECT_FALSE(state.settings().showTrayIcon);
    }
}
