/*
 * Builds a DictationService whose collaborators are the fakes and fields of the test fixture.
 * dependencies() hands over the shared fakes and lambdas that read the fixture's fields, and SetUp
 * makes the service from them. A test then drives it with press, partial, final and release, each
 * of which runs the loop until idle so that queued work is done before the test looks. Outcomes
 * gather in reports, telemetry and learnedEdits, and in the fakes themselves.
 */
#pragma once

// The dictation session over scripted fakes on the fake clock, shared by the session's tests.
#include "SessionFakes.h"
#include "app/AlertPresenter.h"
#include "app/AppState.h"
#include "dictation/session/DictationService.h"
#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::testing {

struct DictationSession : ::testing::Test {
    platform::memory::MemoryPlatform platform;
    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    std::shared_ptr<FakeSpeech> speech = std::make_shared<FakeSpeech>();
    std::shared_ptr<FakeCapture> capture = std::make_shared<FakeCapture>();
    std::shared_ptr<FakePaster> paster = std::make_shared<FakePaster>();
    std::shared_ptr<FakeHistory> history = std::make_shared<FakeHistory>();
    std::shared_ptr<FakeSurface> surface = std::make_shared<FakeSurface>();
    std::shared_ptr<FakeCues> cues = std::make_shared<FakeCues>();
    std::shared_ptr<FakeRewrite> rewrite = std::make_shared<FakeRewrite>();
    std::shared_ptr<ScriptedSystemModel> system = std::make_shared<ScriptedSystemModel>();
    std::shared_ptr<ScriptedLocalModel> local = std::make_shared<ScriptedLocalModel>();
    // The lambdas in dependencies() read this and the front-application fields at the moment of
    // each call, so a test may change them after the service is made.
    FocusedFieldKind field = FocusedFieldKind::standard;
    std::optional<bool> fieldEditable = true;
    int frontProcess = 4242;
    // Stays -1 until the service asks for the focused field, then holds the process id it last
    // asked about.
    int detectedProcess = -1;
    // Runs inside the detection, before field and fieldEditable are read, so what it changes there
    // already counts for that detection.
    std::function<void()> onDetect;
    std::string appProvider;  // the provider chosen for the frontmost application, if any
    std::vector<DictationService::Report> reports;
    std::vector<LatencyTelemetryService::LatencyTraceSummary> telemetry;
    struct LearnedEdit {
        std::string before, after;
        std::optional<std::string> app;
    };
    std::vector<LearnedEdit> learnedEdits;
    std::optional<std::string> frontApp = std::string("com.example.editor");
    std::optional<platform::WindowId> frontWindow = platform::WindowId{0x2a00007};
    platform::PasteKeys frontPasteKeys = platform::PasteKeys::controlV;
    // Declared after the state and the fields its dependencies point to, so the fixture drops its
    // hold on the service before those are destroyed.
    std::shared_ptr<DictationService> service;
    int warmUps = 0;

    // The presenter is the process's: alerts wait their turn there, so none outlives its test.
    ~DictationSession() override {
        auto& alerts = AlertPresenter::shared();
        while (alerts.current()) alerts.dismiss(alerts.current()->id);
    }

    void SetUp() override {
        // The provider and the clocks are set before the service exists, so it starts from them.
        // The system model starts unavailable, and a test that wants it has to turn it on.
        AppSettings s = state->settings();
        s.postProcessProviderId = "rule_based";
        state->setSettings(s);
        system->available = false;
        system->clock = platform.clock;
        local->clock = platform.clock;
        service = DictationService::make(dependencies());
        service->setCompletionObserver([this](const DictationService::Report& r) { reports.push_back(r); });
    }
    // The session's services: the fakes above, which a test may replace before making its own.
    DictationService::Dependencies dependencies() {
        DictationService::Dependencies d;
        d.speech = speech;
        d.capture = capture;
        d.paster = paster;
        d.history = history;
        d.rewrite = rewrite;
        d.surface = surface;
        d.cues = cues;
        d.systemModel = system;
        d.localModel = local;
        // A plain pointer, and the lambdas below capture this: a service made from these
        // dependencies must not be used after the fixture is gone.
        d.appState = state.get();
        d.focusedField = [this](int processId) {
            detectedProcess = processId;
            if (onDetect) onDetect();
            return FieldDetection{field, fieldEditable};
        };
        d.frontmostProcessId = [this] { return frontProcess; };
        d.effectiveProviderId = [this](const AppSettings& s) {
            return appProvider.empty() ? s.postProcessProviderId : appProvider;
        };
        d.warmUpModels = [this] { ++warmUps; };
        d.recordTelemetry = [this](LatencyTelemetryService::LatencyTraceSummary r) { telemetry.push_back(r); };
        d.learnFromPreviewEdit = [this](const std::string& a, const std::string& b,
                                        const std::optional<std::string>& app) {
            learnedEdits.push_back({a, b, app});
        };
        d.frontmostBundleID = [this] { return frontApp; };
        d.frontmostWindow = [this] { return frontWindow; };
        d.frontmostPasteKeys = [this] { return frontPasteKeys; };
        return d;
    }
    // Edits a copy and sets it whole, so the state receives one complete change however many
    // fields the callback touches.
    void settings(const std::function<void(AppSettings&)>& change) {
        AppSettings s = state->settings();
        change(s);
        state->setSettings(s);
    }
    void run() { platform.loop->runUntilIdle(); }
    void press() {
        service->startDictation();
        run();
    }
    void partial(const std::string& t) {
        speech->handlers.partial(t);
        run();
    }
    void final(const std::string& t) {
        speech->handlers.final(t);
        run();
    }
    void release() {
        service->stopDictation();
        run();
    }
    // The final text arrives before the key is released, so a test about a late or absent final
    // calls the steps itself.
    void dictate(const std::string& words) {
        press();
        partial(words);
        final(words);
        release();
    }
};

}  // namespace vantrel::testing
