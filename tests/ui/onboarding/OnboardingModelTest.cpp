/*
 * Checks the onboarding model at two levels. Table tests call free functions that turn
 * permissions, a step or an intelligence situation into footer, row and try-it content, and
 * compare the exact texts. The fixture tests drive an OnboardingFlow over in-memory fakes:
 * appeared() starts it, the test answers or withholds the system model check, and perform() and
 * primaryAction() stand in for clicks. Polls, request answers, check answers and download results
 * arrive through platform.loop, so expectations about them must follow runUntilIdle() or
 * advance().
 */
#include "OnboardingTestFakes.h"

#include "ai/LocalModelError.h"
#include "app/AppState.h"
#include "app/SettingsMigrations.h"
#include "platform/memory/MemoryPlatform.h"
#include "platform/memory/SettableAccessibility.h"
#include "ui/onboarding/model/OnboardingFlow.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

namespace vantrel::ui::onboarding {
namespace {

using platform::PermissionStatus;
using testing::FakeLocalModel;
using testing::FakeSystemModelCheck;
using Code = LocalModelError::Code;

// Each row feeds a step, the missing requirements and the intelligence condition to footerModel.
// Several rows miss the microphone on steps other than permissions, which pins down that a gap
// changes title and status on the permissions step and leaves the other steps' texts alone.
TEST(OnboardingFooter, RulesTable) {
    using C = IntelligenceCondition;
    using S = OnboardingStep;
    using R = Requirement;
    // The string_view fields may point at the literals below because literals live for the whole
    // program. Do not fill them from temporary strings.
    struct Row {
        S step;
        std::vector<R> missing;
        C intelligence;
        std::string_view title;
        bool disabled;
        std::string_view status;
    };
    // The temporary vector is itself the range, so the language keeps it alive until the loop
    // ends.
    for (const Row& r : std::vector<Row>{
             {S::welcome,
              {R::microphone},
              C::downloadRequired,
              "Set Up Vantrel",
              false,
              "Setup takes about one minute."},
             {S::permissions, {}, C::checking, "Continue", false, "All required permissions are ready."},
             // A missing requirement warns but never traps the user in setup; the warning names
             // only what dictation needs, never the optional rows beside it.
             {S::permissions,
              {R::microphone},
              C::ready,
              "Continue Anyway",
              false,
              "Dictation will not work until the microphone is ready."},
             {S::permissions,
              {R::microphone, R::speechRecognition},
              C::ready,
              "Continue Anyway",
              false,
              "Dictation will not work until the microphone and speech recognition are ready."},
             {S::permissions,
              {R::microphone, R::speechRecognition, R::keystrokes},
              C::ready,
              "Continue Anyway",
              false,
              "Dictation will not work until the microphone, speech recognition and accessibility are ready."},
             {S::intelligence, {R::microphone}, C::checking, "Checking...", true, "Checking local intelligence..."},
             {S::intelligence, {R::microphone}, C::ready, "Continue", false, "Your polish provider is ready."},
             {S::intelligence,
              {},
              C::downloadRequired,
              "Choose Polishing",
              true,
              "Download Vantrel AI or use built-in polishing."},
             {S::tryIt,
              {R::microphone},
              C::downloadRequired,
              "Start Dictating",
              false,
              "Vantrel will stay in your system tray or its top-right button."},
         }) {
        const FooterModel m = footerModel(r.step, r.missing, r.intelligence);
        EXPECT_EQ(m.title, r.title) << rawValue(r.step);
        EXPECT_EQ(m.disabled, r.disabled) << r.title;
        EXPECT_EQ(m.status, r.status) << r.title;
        // Icon, back button and warning follow from the step, so they are computed here and not
        // listed in the table. The welcome row, for example, misses the microphone and still
        // expects no warning and no back button, while the same gap on the permissions step
        // expects both.
        EXPECT_EQ(m.icon, r.step == S::tryIt ? "mic.fill" : "arrow.right");
        EXPECT_EQ(m.showsBack, r.step != S::welcome);
        EXPECT_EQ(m.warning, r.step == S::permissions && !r.missing.empty()) << r.title;
    }
    // With one requirement missing the sentence uses "is"; the table rows with two or three use
    // "are". The hint therefore has to follow the same count as the status.
    EXPECT_EQ(footerModel(S::permissions, {R::speechRecognition}, C::ready).hint,
              "Continues setup; dictation will not work until speech recognition is ready");
    // The back value is the title of the step just before the given one. Welcome has no
    // predecessor and is left out.
    EXPECT_EQ(footerModel(S::permissions, {}, C::ready).backValue, "Welcome");
    EXPECT_EQ(footerModel(S::intelligence, {}, C::ready).backValue, "Permissions");
    EXPECT_EQ(footerModel(S::tryIt, {}, C::ready).backValue, "Intelligence");
}

TEST(OnboardingSteps, RawValuesPillsAndTitles) {
    // Raw values run from 0 to 3, so -1 and 4 are the nearest values outside on either side. Both
    // must give an empty result and not a clamped step.
    EXPECT_FALSE(stepFromRaw(-1));
    EXPECT_FALSE(stepFromRaw(4));
    EXPECT_EQ(stepFromRaw(3), OnboardingStep::tryIt);
    EXPECT_EQ(stepTitle(OnboardingStep::tryIt), "Try It");
    const OnboardingStep current = OnboardingStep::intelligence;
    // A pill's status comes from its step's position relative to the current one: earlier steps
    // are complete, the same step is current, later ones are not started. Whether the user granted
    // anything on an earlier step plays no part.
    EXPECT_EQ(pillStatus(OnboardingStep::welcome, current), PillStatus::complete);
    EXPECT_EQ(pillStatus(OnboardingStep::permissions, current), PillStatus::complete);
    EXPECT_EQ(pillStatus(OnboardingStep::intelligence, current), PillStatus::current);
    EXPECT_EQ(pillStatus(OnboardingStep::tryIt, current), PillStatus::notStarted);
    EXPECT_EQ(pillStatusValue(PillStatus::notStarted), "Not started");
}

// Builds the permissions the tables start from. Audio input follows the microphone flag, and an
// accessibility service is present whatever the arguments, so a test that needs a granted
// microphone without input, or a desktop without the service, has to change that field afterwards.
DesktopPermissions granted(bool microphone, bool speech, bool accessibility) {
    DesktopPermissions p;
    p.microphoneGranted = p.audioInput = microphone;
    p.speechGranted = speech;
    p.accessibilityTrusted = accessibility;
    p.accessibilityService = true;
    return p;
}

TEST(OnboardingRows, PermissionStatusTable) {
    const auto none = permissionRows(granted(false, false, false), {.canOpenAccessibilitySettings = true});
    // The order is microphone, speech recognition, accessibility, and tests throughout index the
    // rows by it. The size check is an ASSERT because indexing a shorter result would be undefined
    // behaviour.
    ASSERT_EQ(none.size(), 3u);
    EXPECT_EQ(none[0].stateTitle, "Required");
    EXPECT_EQ(none[0].actionTitle, "Grant");
    EXPECT_EQ(none[0].actionAccessibilityLabel(), "Grant Microphone");
    // Nothing on this desktop grants speech recognition but the model's package: the row names it
    // and offers no button.
    EXPECT_EQ(none[1].stateTitle, "Not Installed");
    EXPECT_FALSE(none[1].actionTitle);
    EXPECT_EQ(none[1].action, RowAction::none);
    EXPECT_NE(none[1].detail.find("pocketsphinx-en-us"), std::string::npos) << none[1].detail;
    // The spoken value stays "Required" even where the visible state says "Not Installed" or "Open
    // Settings", so a screen reader user hears that something is still needed and not just the
    // cause.
    EXPECT_EQ(none[1].accessibilityValue, "Required");
    EXPECT_EQ(none[2].stateTitle, "Open Settings");
    EXPECT_EQ(none[2].actionTitle, "Open");
    EXPECT_EQ(none[2].action, RowAction::requestAccessibility);
    EXPECT_EQ(none[2].accessibilityValue, "Required");
    EXPECT_EQ(none[2].state, SetupState::required);
    // Where no accessibility settings program is known, no "Open" that would do nothing.
    const auto bare = permissionRows(granted(true, true, false), {.canOpenAccessibilitySettings = false});
    EXPECT_FALSE(bare[2].actionTitle);
    EXPECT_EQ(bare[2].action, RowAction::none);
    EXPECT_NE(bare[2].detail.find("XTest"), std::string::npos) << bare[2].detail;
    // The second argument is left to its default here. With everything granted no row carries a
    // button, so whether settings can be opened has no effect on the expectations.
    const auto all = permissionRows(granted(true, true, true));
    EXPECT_EQ(all[1].detail, "Use on-device speech recognition to transcribe audio.");
    // Pasting needs keystrokes only: what accessibility does here is recognise password fields.
    EXPECT_EQ(all[2].detail.find("paste"), std::string::npos) << all[2].detail;
    EXPECT_TRUE(all[2].detail.starts_with("Optional: lets Vantrel recognise password fields")) << all[2].detail;
    for (const auto& row : all) {
        EXPECT_EQ(row.stateTitle, "Allowed");
        EXPECT_FALSE(row.actionTitle);
        EXPECT_EQ(row.state, SetupState::complete);
        EXPECT_EQ(row.accessibilityValue, "Allowed");
    }
    // Granted but deaf: no sound server or no input device. Nothing to grant; the row says what is
    // missing and the poll sees it arrive.
    auto deaf = granted(true, true, true);
    // Only the input is taken away; the microphone permission stays granted. That is what
    // separates "No Input", which offers no button, from "Required" with its "Grant".
    deaf.audioInput = false;
    const auto microphone = permissionRows(deaf)[0];
    EXPECT_EQ(microphone.stateTitle, "No Input");
    EXPECT_EQ(microphone.state, SetupState::required);
    EXPECT_FALSE(microphone.actionTitle);
    EXPECT_NE(microphone.detail.find("sound server"), std::string::npos) << microphone.detail;
    // No accessibility bus on the session: optional, nothing to grant here, and it says so.
    auto withoutService = granted(true, true, true);
    withoutService.accessibilityService = false;
    const auto accessibility = permissionRows(withoutService)[2];
    EXPECT_EQ(accessibility.stateTitle, "No Service");
    EXPECT_FALSE(accessibility.actionTitle);
    EXPECT_EQ(accessibility.action, RowAction::none);
    EXPECT_TRUE(accessibility.detail.starts_with("Optional. This desktop has no accessibility service"))
        << accessibility.detail;
    EXPECT_TRUE(missingRequirements(withoutService).empty()) << "dictation does not need it";
}

// The try-it step says "READY" only where a press would dictate; otherwise what stops it and what
// to do, in the permissions step's own words. The optional accessibility rows never stop it.
TEST(OnboardingTryIt, ReadyOnlyWhereAPressWouldDictate) {
    // Three variants of a fully granted desktop, each with one field turned off. The first must
    // block dictation; the other two must not.
    auto deaf = granted(true, true, true);
    deaf.audioInput = false;
    auto switchOff = granted(true, true, true);
    switchOff.assistiveTechnologies = false;
    auto noService = granted(true, true, true);
    noService.accessibilityService = false;
    struct Case {
        const char* name;
        DesktopPermissions permissions;
        bool held;
        std::string_view eyebrow;
        const char* problemMentions;  // nullptr: no problem, the instruction
    };
    // The rows also fix which problem wins when there are several. A held shortcut is named before
    // the missing audio input, and with nothing granted the microphone is named before speech
    // recognition and keystrokes. Each element is spelled Case because the type of a range made of
    // bare braces cannot be deduced.
    for (const Case& c : {
             Case{"all there", granted(true, true, true), false, "READY", nullptr},
             Case{"accessibility switch off", switchOff, false, "READY", nullptr},
             Case{"no accessibility service", noService, false, "READY", nullptr},
             Case{"no sound server", deaf, false, "MICROPHONE NOT READY", "Start PulseAudio"},
             Case{"no speech model", granted(true, false, true), false, "SPEECH RECOGNITION NOT READY",
                  "pocketsphinx-en-us"},
             Case{"no keystrokes", granted(true, true, false), false, "CANNOT PASTE ON THIS DISPLAY", "XTest"},
             Case{"the microphone first", granted(false, false, false), false, "MICROPHONE NOT READY", nullptr},
             Case{"a held shortcut first", deaf, true, "SHORTCUT UNAVAILABLE", nullptr},
         }) {
        SCOPED_TRACE(c.name);
        const TryItContent t = tryItContent(c.permissions, c.held);
        EXPECT_EQ(t.eyebrow, c.eyebrow);
        // Any eyebrow other than "READY" means the step is blocked, so the flag is derived from
        // the expected text and needs no column of its own.
        EXPECT_EQ(t.blocked, c.eyebrow != "READY");
        // There are three outcomes. With an expected substring the problem must exist and contain
        // it, and the ASSERT guards the dereference. A ready step or a held shortcut must carry no
        // problem text, although the held one is blocked. The remaining case, nothing granted,
        // checks the eyebrow and the blocked flag alone.
        if (c.problemMentions) {
            ASSERT_TRUE(t.problem);
            EXPECT_NE(t.problem->find(c.problemMentions), std::string::npos) << *t.problem;
        } else if (c.eyebrow == "READY" || c.held) {
            EXPECT_FALSE(t.problem);
        }
    }
}

TEST(OnboardingRows, ProgressTexts) {
    // One situation is reused for every row, with just its progress changed, so any difference in
    // the texts comes from the number.
    IntelligenceSituation s{.checkFinished = true, .downloading = true};
    struct Row {
        double progress;
        std::string_view state;
        std::string_view spoken;
    };
    // Percentages are cut off, not rounded: 0.427 is 42.7 percent and shows 42, and 0.999 shows
    // 99, so "100%" cannot appear before the download is really at its end. Zero is special in the
    // visible text, which says "Starting", while the spoken one still says 0 percent.
    for (const Row& r : std::vector<Row>{{0, "Starting", "Downloading 0 percent"},
                                         {0.427, "42%", "Downloading 42 percent"},
                                         {0.999, "99%", "Downloading 99 percent"},
                                         {1.0, "100%", "Downloading 100 percent"}}) {
        s.progress = r.progress;
        const auto row = intelligenceContent(s).providerRow;
        EXPECT_EQ(row.stateTitle, r.state);
        EXPECT_EQ(row.accessibilityValue, r.spoken);
        EXPECT_EQ(row.state, SetupState::working);
        // A running download offers no button on its row, so it cannot be started a second time
        // from there.
        EXPECT_FALSE(row.actionTitle);
    }
    // 0.426 is 42.6 percent and again drops to 42. A negative value is clamped, so -0.5 gives 0
    // and not -50.
    EXPECT_EQ(percentSpoken(0.426), "42 percent");
    EXPECT_EQ(percentSpoken(-0.5), "0 percent");
}

// Each row names the fields it is about and leaves the rest at their defaults. That matters for
// passesMemoryGate, which has to default to true: the row setting nothing but checkFinished
// expects Vantrel AI Pro, and the last row, which differs by a false gate, expects Built-in
// Polishing.
TEST(OnboardingRows, IntelligenceSituationTable) {
    struct Row {
        IntelligenceSituation s;
        std::string_view rowTitle;
        std::string_view stateTitle;
        // Whether a separate built-in row is expected beside the provider row. It is false in the
        // last table row because there the provider row itself is built-in polishing.
        bool builtInOffered;
        // Expected while the check is still running and in no other row; it does not follow the
        // downloadRequired condition.
        bool downloadText;
        IntelligenceCondition condition;
    };
    using C = IntelligenceCondition;
    // A download in progress leaves the condition at downloadRequired, so by itself it does not
    // let the user go on. Choosing built-in polishing makes the condition ready while the provider
    // row still says "Required": the row describes the model, the condition describes the step.
    for (const Row& r : std::vector<Row>{
             {{.checkFinished = false}, "Checking System Language Model", "Checking", false, true, C::checking},
             {{.checkFinished = true, .systemModelAvailable = true}, "System Language Model", "Ready", false, false,
              C::ready},
             {{.checkFinished = true, .proTierPresent = true}, "Vantrel AI Pro", "Ready", false, false, C::ready},
             {{.checkFinished = true}, "Vantrel AI Pro", "Required", true, false, C::downloadRequired},
             {{.checkFinished = true, .downloading = true, .progress = 0.3}, "Vantrel AI Pro", "30%", true, false,
              C::downloadRequired},
             {{.checkFinished = true, .error = "x"}, "Vantrel AI Pro", "Retry", true, false, C::downloadRequired},
             {{.checkFinished = true, .builtInChosen = true}, "Vantrel AI Pro", "Required", true, false, C::ready},
             {{.checkFinished = true, .passesMemoryGate = false}, "Built-in Polishing", "Ready", false, false,
              C::ready},
         }) {
        const auto c = intelligenceContent(r.s);
        EXPECT_EQ(c.providerRow.title, r.rowTitle) << r.stateTitle;
        EXPECT_EQ(c.providerRow.stateTitle, r.stateTitle) << r.rowTitle;
        EXPECT_EQ(c.builtInRow.has_value(), r.builtInOffered) << r.rowTitle << " " << r.stateTitle;
        EXPECT_EQ(c.showsDownloadRequiredText, r.downloadText) << r.rowTitle << " " << r.stateTitle;
        EXPECT_EQ(intelligenceCondition(r.s), r.condition) << r.rowTitle << " " << r.stateTitle;
    }
    // The notice carries the error text unchanged, while the row reduces it to a "Retry" button
    // and a short spoken value.
    const auto failed = intelligenceContent({.checkFinished = true, .error = "Download failed."});
    EXPECT_EQ(failed.errorNotice, "Download failed.");
    EXPECT_EQ(failed.providerRow.actionTitle, "Retry");
    EXPECT_EQ(failed.providerRow.accessibilityValue, "Download failed");
}

TEST(OnboardingRows, DownloadErrorTexts) {
    // The parameter is taken as auto so that make_exception_ptr stores the error under its own
    // type. Passing it as a base class would slice it, and the LocalModelError cases could not be
    // told apart from the generic one.
    auto text = [](auto error) { return downloadErrorText(std::make_exception_ptr(error)); };
    EXPECT_EQ(text(LocalModelError(Code::downloadCancelled)), "Download cancelled. Choose Retry to continue setup.");
    EXPECT_EQ(text(LocalModelError(Code::insufficientDiskSpace)),
              "Not enough free disk space for the model. Free some space, then retry.");
    EXPECT_EQ(text(LocalModelError(Code::unsupportedHardware)),
              "This computer does not support the selected Vantrel AI model.");
    // The offline cause picks the text. The raw message, with its domain and code, must not reach
    // the user.
    EXPECT_EQ(text(LocalModelError::downloadFailedWithMessage("Error Domain=com.vantrel.url Code=6 \"x\"",
                                                              platform::UrlError::Cause::offline)),
              "No network connection. Connect to the internet, then retry.");
    // An exception that is not a LocalModelError gets the general text, and its own message is
    // dropped.
    EXPECT_EQ(text(std::runtime_error("boom")), "The download failed. Check your internet connection, then retry.");
}

// Wires one flow to in-memory services and counts what it reports. Tests may change services and
// build a second flow from them; such a flow is a local, so it is gone before the fixture members
// it depends on.
class OnboardingFlowTest : public ::testing::Test {
protected:
    OnboardingFlowTest() {
        services.permissions = platform.permissions;
        services.mainQueue = platform.loop;
        // This is a plain pointer, so state must outlive the flow. It does, because flow is
        // declared after it and members are destroyed in reverse order.
        services.appState = &state;
        services.localModel = model;
        // The lambda reads gatePasses at the time of the call, so a test can flip the member after
        // the flow has been built.
        services.passesMemoryGate = [this] { return gatePasses; };
        services.checkSystemModel = check.port();
        services.openAccessibilitySettings = [this] { ++settingsOpened; };
        flow = std::make_unique<OnboardingFlow>(services, OnboardingFlow::Callbacks{
                                                              [this] { ++changes; }, [this] { ++completions; }});
    }
    // Needs a check in progress, so call appeared() first. It answers the latest entry, which is
    // how a test with several flows reaches the newest one, and then runs the loop so that the
    // answer takes effect. A failing ASSERT here leaves this helper but not the calling test.
    void answerCheck(bool available) {
        ASSERT_FALSE(check.pending.empty());
        check.pending.back()(available);
        platform.loop->runUntilIdle();
    }
    // Goes forward only. Asking for a step behind the current one would never return, because
    // advanceStep() stays put on the last step. It also passes a step whose primary button is
    // disabled, which primaryAction() would not.
    void walkTo(OnboardingStep step) {
        while (flow->step() != step) flow->advanceStep();
    }

    platform::memory::MemoryPlatform platform;
    AppState state;
    std::shared_ptr<FakeLocalModel> model = std::make_shared<FakeLocalModel>();
    FakeSystemModelCheck check;
    bool gatePasses = true;
    int settingsOpened = 0;
    int changes = 0;
    int completions = 0;
    OnboardingServices services;
    // Held by pointer so that a test can destroy the flow midway, as when the window closes, and
    // see what a running download still does.
    std::unique_ptr<OnboardingFlow> flow;
};

TEST_F(OnboardingFlowTest, TransitionsAndNoOpsAtTheEnds) {
    flow->appeared();
    answerCheck(false);
    // With no system model the intelligence step would stay disabled and primaryAction() would
    // stop there. A present Pro model makes it ready, so the loop below can click through every
    // step.
    model->proPresent = true;
    flow->goBack();
    EXPECT_EQ(flow->step(), OnboardingStep::welcome);
    for (auto expected : {OnboardingStep::permissions, OnboardingStep::intelligence, OnboardingStep::tryIt}) {
        flow->primaryAction();
        EXPECT_EQ(flow->step(), expected);
    }
    // On the last step advanceStep() neither moves nor completes. Finishing belongs to
    // primaryAction() there, hence zero completions at the end.
    flow->advanceStep();
    EXPECT_EQ(flow->step(), OnboardingStep::tryIt);
    flow->goBack();
    EXPECT_EQ(flow->step(), OnboardingStep::intelligence);
    EXPECT_EQ(completions, 0);
}

TEST_F(OnboardingFlowTest, CompletionSetsTheFlagAndClosesTheWindow) {
    // appeared() is not called, so completion is shown to depend on no permission read and no
    // finished model check.
    walkTo(OnboardingStep::tryIt);
    EXPECT_FALSE(state.isOnboardingComplete());
    flow->primaryAction();
    EXPECT_TRUE(state.isOnboardingComplete());
    EXPECT_EQ(completions, 1);
}

TEST_F(OnboardingFlowTest, MissingRequirementWarnsButLetsTheUserFinish) {
    platform.permissions->speech = PermissionStatus::Denied;
    flow->appeared();
    answerCheck(false);
    walkTo(OnboardingStep::permissions);
    EXPECT_TRUE(flow->footer().warning);
    flow->primaryAction();
    EXPECT_EQ(flow->step(), OnboardingStep::intelligence);
    // Without a system model or a download the intelligence step is blocked, so built-in polishing
    // has to be chosen first. Of the two clicks that follow, the first moves to the try-it step
    // and the second finishes.
    flow->perform(RowAction::useBuiltIn);
    flow->primaryAction();
    flow->primaryAction();
    EXPECT_TRUE(state.isOnboardingComplete());
    EXPECT_EQ(completions, 1);
}

TEST_F(OnboardingFlowTest, DisabledPrimaryDoesNotAdvance) {
    flow->appeared();
    answerCheck(false);
    walkTo(OnboardingStep::intelligence);
    ASSERT_TRUE(flow->footer().disabled);
    flow->primaryAction();
    EXPECT_EQ(flow->step(), OnboardingStep::intelligence);
}

TEST_F(OnboardingFlowTest, AccessibilityOpenOnlyWhereTheDesktopHasSettings) {
    platform.permissions->accessibilityTrusted = false;
    flow->appeared();
    EXPECT_EQ(flow->permissionRows()[2].actionTitle, "Open");
    // An empty function is how a desktop without a settings program is expressed. A second flow is
    // built with it, and its action title has to disappear although the permission is missing in
    // both.
    services.openAccessibilitySettings = nullptr;
    OnboardingFlow bare(services, {});
    bare.appeared();
    EXPECT_FALSE(bare.permissionRows()[2].actionTitle);
}

TEST_F(OnboardingFlowTest, PermissionsFromRequestsAndPoll) {
    platform.permissions->microphone = PermissionStatus::NotDetermined;
    platform.permissions->accessibilityTrusted = false;
    flow->appeared();
    walkTo(OnboardingStep::permissions);
    EXPECT_EQ(flow->footer().title, "Continue Anyway");
    flow->perform(RowAction::requestMicrophone);
    EXPECT_FALSE(flow->microphoneGranted());  // the answer lands on the main queue, not inline
    platform.loop->runUntilIdle();
    EXPECT_TRUE(flow->microphoneGranted());
    // One click does two things: it asks the platform for trust and opens the settings, once each.
    // Neither grants anything, so trust is set by hand below and found by the poll.
    flow->perform(RowAction::requestAccessibility);
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(platform.permissions->accessibilityPrompts, 1);
    platform.permissions->accessibilityTrusted = true;
    // Taken just before the poll that sees the new trust, so the difference counts that one
    // change. The test advances 4 seconds in all, short of the 12-second check timeout, which
    // therefore cannot add a notification of its own.
    const int before = changes;
    platform.loop->advance(platform::Duration(1.0));
    EXPECT_TRUE(flow->accessibilityGranted());
    EXPECT_EQ(flow->footer().title, "Continue");
    EXPECT_EQ(changes, before + 1);
    platform.loop->advance(platform::Duration(3.0));  // unchanged states are not stored again
    EXPECT_EQ(changes, before + 1);
}

// The session bus's answers, noting whether each question was asked on the main loop.
struct WatchedBus final : platform::Accessibility {
    // In the initialiser the outer name is the member and the inner one the parameter. The member
    // is a reference, so the queue has to outlive this object.
    explicit WatchedBus(const platform::MainQueue& main) : main(main) {}
    bool isProcessTrusted() override { return true; }
    platform::FocusQuery queryFocusedElement(int) override { return {}; }
    bool openTrustSettings() override { return false; }
    // This is the one question that is recorded. The others are answered silently, so the vector
    // can be read as one entry per permission read.
    bool hasAccessibilityService() override {
        askedOnMainLoop.push_back(main.isCurrent());
        return true;
    }
    std::optional<bool> assistiveTechnologiesEnabled() override { return switchOn; }

    const platform::MainQueue& main;
    std::vector<bool> askedOnMainLoop;
    // Three states: false is a switch that is off, true one that is on, and an empty optional a
    // desktop that has no switch.
    std::optional<bool> switchOn = false;
};

// The read waits on the sound server and the session bus. Only the first, before which there is
// nothing true to show, is made on the main loop; the poll on every step and the read when the
// view comes on screen again are made off it, and only their answers reach the main loop.
TEST_F(OnboardingFlowTest, OnlyTheFirstReadIsMadeOnTheMainLoop) {
    auto bus = std::make_shared<WatchedBus>(*platform.loop);
    services.accessibility = bus;
    std::vector<bool> toldOnMainLoop;
    OnboardingFlow watched(services, {[&] { toldOnMainLoop.push_back(platform.loop->isCurrent()); }, {}});
    watched.appeared();
    // No loop has run yet, so this passes only if the first read was finished inside appeared().
    EXPECT_EQ(watched.permissionRows()[2].stateTitle, "Off");
    // The flow already stands on welcome, so the first round just waits. Each round lets one poll
    // interval pass, giving one read per step.
    for (auto step :
         {OnboardingStep::welcome, OnboardingStep::permissions, OnboardingStep::intelligence, OnboardingStep::tryIt}) {
        while (watched.step() != step) watched.advanceStep();
        platform.loop->advance(platform::Duration(OnboardingFlow::kPollInterval));
    }
    bus->switchOn = true;  // turned on in the desktop's settings
    platform.loop->advance(platform::Duration(OnboardingFlow::kPollInterval));
    EXPECT_EQ(watched.permissionRows()[2].stateTitle, "Allowed");
    watched.appeared();
    platform.loop->runUntilIdle();

    ASSERT_EQ(bus->askedOnMainLoop.size(), 7u) << "the first, one a second on each of four steps, one more, "
                                                  "and one at the view's return";
    EXPECT_TRUE(bus->askedOnMainLoop.front());
    // Starts at 1 because entry 0 is the first read, the one allowed on the main loop.
    for (std::size_t i = 1; i < bus->askedOnMainLoop.size(); ++i)
        EXPECT_FALSE(bus->askedOnMainLoop[i]) << "read " << i << " was made on the main loop";
    // Guards the loop below, which would pass without checking anything if no change had been
    // reported.
    EXPECT_FALSE(toldOnMainLoop.empty());
    for (const bool onMain : toldOnMainLoop) EXPECT_TRUE(onMain);
}

// Keystrokes can be sent but the desktop's accessibility is off: the row says so and what it is
// for, and Grant turns the switch itself on. Dictation works without it, so the step still goes on
// with "Continue". A desktop with no switch at all asks nothing more of the row.
TEST_F(OnboardingFlowTest, TheDesktopAccessibilitySwitchIsShownAndGranted) {
    auto accessibility = std::make_shared<platform::memory::SettableAccessibility>();
    accessibility->setAssistiveTechnologies(false);
    services.accessibility = accessibility;
    OnboardingFlow switched(services, {});
    switched.appeared();
    while (switched.step() != OnboardingStep::permissions) switched.advanceStep();
    auto row = switched.permissionRows()[2];
    EXPECT_EQ(row.stateTitle, "Off");
    EXPECT_EQ(row.actionAccessibilityLabel(), "Grant Accessibility");
    EXPECT_NE(row.detail.find("password fields"), std::string::npos);
    EXPECT_NE(row.detail.find("must be restarted"), std::string::npos);
    EXPECT_TRUE(row.detail.starts_with("Optional.")) << row.detail;
    EXPECT_EQ(switched.footer().title, "Continue");
    // Performs the action the row itself offers, so the test covers what its button would trigger
    // and not a constant chosen here.
    switched.perform(row.action);
    EXPECT_EQ(accessibility->assistiveTechnologiesEnabled(), true);
    EXPECT_EQ(settingsOpened, 0);  // the switch itself, not a settings page
    platform.loop->runUntilIdle();  // read again at once, not at the next poll
    EXPECT_EQ(switched.permissionRows()[2].stateTitle, "Allowed");
    EXPECT_EQ(switched.footer().title, "Continue");

    // A new flow starts from a desktop without the switch. Its row must read "Allowed" and not
    // "Off", so the empty optional may not be treated as false.
    accessibility->setAssistiveTechnologies(std::nullopt);
    OnboardingFlow noSwitch(services, {});
    noSwitch.appeared();
    EXPECT_EQ(noSwitch.permissionRows()[2].stateTitle, "Allowed");
    EXPECT_TRUE(noSwitch.allPermissionsGranted());
}

TEST_F(OnboardingFlowTest, DeniedRequestStaysRequiredUntilTheDesktopGrantsIt) {
    // The request is made and answered but grants nothing, so the flow must not take an answer for
    // a grant. The later authorisation is noticed by the poll, without another click.
    platform.permissions->grantOnRequest = false;
    platform.permissions->speech = PermissionStatus::NotDetermined;
    flow->appeared();
    flow->perform(RowAction::requestSpeech);
    platform.loop->runUntilIdle();
    EXPECT_FALSE(flow->speechGranted());
    EXPECT_EQ(flow->permissionRows()[1].stateTitle, "Not Installed");
    platform.permissions->speech = PermissionStatus::Authorized;
    platform.loop->advance(platform::Duration(1.0));
    EXPECT_TRUE(flow->speechGranted());
}

// No sound server: the microphone is granted yet captures nothing, so the step does not call the
// requirements ready; the poll sees a server that comes up.
TEST_F(OnboardingFlowTest, AMicrophoneWithoutAudioInputIsNotReady) {
    platform.permissions->audioInput = false;
    flow->appeared();
    walkTo(OnboardingStep::permissions);
    EXPECT_FALSE(flow->allPermissionsGranted());
    EXPECT_EQ(flow->permissionRows()[0].stateTitle, "No Input");
    EXPECT_EQ(flow->footer().title, "Continue Anyway");
    platform.permissions->audioInput = true;
    platform.loop->advance(platform::Duration(1.0));
    EXPECT_EQ(flow->permissionRows()[0].stateTitle, "Allowed");
    EXPECT_EQ(flow->footer().title, "Continue");
}

TEST_F(OnboardingFlowTest, SystemModelCheckTimesOutAfterTwelveSeconds) {
    flow->appeared();
    walkTo(OnboardingStep::intelligence);
    EXPECT_EQ(flow->footer().title, "Checking...");
    // 11.9 seconds is just short of the limit, and the further 0.2 make 12.1, just past it.
    // Together they pin the timeout to 12 seconds from appeared().
    platform.loop->advance(platform::Duration(11.9));
    EXPECT_FALSE(flow->systemModelCheckFinished());
    platform.loop->advance(platform::Duration(0.2));
    EXPECT_TRUE(flow->systemModelCheckFinished());
    EXPECT_FALSE(flow->systemModelAvailable());
    answerCheck(true);  // too late: not looked at again
    EXPECT_FALSE(flow->systemModelAvailable());
    // A check that timed out counts as finished without a system model, so the step asks for a
    // choice and does not stay on "Checking...".
    EXPECT_EQ(flow->footer().title, "Choose Polishing");
}

TEST_F(OnboardingFlowTest, AvailableSystemModelMakesTheStepReady) {
    flow->appeared();
    answerCheck(true);
    walkTo(OnboardingStep::intelligence);
    EXPECT_EQ(flow->footer().title, "Continue");
    // 20 seconds is well past the 12-second limit. A timeout still armed would fire in this span
    // and could take the availability back.
    platform.loop->advance(platform::Duration(20));  // the cancelled timeout changes nothing
    EXPECT_TRUE(flow->systemModelAvailable());
}

TEST_F(OnboardingFlowTest, BuiltInPolishingIsAlwaysAWayOn) {
    // An older document holding the system model: "Use" is the user's choice and is stored.
    state.updateSetting(&AppSettings::postProcessProviderId, std::string("apple_intelligence"));
    flow->appeared();
    answerCheck(false);
    walkTo(OnboardingStep::intelligence);
    EXPECT_TRUE(flow->footer().disabled);
    const auto content = flow->intelligenceContent();
    ASSERT_TRUE(content.builtInRow);
    EXPECT_EQ(content.builtInRow->actionTitle, "Use");
    flow->perform(content.builtInRow->action);
    EXPECT_EQ(flow->footer().title, "Continue");
    flow->primaryAction();
    EXPECT_EQ(flow->step(), OnboardingStep::tryIt);
    EXPECT_EQ(state.settings().postProcessProviderId, "rule_based");
    // A choice made here is final: no later launch moves it to a downloaded model on its own.
    EXPECT_TRUE(platform.defaults->boolForKey(std::string(SettingsMigrations::kProviderFromRuleBasedFlag)));
}

// Built-in polishing chosen and a download tried as well: the user's last choice polishes, and a
// download that fails takes nothing away.
TEST_F(OnboardingFlowTest, ADownloadNeverUndoesTheBuiltInChoice) {
    // The four cases cross the order of the two choices with the outcome. In the second the
    // download is the later choice, so its success moves the provider to the model. In the third
    // built-in polishing was picked while the download ran, so the same success leaves the
    // provider at "rule_based".
    const struct {
        const char* name;
        bool useBeforeDownload;
        bool useDuringDownload;
        bool succeeds;
        const char* provider;
        bool builtInReady;
    } cases[] = {
        {"use, then a failed download", true, false, false, "rule_based", true},
        {"use, then a download that succeeds", true, false, true, "mlx_tamrin", false},
        {"download, use meanwhile, success", false, true, true, "rule_based", true},
        {"download, use meanwhile, failure", false, true, false, "rule_based", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // State and model are shared by all cases, so the provider and the Pro flag are put back
        // first. Otherwise the success in the second case would leave the third starting with a
        // model already present.
        state.updateSetting(&AppSettings::postProcessProviderId, std::string("apple_intelligence"));
        model->proPresent = false;
        OnboardingFlow f(services, {});
        f.appeared();
        answerCheck(false);
        while (f.step() != OnboardingStep::intelligence) f.advanceStep();
        if (c.useBeforeDownload) f.perform(RowAction::useBuiltIn);
        f.perform(RowAction::downloadModel);
        if (c.useDuringDownload) f.perform(RowAction::useBuiltIn);
        // Each case picks built-in polishing before or during the download, so the button must be
        // enabled here in all four.
        EXPECT_FALSE(f.footer().disabled) << "a way on is chosen while the download runs";
        if (c.succeeds)
            model->succeed();
        else
            model->fail(std::make_exception_ptr(LocalModelError(Code::downloadFailed)));
        platform.loop->runUntilIdle();
        EXPECT_EQ(state.settings().postProcessProviderId, c.provider);
        EXPECT_EQ(f.builtInChosen(), c.builtInReady);
        const auto content = f.intelligenceContent();
        // After a success the model's row is "Ready" even where built-in polishing stays selected.
        // After a failure the built-in row remains "Ready" and the error is shown beside it.
        if (c.succeeds) {
            EXPECT_EQ(content.providerRow.stateTitle, "Ready");
        } else {
            ASSERT_TRUE(content.builtInRow);
            EXPECT_EQ(content.builtInRow->stateTitle, "Ready");
            EXPECT_TRUE(content.errorNotice);
        }
        EXPECT_EQ(f.footer().title, "Continue");
        EXPECT_FALSE(f.footer().disabled);
    }
}

TEST_F(OnboardingFlowTest, DownloadSuccessSelectsTheLocalModel) {
    state.updateSetting(&AppSettings::localModelTier, std::string("lite"));
    flow->appeared();
    answerCheck(false);
    flow->perform(RowAction::downloadModel);
    EXPECT_EQ(state.settings().localModelTier, "pro");  // stored before the download begins
    // No progress has been reported yet, so the row shows the text for zero.
    EXPECT_EQ(flow->intelligenceContent().providerRow.stateTitle, "Starting");
    model->progress(0.5);
    platform.loop->runUntilIdle();
    EXPECT_EQ(flow->intelligenceContent().providerRow.stateTitle, "50%");
    model->succeed();
    platform.loop->runUntilIdle();
    EXPECT_FALSE(flow->downloading());
    EXPECT_EQ(flow->downloadProgress(), 1.0);
    EXPECT_EQ(state.settings().postProcessProviderId, "mlx_tamrin");
    EXPECT_EQ(flow->intelligenceContent().providerRow.stateTitle, "Ready");
}

TEST_F(OnboardingFlowTest, FailureThenRetry) {
    flow->appeared();
    answerCheck(false);
    flow->perform(RowAction::downloadModel);
    model->progress(0.4);
    model->fail(std::make_exception_ptr(LocalModelError(Code::downloadCancelled)));
    platform.loop->runUntilIdle();
    EXPECT_EQ(flow->downloadError(), "Download cancelled. Choose Retry to continue setup.");
    EXPECT_EQ(flow->intelligenceContent().providerRow.actionTitle, "Retry");
    // The tier is changed between the attempts to show that a retry stores "pro" again and does
    // not rely on the first attempt having done so.
    state.updateSetting(&AppSettings::localModelTier, std::string("lite"));
    flow->perform(RowAction::downloadModel);
    // The loop is not run after the retry, so the old error and the 0.4 progress must be cleared
    // as the download starts, not when its first report arrives.
    EXPECT_FALSE(flow->downloadError());
    EXPECT_EQ(flow->downloadProgress(), 0);
    EXPECT_EQ(state.settings().localModelTier, "pro");
    EXPECT_EQ(model->runs.size(), 2u);
}

TEST_F(OnboardingFlowTest, FailingMemoryGateDownloadsNothing) {
    flow->appeared();
    answerCheck(false);
    // Turned off after the check, so the gate has to be asked again when the download starts. The
    // method is called directly, and the refusal must come before the model is asked for anything.
    gatePasses = false;
    flow->startVantrelAIDownload();
    EXPECT_EQ(flow->downloadError(), std::string(kNotSupportedText));
    EXPECT_TRUE(model->runs.empty());
}

TEST_F(OnboardingFlowTest, LateSuccessKeepsAProviderChosenSince) {
    flow->appeared();
    answerCheck(false);
    flow->perform(RowAction::downloadModel);
    // Written straight to the state, as a change made outside the onboarding flow would be. The
    // success that follows must notice that the provider is no longer the one the download started
    // with and leave it alone. The tier stays "pro" because it was stored at the start.
    state.updateSetting(&AppSettings::postProcessProviderId, std::string("apple_intelligence_custom"));
    flow.reset();  // the window closed
    model->succeed();
    platform.loop->runUntilIdle();
    EXPECT_EQ(state.settings().postProcessProviderId, "apple_intelligence_custom");
    EXPECT_EQ(state.settings().localModelTier, "pro");
}

TEST_F(OnboardingFlowTest, SuccessAfterTheWindowClosedStillSelectsTheModel) {
    flow->appeared();
    answerCheck(false);
    flow->perform(RowAction::downloadModel);
    // Progress and success both arrive after the flow is destroyed, so their handlers may not use
    // it. The selection still has to be written, which works because the app state outlives the
    // flow.
    flow.reset();
    model->progress(0.9);
    model->succeed();
    platform.loop->runUntilIdle();
    EXPECT_EQ(state.settings().postProcessProviderId, "mlx_tamrin");
    platform.loop->advance(platform::Duration(15));  // the poll and the timeout find the flow gone
}

}  // namespace
}  // namespace vantrel::ui::onboarding
