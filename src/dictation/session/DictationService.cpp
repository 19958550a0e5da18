#include "dictation/session/DictationService.h"

#include "app/AlertPresenter.h"
#include "app/AppState.h"
#include "app/LatencyTelemetryService.h"
#include "app/Logger.h"
#include "app/ProviderIds.h"
#include "app/ServiceWiring.h"
#include "dictation/PasteChord.h"
#include "dictation/PasteFailureNotice.h"
#include "dictation/TranscriptScoring.h"
#include "dictation/VoiceCommand.h"
#include "dictation/session/FileFallback.h"
#include "dictation/session/LatencySummary.h"
#include "dictation/session/PolishBudget.h"
#include "dictation/session/PolishRace.h"
#include "dictation/session/SafetyNet.h"
#include "dictation/session/SessionLog.h"
#include "dictation/session/StandardSessionServices.h"
#include "dictation/session/TextRoad.h"
#include "history/HistoryService.h"
#include "platform/Permissions.h"
#include "platform/Platform.h"
#include "polish/RuleBasedPolisher.h"
#include "rewrite/actions/RewriteAction.h"
#include "speech/AudioService.h"
#include "speech/FileTranscription.h"
#include "speech/TranscriptionService.h"
#include "text/Format.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"
#include "text/Words.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace vantrel {

namespace {

using Category = Logger::Category;
using Type = Logger::Type;
using Mark = DictationLatencyTrace::Mark;
using platform::Platform;

using session_log::info;
using session_log::warn;

// Dictated text in a log line is a private value: kept in the private log file, withheld from the
// system log, and withheld everywhere while the session may be writing into a protected field.
std::string quoted100(const std::string& text) {
    return Logger::privateValue(text::quotedPrefix(text, 100));
}

// A recording whose loudest buffer stays below this held no speech (about -40 dBFS after the
// level meter's gain): the press ends at once instead of decoding silence.
constexpr float kSpeechPeakLevel = 0.05f;

std::mutex& sharedMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<DictationService>& sharedSlot() {
    static std::shared_ptr<DictationService> s;
    return s;
}

AlertDescriptor permissionAlert(std::string title, std::string message, AlertAction action) {
    AlertDescriptor a;
    a.title = std::move(title);
    a.message = std::move(message);
    a.primaryButton = "Open Settings";
    a.secondaryButton = "Cancel";
    a.primaryAction = action;
    return a;
}

}  // namespace

// Everything one dictation carries from the press to the latency line. Owned by the main loop; the
// stale flag is the only field other threads read.
struct DictationService::Session {
    std::uint64_t id = 0;
    DeliveryQueue::Turn turn = 0;  // its place among the deliveries, taken at the press
    DictationLatencyTrace trace;
    std::shared_ptr<std::atomic<bool>> stale = std::make_shared<std::atomic<bool>>(false);
    bool cancelledFlag() const { return stale->load(); }
    // A newer press came while this one was still finishing: it is still delivered, without AI
    // polish, but it no longer owns the status, the live text or the overlay.
    std::shared_ptr<std::atomic<bool>> superseded = std::make_shared<std::atomic<bool>>(false);
    bool isSuperseded() const { return superseded->load(); }

    // Fixed at the press.
    AppSettings settings;
    std::optional<std::string> bundleID;
    std::optional<std::string> appName;
    std::optional<platform::WindowId> targetWindow;
    int targetProcess = 0;
    FocusedFieldKind fieldKind = FocusedFieldKind::other;
    std::optional<bool> fieldEditable;
    // Detection runs alongside the capture; until it is decided the session counts as protected.
    bool fieldDecided = false;
    // The shortcut came up, and whether the field was asked about again then.
    bool released = false;
    bool fieldAskedAtRelease = false;
    std::function<void()> afterFieldDecided;
    std::shared_ptr<void> privateTextHold;
    RefinementTone tone = RefinementTone::professional;
    IntelligenceContext context;
    PostProcessProvider provider = PostProcessProvider::systemModel;
    bool isProtectedField() const { return !fieldDecided || isProtected(fieldKind); }

    // Recognizer buffers and the wait for the final result.
    std::optional<platform::MonotonicTime> recordingStart;
    std::string finalText, lastPartial, best;
    bool loggedFirstPartial = false;
    int pendingFinals = 0;
    // The recognizer gave its final result after the audio ended: it heard all that was said.
    bool heardToTheEnd = false;
    // The recognizer failed: no final result is coming.
    bool streamFailed = false;
    // The recognizer could not run at all (its model cannot be read): why, in words about the file.
    std::string cannotRun;
    bool waiting = false;
    platform::CancellableRef waitTimer;

    // The finish flow.
    std::string heard;
    bool finalWaitTimedOut = false;
    std::optional<double> duration;
    std::optional<std::filesystem::path> recording;
    // Held from the release until the dictation is over, whatever recordings come after it: its
    // file pass may still read it.
    std::shared_ptr<void> recordingHold;
    std::optional<float> peak;  // of this recording, read before a newer press starts another
    RecognitionDiagnostics diagnostics;
    std::string streaming;
    TranscriptStats streamingStats;
    RecoveryAssessment assessment;
    std::string transcript, original;
    TranscriptSource source = TranscriptSource::streamingFallback;
    TranscriptConfidence confidence;
    PreviewRisk risk;
    bool veryLow = false;
    std::string edited;
    bool polishTimedOut = false;
    std::string delivered, providerId;
    std::shared_ptr<PolishRace> race;
    bool pasted = false;
    // The paste has begun, or the preview was resolved, or the dictation ended without text: too
    // late for a cancel, except while a paste's keys are still to be sent.
    bool settled = false;
    bool pasteKeysPending = false;
    // The keys were withdrawn for a newer press, whose shortcut's grab would have taken them.
    bool heldBack = false;
    // The window had not handled the paste keys for a while: the turn ended and the row was kept
    // then; the paste's outcome comes later.
    bool pasteStalled = false;
    // The paste keys went out: from then on the window may read the text at any moment.
    bool pasteKeysSent = false;
    // The session ended before the window read the text (it had not handled its keys, or another
    // program took the clipboard first): it is not complete.
    bool pasteUnread = false;
    bool restyle = false;    // a rewrite-mode cue: a restyle of earlier text, never a row of its own
    bool handedOff = false;  // its history row (or none) is decided
    // The user threw the dictation away (the preview's discard, or a cancel while it waited):
    // nothing is kept.
    bool abandoned = false;
    bool ended = false;  // its latency line is written: nothing of it is still to come
};

std::shared_ptr<DictationService> DictationService::make(Dependencies d) {
    return std::shared_ptr<DictationService>(new DictationService(std::move(d)));
}

DictationService::DictationService(Dependencies d) : deps_(std::move(d)) {
    router_ = std::make_shared<PolishRouter>(deps_.systemModel, deps_.localModel, RuleBasedPolisher::shared());
    historyQueue_ = Platform::makeSerialQueue("com.vantrel.dictation.history");
    if (!deps_.surface) deps_.surface = std::make_shared<session::SessionSurface>();
    if (!deps_.cues) deps_.cues = std::make_shared<session::VoiceCues>();
    if (!deps_.focusedField) deps_.focusedField = [](int) { return FieldDetection{FocusedFieldKind::other, std::nullopt}; };
    if (!deps_.frontmostProcessId) deps_.frontmostProcessId = [] { return 0; };
    if (!deps_.frontmostBundleID) deps_.frontmostBundleID = [] { return std::optional<std::string>(); };
    if (!deps_.frontmostAppName) deps_.frontmostAppName = [] { return std::optional<std::string>(); };
    if (!deps_.frontmostWindow) deps_.frontmostWindow = [] { return std::optional<platform::WindowId>(); };
    if (!deps_.frontmostPasteKeys) deps_.frontmostPasteKeys = [] { return platform::PasteKeys::controlV; };
    if (!deps_.effectiveProviderId) deps_.effectiveProviderId = [](const AppSettings& s) { return s.postProcessProviderId; };
    if (!deps_.effectiveTone) deps_.effectiveTone = [](const AppSettings& s) { return s.refinementTone; };
    if (!deps_.applyCorrections)
        deps_.applyCorrections = [](const std::string& t, const std::optional<std::string>&) { return t; };
    if (!deps_.playChime) deps_.playChime = [](bool, AudioFeedbackStyle) {};
    if (!deps_.playQuietStopSound) deps_.playQuietStopSound = [] {};
    if (!deps_.warmUpModels) deps_.warmUpModels = [] {};
    if (!deps_.recordTelemetry)
        deps_.recordTelemetry = [](LatencyTelemetryService::LatencyTraceSummary s) {
            LatencyTelemetryService::shared().record(std::move(s));
        };
    if (!deps_.learnFromPreviewEdit)
        deps_.learnFromPreviewEdit = [](const std::string&, const std::string&, const std::optional<std::string>&) {};
}

DictationService& DictationService::shared() {
    std::lock_guard lock(sharedMutex());
    if (!sharedSlot()) {
        ServiceWiring::noteDefaultBuilt("DictationService");
        sharedSlot() = make(StandardSessionServices::dependencies(TranscriptionService::sharedInstance(),
                                                                  AudioService::sharedInstance(),
                                                                  HistoryService::shared(), AppState::shared()));
    }
    return *sharedSlot();
}

void DictationService::setShared(std::shared_ptr<DictationService> service) {
    std::lock_guard lock(sharedMutex());
    sharedSlot() = std::move(service);
}

bool DictationService::isCurrent(const SessionRef& s) const { return s && s == current_ && !s->cancelledFlag(); }

bool DictationService::ownsStatus(const SessionRef& s) const {
    return isCurrent(s) || (s && !current_ && s->isSuperseded() && !s->cancelledFlag());
}

bool DictationService::isLive(const SessionRef& s) const {
    return s && !s->cancelledFlag() && (s == current_ || s->isSuperseded());
}

void DictationService::continueIfCurrent(std::weak_ptr<DictationService> weak, SessionRef s,
                                         std::function<void(DictationService&)> step, std::optional<double> delay) {
    auto run = [weak = std::move(weak), s = std::move(s), step = std::move(step)] {
        auto self = weak.lock();
        if (!self || !self->isLive(s)) return;
        step(*self);
    };
    if (delay)
        Platform::mainQueue().asyncAfter(platform::Duration(*delay), std::move(run));
    else
        Platform::mainQueue().async(std::move(run));
}

AppState& DictationService::appState() const { return deps_.appState ? *deps_.appState : AppState::shared(); }

DictationLatencyTrace DictationService::currentLatencyTrace() const { return current_ ? current_->trace : idleTrace_; }

std::optional<PostProcessProvider> DictationService::preComputedProvider() const {
    if (!current_) return std::nullopt;
    return current_->provider;
}

void DictationService::mark(const SessionRef& s, Mark m) { s->trace.set(m, Platform::clock().wallNow()); }

IntelligenceContext DictationService::cleanupContext(const Session& s) const {
    auto context = IntelligenceContext::fromSettings(s.settings, s.tone);
    context.polishRewriteActionId.reset();
    return context;
}

// ---- Press --------------------------------------------------------------------------------

void DictationService::startDictation() {
    const auto trace = DictationLatencyTrace::startedAt(Platform::clock().wallNow());
    info("🔥 HOTKEY PRESSED — startDictation called");
    if (isDictating_) {
        warn("Already dictating — force-resetting stuck state before starting new session");
        forceReset();
    }
    if (appState().currentStatus() == "previewing") {
        // The open preview belongs to the previous dictation: its trace stays as it is. The key is
        // down all the same, and its grab takes every key until it is up.
        deliveries_.setShortcutHeld(true);
        info("Preview popup is waiting for a Paste/Edit/Discard choice; ignoring new dictation start");
        // Nothing records until the preview is answered: the popup says what it waits for.
        deps_.surface->remindPreviewWaits();
        return;
    }
    // Until this key is up its grab takes every key: no earlier text may go out meanwhile.
    deliveries_.setShortcutHeld(true);
    if (current_ && !current_->cancelledFlag() && !current_->ended) {
        supersede(current_);
    } else if (appState().currentStatus() == "processing") {
        warn("App stuck in 'processing' state at hotkey press — force-resetting");
        forceReset();
    }
    if (current_) current_->stale->store(true);
    idleTrace_ = trace;
    current_.reset();
    deliveries_.setShortcutHeld(true);  // again, after a reset of a stuck state
    if (!checkPermissions()) return;
    deps_.warmUpModels();

    auto s = std::make_shared<Session>();
    s->id = ++dictationID_;
    s->turn = deliveries_.take();
    s->trace = trace;
    current_ = s;
    startRecording(s);
}

bool DictationService::checkPermissions() {
    auto& permissions = Platform::permissions();
    if (!permissions.isAccessibilityTrusted(false)) {
        warn("No accessibility permission — prompting", Category::general);
        info("Requesting accessibility permission...", Category::general);
        permissions.isAccessibilityTrusted(true);
        if (appState().isOnboardingComplete())
            AlertPresenter::shared().present(permissionAlert(
                "Accessibility Permission Required",
                "Vantrel needs to send keystrokes to paste text.\n\nPlease run Vantrel in an X11 session (XWayland included) with the XTEST extension enabled, and turn on assistive technologies in your desktop's accessibility settings.",
                AlertAction::openAccessibilitySettings()));
        return false;
    }
    const auto mic = permissions.microphoneStatus();
    if (mic != platform::PermissionStatus::Authorized) {
        warn("Microphone not authorized: " + std::to_string(static_cast<int>(mic)), Category::audio);
        if (mic == platform::PermissionStatus::NotDetermined)
            permissions.requestMicrophone([](bool granted) {
                info(std::string("Microphone access: ") + (granted ? "granted" : "denied"), Category::audio);
            });
        AlertPresenter::shared().present(permissionAlert(
            "Microphone Permission Required",
            "Vantrel needs Microphone access to record your voice.\n\nPlease open your desktop's sound settings, choose an input device and make sure it is not muted.",
            AlertAction::openMicrophoneSettings()));
        return false;
    }
    if (permissions.speechRecognitionStatus() != platform::PermissionStatus::Authorized) {
        // Where no consent is asked, what is missing is the model: the user is told which file.
        const auto problem = permissions.speechRecognitionProblem();
        warn(problem.empty() ? std::string("Speech recognition not authorized")
                             : "Speech recognition cannot run: " + problem);
        AlertPresenter::shared().present(permissionAlert(
            problem.empty() ? "Speech Recognition Permission Required" : "Speech Recognition Model Required",
            (problem.empty()
                 ? std::string("Vantrel needs the on-device speech recognition model to transcribe your voice.")
                 : problem + ".") +
                "\n\nPlease install the pocketsphinx-en-us package and start Vantrel again.",
            AlertAction::openSpeechRecognitionSettings()));
        permissions.requestSpeechRecognition([](platform::PermissionStatus status) {
            if (status == platform::PermissionStatus::Authorized) info("Speech recognition now authorized");
        });
        return false;
    }
    return true;
}

void DictationService::startRecording(SessionRef s) {
    isDictating_ = true;
    s->recordingStart = Platform::clock().now();
    appState().updateStatus("recording");
    appState().setLiveTranscriptionText("Starting microphone...");

    s->settings = appState().settings();
    // A slow clipboard owner is waited for while the user speaks, not after.
    deps_.paster->readAhead();
    s->bundleID = deps_.frontmostBundleID();
    s->appName = deps_.frontmostAppName();
    s->targetWindow = deps_.frontmostWindow();
    // Taken before any window of ours shows: the field asked about is in this application.
    s->targetProcess = deps_.frontmostProcessId();
    s->privateTextHold = Logger::withholdPrivateText();
    s->tone = deps_.effectiveTone(s->settings);
    s->context = IntelligenceContext::fromSettings(s->settings, s->tone);
    std::optional<std::string> action;
    if (s->bundleID) {
        auto it = s->settings.rewriteModeByApp.find(*s->bundleID);
        if (it != s->settings.rewriteModeByApp.end() && normalizeRewriteActionId(it->second) == it->second)
            action = it->second;
    }
    if (!action) action = normalizeRewriteActionId(s->settings.defaultPolishRewriteActionId);
    s->context.polishRewriteActionId = action.value_or("fix_writing");
    s->provider = resolvePostProcessProvider(deps_.effectiveProviderId(s->settings));

    if (s->settings.showOverlay) {
        deps_.surface->showRecordingOverlay();
        mark(s, Mark::overlayShown);
    }

    std::weak_ptr<DictationService> weak = weak_from_this();
    // A result of an earlier session never reaches this one.
    auto hop = [weak, s](auto member) {
        return [weak, s, member](const std::string& text) {
            continueIfCurrent(weak, s, [s, member, text](DictationService& self) {
                if (self.isCurrent(s)) (self.*member)(s, text);
            });
        };
    };
    try {
        deps_.speech->begin({hop(&DictationService::handlePartial), hop(&DictationService::handleFinal),
                             hop(&DictationService::handleStreamingError),
                             hop(&DictationService::handleRecognizerCannotRun)});
        mark(s, Mark::streamingRecognizerStarted);
        deps_.capture->setOnInputLost(hop(&DictationService::inputLost));
        deps_.capture->start();
        mark(s, Mark::audioEngineStarted);
    } catch (const std::exception& e) {
        failStart(s, e.what());
        return;
    }
    detectField(s);
    appState().setLiveTranscriptionText("Listening...");
    deps_.playChime(true, s->settings.audioFeedbackEnabled ? s->settings.audioFeedbackStyle : AudioFeedbackStyle::off);
    info("🎙️ Recording started — speak now!");
}

// Accessibility can take up to its timeout to answer, and asking it before the capture starts
// would lose the first words; the answer is awaited only before anything leaves the session.
void DictationService::detectField(const SessionRef& s) {
    auto queue = Platform::makeSerialQueue("com.vantrel.dictation.field-detection");
    std::weak_ptr<DictationService> weak = weak_from_this();
    queue->async([queue, weak, s, detect = deps_.focusedField, pid = s->targetProcess] {
        const auto field = detect(pid);
        Platform::mainQueue().async([weak, s, field] {
            // No answer at the press (a target that has not yet reported its focus, the worker
            // still busy): once the shortcut is up and its grab gone, the field is asked again
            // before anything is decided. Only an answer releases the text.
            if (field.kind == FocusedFieldKind::unknown && s->released && !s->fieldAskedAtRelease) {
                s->fieldAskedAtRelease = true;
                if (auto self = weak.lock()) return self->askFieldAgain(s);
            }
            s->fieldKind = field.kind;
            s->fieldEditable = field.editable;
            s->fieldDecided = true;
            if (!isProtected(field.kind)) s->privateTextHold.reset();
            if (auto self = weak.lock(); self && self->isCurrent(s)) self->showFieldVerdict(s);
            if (auto next = std::exchange(s->afterFieldDecided, nullptr)) next();
        });
    });
}

// The words heard so far wait off screen until the field is known to be an ordinary one.
void DictationService::showFieldVerdict(const SessionRef& s) {
    if (s->isProtectedField())
        deps_.surface->protectRecordingOverlay();
    else if (isDictating_ && !s->lastPartial.empty())
        appState().setLiveTranscriptionText(s->lastPartial);
}

void DictationService::askFieldAgain(const SessionRef& s) {
    info("No answer about the field at the press; asking again now that the shortcut is up", Category::fieldDetection);
    detectField(s);
}

void DictationService::failStart(const SessionRef& s, const std::string& message) {
    Logger::log("[ERROR] Failed to start dictation: " + message, Category::transcription, Type::Error);
    s->stale->store(true);
    endTurn(s);
    s->privateTextHold.reset();
    deps_.speech->cancel();
    deps_.capture->stop();
    isDictating_ = false;
    appState().updateStatus("idle");
    // A start that never recorded leaves nothing on screen.
    appState().setLiveTranscriptionText("");
    deps_.surface->hideRecordingOverlay();
    AlertDescriptor alert;
    alert.title = "Failed to Start Dictation";
    alert.message = message;
    alert.primaryButton = "OK";
    AlertPresenter::shared().present(alert);
}

// ---- Recognizer results (on the main loop, for the current session only) --------------------

void DictationService::handlePartial(const SessionRef& s, const std::string& text) {
    if (!isDictating_) return;
    // A password must never be on screen, not even until the field is known.
    if (!s->isProtectedField()) appState().setLiveTranscriptionText(text);
    if (!text::trimmed(text).empty() && !s->loggedFirstPartial) {
        s->loggedFirstPartial = true;
        mark(s, Mark::firstPartialReceived);
        if (s->recordingStart)
            info("First non-empty partial received after " +
                 text::fixed(Platform::clock().secondsSince(*s->recordingStart), 2) + "s");
        else
            info("First non-empty partial received");
    }
    s->lastPartial = text;
    if (text::characterCount(s->best) < text::characterCount(text)) s->best = text;
}

void DictationService::handleFinal(const SessionRef& s, const std::string& text) {
    info("🎤 Final result received: " + quoted100(text));
    s->finalText = text;
    if (s->released) s->heardToTheEnd = true;
    if (text::characterCount(s->best) < text::characterCount(text)) s->best = text;
    if (s->waiting)
        finishWait(s, false);
    else
        ++s->pendingFinals;
}

void DictationService::handleStreamingError(const SessionRef& s, const std::string& error) {
    Logger::log("[ERROR] Streaming error: " + error, Category::transcription, Type::Error);
    s->streamFailed = true;
    if (s->waiting)
        finishWait(s, false);
    else
        ++s->pendingFinals;
}

void DictationService::handleRecognizerCannotRun(const SessionRef& s, const std::string& why) {
    s->cannotRun = why;
    handleStreamingError(s, why);
}

// A microphone unplugged mid-sentence: the dictation finishes now with what was heard, rather
// than recording nothing until the key comes up, and the user is told why it stopped.
void DictationService::inputLost(const SessionRef& s, const std::string& reason) {
    if (!isDictating_ || !isCurrent(s)) return;
    warn("Microphone lost while recording (" + reason + ") — finishing with what was heard", Category::audio);
    deps_.surface->showNotice("Microphone Lost",
                              "The microphone stopped while you were dictating. What was heard until then is being "
                              "delivered; check the input device in your sound settings before dictating again.");
    // The key itself is still down: its paste waits for the release like any other.
    endRecording();
}

// ---- Release ------------------------------------------------------------------------------

void DictationService::stopDictation() {
    endRecording();
    // Last: a text that waited for this key goes out once this dictation's capture has ended.
    deliveries_.setShortcutHeld(false);
}

void DictationService::endRecording() {
    if (!isDictating_ || !current_) return;
    auto s = current_;
    info("🔥 HOTKEY RELEASED — stopping dictation");
    mark(s, Mark::hotkeyReleased);
    isDictating_ = false;
    s->released = true;
    if (s->fieldDecided && s->fieldKind == FocusedFieldKind::unknown && !s->fieldAskedAtRelease) {
        s->fieldAskedAtRelease = true;
        s->fieldDecided = false;
        askFieldAgain(s);
    }
    deps_.capture->stop();
    mark(s, Mark::audioStopReturned);
    mark(s, Mark::endAudioCalled);
    deps_.speech->endAudio();
    const double timeout = TranscriptSelection::finalResultWaitTimeout(s->best, s->lastPartial);
    s->waiting = true;
    std::weak_ptr<DictationService> weak = weak_from_this();
    // Nothing heard and nothing loud enough to be speech: no final result is worth waiting for.
    const bool silent = s->finalText.empty() && s->best.empty() && wasSilent();
    if (s->pendingFinals > 0 || silent) {
        if (s->pendingFinals > 0) --s->pendingFinals;
        Platform::mainQueue().async([weak, s] {
            if (auto self = weak.lock()) self->finishWait(s, false);
        });
        return;
    }
    s->waitTimer = Platform::mainQueue().asyncAfter(platform::Duration(timeout), [weak, s, timeout] {
        if (auto self = weak.lock()) {
            if (!s->waiting) return;
            s->finalWaitTimedOut = true;
            warn("Timed out waiting " + text::fixed(timeout, 1) + "s for final result (used partial fallback: " +
                 (s->best.empty() && s->lastPartial.empty() && s->finalText.empty() ? "false" : "true") + ")");
            self->finishWait(s, true);
        }
    });
}

bool DictationService::wasSilent() const {
    const auto peak = deps_.capture->peakLevel();
    return peak && *peak < kSpeechPeakLevel;
}

void DictationService::finishWait(const SessionRef& s, bool timedOut) {
    if (!s->waiting) return;
    s->waiting = false;
    if (s->waitTimer) s->waitTimer->cancel();
    if (!isLive(s)) return;
    mark(s, Mark::finalResultWaitCompleted);
    s->finalWaitTimedOut = timedOut;

    const std::string final = std::exchange(s->finalText, {});
    const std::string last = std::exchange(s->lastPartial, {});
    const std::string best = std::exchange(s->best, {});
    auto heard = TranscriptSelection::heardText(final, last, best);
    if (heard.from == TranscriptSelection::HeardFrom::bestObserved && !final.empty())
        warn("Final result looked incomplete; using longer streaming transcript instead");
    else if (heard.from == TranscriptSelection::HeardFrom::lastPartial)
        info("Using partial result as fallback: " + quoted100(last));
    else if (heard.from == TranscriptSelection::HeardFrom::bestObserved)
        info("Using best observed streaming text as fallback: " + quoted100(best));
    if (heard.from != TranscriptSelection::HeardFrom::nothing) s->heard = std::move(heard.text);
    if (s->recordingStart) s->duration = Platform::clock().secondsSince(*s->recordingStart);
    s->recordingStart.reset();

    hideOverlayLater(false);
    s->recording = deps_.capture->recordingFile();
    if (s->recording) s->recordingHold = deps_.capture->holdRecording(*s->recording);
    s->peak = deps_.capture->peakLevel();
    s->diagnostics = deps_.speech->diagnostics();
    if (s->fieldDecided) {
        afterHeard(s);
        return;
    }
    std::weak_ptr<DictationService> weak = weak_from_this();
    s->afterFieldDecided = [weak, s] {
        if (auto self = weak.lock(); self && self->isLive(s)) self->afterHeard(s);
    };
}

void DictationService::afterHeard(const SessionRef& s) {
    if (s->heard.empty() && !s->recording) {
        endEarly(s, "No transcription text produced and no recording URL was available", "empty_stream_no_audio");
        return;
    }
    // Silence is decided once, from the level: no file pass and no locale retries decode it again.
    if (text::trimmed(s->heard).empty() && s->peak && *s->peak < kSpeechPeakLevel) {
        endEarly(s, "No speech detected in the recording (peak level " + text::fixed(*s->peak, 3) + ")",
                 "empty_stream_silence");
        return;
    }
    const std::string cue = TranscriptScoring::cueMatchText(s->heard);
    if (TranscriptScoring::isCueCandidate(cue)) {
        if (auto snippet = deps_.cues->matchSnippet(cue)) {
            mark(s, Mark::canonicalTranscriptSelected);
            mark(s, Mark::cueMatchingCompleted);
            snippetSession(s, *snippet, text::normalizedWhitespace(s->heard), "snippet_early_cue");
            return;
        }
        if (tryRewriteModeCue(s, cue, "rewrite_mode_early_cue", true)) return;
    }
    selectTranscript(s);
}

// ---- Transcript selection -------------------------------------------------------------------

void DictationService::selectTranscript(const SessionRef& s) {
    s->streaming = text::normalizedWhitespace(s->heard);
    s->streamingStats = TranscriptScoring::transcriptStats(s->streaming);
    s->assessment = TranscriptScoring::assessRecovery(s->streamingStats, s->diagnostics, s->finalWaitTimedOut, s->duration);
    Logger::log(TranscriptSelection::streamingCandidateLine(s->streaming, s->streamingStats, s->assessment,
                                                            s->diagnostics, s->finalWaitTimedOut),
                Category::transcription, Type::Info);
    if (!s->recording) {
        transcriptChosen(s, {s->streaming, s->streaming == s->heard ? TranscriptSource::streamingFinal
                                                                    : TranscriptSource::streamingFallback});
        return;
    }
    if (TranscriptSelection::fastPathApplies(s->streamingStats, s->assessment, s->diagnostics, s->finalWaitTimedOut)) {
        info("[TRANSCRIPT SELECTOR] Streaming result looks solid (score=" + std::to_string(s->streamingStats.score) +
             ", words=" + std::to_string(s->streamingStats.words) +
             ") — using streaming immediately, file cross-check in background");
        if (!s->isProtectedField()) {
            // Only a log line comes of it; it shares nothing with the session but the recording,
            // held until it is read.
            deps_.speech->transcribeFile(*s->recording, std::nullopt,
                                         [streaming = s->streaming, score = s->streamingStats.score,
                                          hold = s->recordingHold](session::SpeechSession::FileText f) {
                                             if (!f.text) return;
                                             const auto file = text::normalizedWhitespace(*f.text);
                                             const auto stats = TranscriptScoring::transcriptStats(file);
                                             info("[BACKGROUND FILE CHECK] streaming=" +
                                                  Logger::privateValue(text::quotedPrefix(streaming, 80)) +
                                                  " file=" +
                                                  Logger::privateValue(text::quotedPrefix(file, 80)) +
                                                  " streamingScore=" +
                                                  std::to_string(score) + " fileScore=" + std::to_string(stats.score));
                                         });
        }
        transcriptChosen(s, {s->streaming, TranscriptSource::streamingAssembled});
        return;
    }
    if (auto line = TranscriptSelection::slowPathWarning(s->streaming, s->streamingStats, s->diagnostics,
                                                         s->finalWaitTimedOut))
        warn(*line);
    const auto budget =
        TranscriptSelection::recoveryBudget(s->assessment.budget, s->streamingStats, s->duration);
    if (!budget) {
        warn("[TRANSCRIPT SELECTOR] Recording too long to transcribe again within " +
             text::fixed(TranscriptSelection::kRecoveryCapWithStreamingText, 0) +
             "s of the key-up; using the streaming transcript");
        transcriptChosen(s, {s->streaming, TranscriptSource::streamingFallback});
        return;
    }
    s->assessment.budget = *budget;
    FileFallback::Inputs inputs;
    inputs.recording = *s->recording;
    inputs.deadline = Platform::clock().now() + std::chrono::duration_cast<platform::MonotonicTime::duration>(
                                                    platform::Duration(*budget));
    inputs.streaming = s->streaming;
    inputs.streamingStats = s->streamingStats;
    inputs.diagnostics = s->diagnostics;
    inputs.requiresRecovery = s->assessment.requiresRecovery;
    inputs.finalResult = [s] { return s->finalText; };
    inputs.stillHearing = [s] { return s->finalWaitTimedOut && !s->heardToTheEnd && !s->streamFailed; };
    inputs.recognizerCannotRun = [s](const std::string& why) { s->cannotRun = why; };
    inputs.duration = s->duration;
    std::weak_ptr<DictationService> weak = weak_from_this();
    FileFallback::start(
        deps_.speech, std::move(inputs),
        [weak, s](std::function<void()> step, std::optional<double> delay) {
            continueIfCurrent(weak, s, [step = std::move(step)](DictationService&) { step(); }, delay);
        },
        [weak, s](SelectedTranscript chosen) {
            if (auto self = weak.lock(); self && self->isLive(s))
                self->transcriptChosen(s, std::move(chosen));
        });
}

// On a busy machine the recognizer can fall behind: the wait for its final result gives up and the
// final result comes later. What a quit keeps takes it in place of the partial the wait fell back
// on, which is only its beginning.
SelectedTranscript DictationService::withLateFinal(const SessionRef& s, SelectedTranscript chosen) {
    if (chosen.source != TranscriptSource::streamingFallback) return chosen;
    auto late = text::normalizedWhitespace(std::exchange(s->finalText, {}));
    if (late.empty() || text::characterCount(late) < text::characterCount(chosen.text)) return chosen;
    info("Final streaming result came after the wait; using it instead of the partial: " + quoted100(late));
    return {std::move(late), TranscriptSource::streamingFinal};
}

// ---- Corrections, scoring, polish ----------------------------------------------------------

void DictationService::transcriptChosen(const SessionRef& s, SelectedTranscript chosen) {
    mark(s, Mark::canonicalTranscriptSelected);
    s->transcript = std::move(chosen.text);
    s->source = chosen.source;
    const std::string source(toString(s->source));
    const bool quiet = s->isProtectedField();
    if (quiet && s->recording) {
        // Nothing is transcribed from it again: the recording of a secret goes at once.
        deps_.capture->discardRecording(*s->recording);
        s->recording.reset();
        s->recordingHold.reset();
    }
    if (s->transcript.empty()) {
        if (!keepUnheard(s))
            endEarly(s, "No transcription text produced (streaming and file-based both failed)", source);
        return;
    }
    info("📝 Transcribed [source=" + source + "]: " + quoted100(s->transcript));
    if (auto snippet = deps_.cues->matchSnippet(s->transcript)) {
        mark(s, Mark::cueMatchingCompleted);
        snippetSession(s, *snippet, s->transcript, "snippet_cue");
        return;
    }
    if (tryRewriteModeCue(s, s->transcript, "rewrite_mode_cue", false)) return;
    mark(s, Mark::cueMatchingCompleted);
    s->original = s->transcript;

    if (!quiet) {
        auto corrected = deps_.applyCorrections(s->transcript, s->bundleID);
        if (corrected != s->transcript) {
            info("Applied learned corrections before polish");
            s->transcript = std::move(corrected);
        }
    }
    s->confidence = TranscriptScoring::transcriptConfidence(s->transcript);
    lastTranscriptConfidence_ = s->confidence.total;
    const auto stats = TranscriptScoring::transcriptStats(s->transcript);
    PreviewRiskInput input;
    input.confidence = s->confidence.total;
    input.source = source;
    input.finalWaitTimedOut = s->finalWaitTimedOut;
    input.streamingRiskSeen = s->diagnostics.riskSeen();
    input.strongRepetition = TranscriptSelection::hasStrongRepetition(stats);
    input.likelyIncomplete = stats.incomplete;
    input.wordCount = stats.words;
    input.recordingDuration = s->duration;
    s->risk = PreviewRisk::assess(input);
    s->veryLow = s->confidence.total < 0.25;
    if (s->veryLow)
        warn("Transcript confidence very low (" + text::fixed(s->confidence.total, 2) +
             ") — skipping AI polish, using RuleBasedPolisher only");
    else if (s->confidence.total < 0.4)
        warn("Transcript confidence low (" + text::fixed(s->confidence.total, 2) + ")");
    std::string reasons;
    for (std::size_t i = 0; i < s->risk.reasons.size(); ++i) reasons += (i ? "," : "") + s->risk.reasons[i];
    if (s->risk.level == PreviewRiskLevel::medium)
        info("Transcript risk medium (score=" + text::fixed(s->risk.score, 2) + ", reasons=" + reasons + ")");
    else if (s->risk.level == PreviewRiskLevel::high)
        warn("Transcript risk high (score=" + text::fixed(s->risk.score, 2) + ", reasons=" + reasons +
             ") — forcing preview before paste");

    if (ownsStatus(s)) appState().updateStatus("processing");
    // The first step of the text road; the rest runs on the polish worker (see polish).
    auto commands = TextRoad::applyCommands(s->transcript);
    s->edited = commands.text;
    if (!commands.commands.empty()) {
        std::string list = "[";
        for (std::size_t i = 0; i < commands.commands.size(); ++i)
            list += (i ? ", \"" : "\"") + commands.commands[i].description() + "\"";
        info("Voice commands applied: " + list + "]");
    }
    mark(s, Mark::polishStarted);
    polish(s);
}

void DictationService::polish(const SessionRef& s) {
    PolishRequest request;
    request.text = s->edited;
    request.veryLowConfidence = s->veryLow;
    request.settings = s->settings;
    request.context = s->context;
    request.provider = s->provider;
    request.fieldKind = s->fieldKind;
    request.effectiveTone = s->tone;
    request.appName = s->appName;
    request.sessionId = std::to_string(s->id);
    // A superseded dictation gets the rule-based text: a model still busy with it would hold up
    // the new one.
    request.isStale = [stale = s->stale, superseded = s->superseded] { return stale->load() || superseded->load(); };

    // The polish and then the safety net, off the main loop: the net may run the rule-based
    // polisher twice.
    const TextRoad::Checking checking{s->settings.autoCorrectHesitations, cleanupContext(*s)};
    // A queue per polish: a slow model still running for an abandoned dictation never holds up the
    // next one.
    auto queue = Platform::makeSerialQueue("com.vantrel.dictation.polish");
    std::weak_ptr<DictationService> weak = weak_from_this();
    auto router = router_;
    if (isProtected(s->fieldKind) || PolishBudget::shouldPolishWithoutTimeout(s->settings, s->veryLow, s->provider)) {
        queue->async([queue, router, request, checking, weak, s] {
            auto outcome = TextRoad::polishAndCheck(request.text, request.fieldKind, checking,
                                                    [&] { return router->polish(request); });
            Platform::mainQueue().async([weak, s, outcome = std::move(outcome)]() mutable {
                if (auto self = weak.lock()) self->polished(s, std::move(outcome), false);
            });
        });
        return;
    }
    const auto budget = PolishBudget::polishTimeout(s->edited, s->provider);
    auto fallback = [weak, text = s->edited, fieldKind = request.fieldKind, checking]() -> PolishOutcome {
        if (auto self = weak.lock(); self && self->deps_.systemModel) {
            self->deps_.systemModel->forgetCachedAvailability();
            Logger::log("[INFO] Apple Intelligence availability cache invalidated", Category::llm, Type::Info);
        }
        return TextRoad::polishAndCheck(text, fieldKind, checking, [&]() -> PolishOutcome {
            const auto rules = RuleBasedPolisher::shared().polish(text, checking.cleanupContext, true);
            return {PolishRouter::finalCleanup(rules.text), kRuleBasedProviderId, std::nullopt, std::nullopt};
        });
    };
    s->race = PolishRace::start(
        queue, budget,
        [router, request, checking](const std::function<bool()>& cancelled) {
            auto r = request;
            r.isStale = [prev = request.isStale, cancelled] { return prev() || cancelled(); };
            return TextRoad::polishAndCheck(r.text, r.fieldKind, checking, [&] { return router->polish(r); });
        },
        std::move(fallback),
        [weak, s](PolishRaceResult result) {
            if (auto self = weak.lock()) self->polished(s, std::move(result.outcome), result.timedOut);
        });
}

void DictationService::polished(const SessionRef& s, PolishOutcome outcome, bool timedOut) {
    s->race.reset();
    if (!isLive(s)) return;  // cancelled: nothing is delivered
    s->polishTimedOut = timedOut;
    mark(s, Mark::polishCompleted);
    safetyChecked(s, {std::move(outcome.text), std::move(outcome.providerId), std::move(outcome.forcePreviewReason)});
}

void DictationService::safetyChecked(const SessionRef& s, SafetyNet::Output out) {
    const bool quiet = s->isProtectedField();
    s->delivered = std::move(out.text);
    s->providerId = std::move(out.providerId);
    info("✨ Polished: " + quoted100(s->delivered));
    // A superseded dictation's text is the last one only until the newer one has its own.
    const bool newerDelivered = s->isSuperseded() && current_ && !current_->delivered.empty();
    if (!quiet && deps_.rewrite && !newerDelivered) deps_.rewrite->setLastPolishedText(s->delivered);
    deps_.playChime(false, s->settings.audioFeedbackEnabled ? s->settings.audioFeedbackStyle : AudioFeedbackStyle::off);
    // A password is never put on show in a popup.
    const bool preview = !quiet && s->risk.forcesPreview(s->settings.previewBeforePaste);
    std::weak_ptr<DictationService> weak = weak_from_this();
    deliver(s, s->delivered, preview, [weak, s] {
        if (auto self = weak.lock()) self->complete(s);
    });
}

// ---- Delivery -----------------------------------------------------------------------------

void DictationService::pasteText(const SessionRef& s, const std::string& text, std::function<void()> done,
                                 bool intoTarget) {
    if (s->settled) return;  // a second choice in the preview
    s->settled = true;
    if (s->cancelledFlag() || s->abandoned) {
        // A cancel came while the preview was still open: its choice pastes nothing, and the
        // session ends as a discarded one.
        s->abandoned = true;
        done();
        return;
    }
    if (ownsStatus(s)) appState().updateStatus("pasting");
    mark(s, Mark::pasteStarted);
    s->pasteKeysPending = true;
    s->heldBack = false;
    std::weak_ptr<DictationService> weak = weak_from_this();
    // The last moment a cancel can take effect: the keys go out once this answers yes. A press
    // that came after this paste began (a dictation, the rewrite or cancel shortcut) holds its
    // shortcut, whose grab would take the keys: they are withdrawn and sent again once that key
    // is up, before anything after them.
    auto proceed = [weak, s] {
        auto self = weak.lock();
        s->pasteKeysPending = false;
        if (!self || s->cancelledFlag()) return false;
        s->heldBack = self->deliveries_.shortcutHeld();
        s->pasteKeysSent = !s->heldBack;
        return !s->heldBack;
    };
    session::PasteTarget target{s->isProtectedField(), s->fieldEditable, proceed, s->targetWindow};
    target.clipboardNotKept = [weak](bool partly) {
        if (auto self = weak.lock()) {
            const auto notice = clipboardNotKeptNotice(partly);
            self->deps_.surface->showNotice(notice.title, notice.message);
        }
    };
    // A program stopped or busy reads its keys late: its paste is on its way, not failed. The turn
    // ends (a dictation into another window goes; one into this window waits behind it in the
    // clipboard service) and the text is kept in History meanwhile.
    target.stalled = [weak, s, done, secret = target.secret] {
        auto self = weak.lock();
        if (!self || s->pasteStalled) return;
        s->pasteStalled = true;
        s->pasteUnread = true;
        info("The window has not taken its paste yet; the text goes in when it responds");
        const auto notice = pasteWaitingNotice(secret);
        self->deps_.surface->showNotice(notice.title, notice.message);
        self->mark(s, Mark::pasteCompleted);
        done();
    };
    auto finished = [weak, s, done, text, intoTarget, secret = target.secret](PasteResult r) {
        auto self = weak.lock();
        if (!self) return;
        s->pasteKeysPending = false;
        if (s->pasteStalled) {
            s->pasted = r.success;
            if (r.success) {
                info("The paste went in once the window responded");
                return info("✅ Dictation session complete");
            }
            const auto error = r.error.value_or(PasteError::pasteNotReceived);
            Logger::log("[ERROR] Paste failed: " + std::string(description(error)), Category::general, Type::Error);
            self->appState().reportPasteError(std::string(description(error)));
            const auto notice = latePasteFailureNotice(error, secret);
            self->deps_.surface->showNotice(notice.title, notice.message);
            return;
        }
        if (std::exchange(s->heldBack, false) && !s->cancelledFlag()) {
            info("A shortcut of Vantrel's is held; the paste goes once its key is up");
            s->settled = false;
            s->pasteKeysPending = true;  // a cancel still counts until the keys go out
            self->deliveries_.whenDue(s->turn, [weak, s, text, done, intoTarget] {
                if (auto again = weak.lock()) again->pasteText(s, text, done, intoTarget);
            });
            return;
        }
        self->mark(s, Mark::pasteCompleted);
        s->pasted = r.success;
        s->pasteUnread = r.error == PasteError::clipboardTakenBeforeRead;
        if (!r.success && !s->cancelledFlag()) {
            const auto error = r.error.value_or(PasteError::clipboardCopyFailed);
            Logger::log("[ERROR] Paste failed: " + std::string(description(error)), Category::general, Type::Error);
            self->appState().reportPasteError(std::string(description(error)));
            const auto notice = pasteFailureNotice(error, secret, pasteChord(self->deps_.frontmostPasteKeys()).keys);
            self->deps_.surface->showNotice(notice.title, notice.message);
        }
        done();
    };
    if (intoTarget && s->targetWindow)
        deps_.paster->pasteInto(*s->targetWindow, text, target, std::move(finished));
    else
        deps_.paster->paste(text, target, std::move(finished));
}

void DictationService::deliver(const SessionRef& s, const std::string& text, bool preview, std::function<void()> done) {
    std::weak_ptr<DictationService> weak = weak_from_this();
    // The turn ends once the text is out (or kept, or thrown away), not when its row is saved.
    auto over = [weak, s, done = std::move(done)] {
        done();
        if (auto self = weak.lock()) self->endTurn(s);
    };
    deliveries_.whenDue(s->turn, [weak, s, text, preview, over = std::move(over)] {
        auto self = weak.lock();
        if (!self) return;
        if (!self->isLive(s)) return over();
        self->deliverNow(s, text, preview, over);
    });
}

void DictationService::deliverNow(const SessionRef& s, const std::string& text, bool preview,
                                  std::function<void()> done) {
    // A popup would take the keyboard from the recording that superseded this dictation.
    if (!preview || s->isSuperseded()) {
        pasteText(s, text, std::move(done));
        return;
    }
    appState().updateStatus("previewing");
    std::weak_ptr<DictationService> weak = weak_from_this();
    // A paste from the preview fails as loudly as any other.
    auto pasteChosen = [weak, s, done](const std::string& t) {
        if (auto self = weak.lock()) self->pasteText(s, t, done, true);
    };
    session::SessionSurface::PreviewActions actions;
    actions.targetWindow = s->targetWindow;
    actions.paste = [pasteChosen, text] { pasteChosen(text); };
    actions.pasteEdited = [weak, s, pasteChosen](const std::string& edited, const std::string& baseline) {
        // A restyle is the baseline, never a correction; and the words belong to the application
        // the dictation was made in, whatever is in front now.
        auto self = weak.lock();
        if (self && edited != baseline && !s->isProtectedField())
            self->deps_.learnFromPreviewEdit(baseline, edited, s->bundleID);
        pasteChosen(edited);
    };
    actions.discard = [weak, s, done] {
        auto self = weak.lock();
        if (!self || s->settled) return;
        s->settled = true;
        s->abandoned = true;
        self->deps_.playQuietStopSound();
        self->mark(s, Mark::pasteCompleted);
        done();
    };
    actions.restyle = [weak, text](const std::string& actionId, std::function<void(std::optional<std::string>)> reply) {
        auto self = weak.lock();
        if (!self || !self->deps_.rewrite) {
            reply(std::nullopt);
            return;
        }
        self->deps_.rewrite->rewrite(text, actionId, [reply](std::optional<std::string> out) {
            Platform::mainQueue().async([reply, out = std::move(out)] { reply(out); });
        });
    };
    // No popup: the keyboard never left the window, so the paste goes where it is.
    if (!deps_.surface->showPreview(text, actions)) pasteText(s, text, done);
}

void DictationService::complete(const SessionRef& s) {
    if (s->cancelledFlag() && !s->pasted) return;  // reset or cancelled while the preview was open
    if (ownsStatus(s)) {
        appState().setLiveTranscriptionText("");
        appState().updateStatus("idle");
    }
    if (s->abandoned && s->recording) {
        // Nothing will ever point at the recording of a dictation the user threw away.
        deps_.capture->discardRecording(*s->recording);
        s->recording.reset();
        s->recordingHold.reset();
    }
    std::optional<std::string> path;
    if (s->recording) path = s->recording->string();
    std::optional<session::HistoryRecord> record;
    if (!s->isProtectedField() && !s->abandoned)
        record = LatencySummary::historyRecord(s->original, s->transcript, s->delivered, s->duration,
                                               toString(s->source), path, s->providerId);
    info(s->pasteUnread ? "Dictation session ended before its window read the paste" : "✅ Dictation session complete");
    handOffToHistory(s, std::move(record), LatencySummary::telemetrySourceLabel(toString(s->source), s->risk.level,
                                                                                 s->polishTimedOut),
                     text::spaceWordCount(s->transcript), s->confidence.total);
}

void DictationService::snippetSession(const SessionRef& s, const session::SnippetMatch& snippet,
                                      const std::string& original, const std::string& label) {
    if (snippet.resolve) {
        // Its placeholders are filled on a worker: a clipboard owner that does not answer holds up
        // this dictation a moment, never the overlay and the windows.
        if (!snippetQueue_) snippetQueue_ = Platform::makeSerialQueue("com.vantrel.dictation.snippet");
        std::weak_ptr<DictationService> weak = weak_from_this();
        snippetQueue_->async([weak, s, snippet, original, label] {
            auto resolved = snippet;
            resolved.content = snippet.resolve();
            resolved.resolve = nullptr;
            continueIfCurrent(weak, s, [s, resolved = std::move(resolved), original, label](DictationService& self) {
                self.snippetSession(s, resolved, original, label);
            });
        });
        return;
    }
    info("🎯 Snippet matched: '" + snippet.title + "' (cue: '" + snippet.cue + "') for app: " +
             s->bundleID.value_or("default"),
         Category::general);
    deps_.cues->snippetUsed(snippet);
    if (s->isProtectedField() && s->recording) {
        deps_.capture->discardRecording(*s->recording);
        s->recording.reset();
        s->recordingHold.reset();
    }
    deps_.playChime(false, s->settings.audioFeedbackEnabled ? s->settings.audioFeedbackStyle : AudioFeedbackStyle::off);
    if (deps_.rewrite && !s->isProtectedField()) deps_.rewrite->setLastPolishedText(snippet.content);
    s->delivered = snippet.content;
    std::weak_ptr<DictationService> weak = weak_from_this();
    deliver(s, snippet.content, s->settings.previewBeforePaste && !s->isProtectedField(),
            [weak, s, snippet, original, label] {
                auto self = weak.lock();
                if (!self || (s->cancelledFlag() && !s->pasted)) return;
                if (self->ownsStatus(s)) {
                    self->appState().setLiveTranscriptionText("");
                    self->appState().updateStatus("idle");
                }
                std::optional<session::HistoryRecord> record;
                if (!s->isProtectedField() && !s->abandoned) {
                    record = session::HistoryRecord{original, snippet.content, s->duration, "snippet:" + snippet.id,
                                                    s->recording ? std::optional(s->recording->string()) : std::nullopt,
                                                    kSnippetProviderId};
                }
                self->handOffToHistory(s, std::move(record), label, text::spaceWordCount(original), std::nullopt);
                info("✅ Snippet session complete");
            });
}

bool DictationService::tryRewriteModeCue(const SessionRef& s, const std::string& cueText, const std::string& label,
                                         bool early) {
    // A rewrite of the previous text makes no sense for a password field, and needs a previous text.
    // With no model to run the mode, the cue's words are dictation like any other.
    if (s->isSuperseded() || s->isProtectedField() || !deps_.rewrite || deps_.rewrite->lastPolishedText().empty() ||
        !deps_.rewrite->canRewriteWithPrompts())
        return false;
    auto mode = deps_.cues->matchRewriteMode(cueText);
    if (!mode) return false;
    if (early) mark(s, Mark::canonicalTranscriptSelected);
    mark(s, Mark::cueMatchingCompleted);
    applyRewriteModeCue(s, *mode, label);
    return true;
}

void DictationService::applyRewriteModeCue(const SessionRef& s, const session::RewriteModeMatch& mode,
                                           const std::string& label) {
    info("🎨 Rewrite mode cue matched: '" + mode.name + "' — applying to last polished text", Category::general);
    s->restyle = true;
    if (ownsStatus(s)) appState().updateStatus("processing");
    mark(s, Mark::polishStarted);
    const std::string input = deps_.rewrite->lastPolishedText();
    std::weak_ptr<DictationService> weak = weak_from_this();
    deps_.rewrite->rewriteWithCustomPrompt(input, mode.prompt, [weak, s, mode, label](std::optional<std::string> out) {
        continueIfCurrent(weak, s, [weak, s, mode, label, out = std::move(out)](DictationService& self) {
            self.mark(s, Mark::polishCompleted);
            const std::string result = out ? PolishRouter::finalCleanup(*out) : std::string();
            if (result.empty()) {
                // Pasting the previous text again would put a second copy after the first.
                Logger::log("[WARNING] Rewrite mode returned no output, nothing pasted", Category::llm, Type::Default);
                s->settled = true;
                self.deps_.playQuietStopSound();
                if (self.ownsStatus(s)) {
                    self.appState().setLiveTranscriptionText("");
                    self.appState().updateStatus("idle");
                }
                self.appState().reportPasteError("Rewrite mode \"" + mode.name + "\" gave no text; nothing was pasted.");
                self.logLatency(s, s->trace, label, 0, std::nullopt, false);
                return;
            }
            self.deps_.playChime(false, s->settings.audioFeedbackEnabled ? s->settings.audioFeedbackStyle
                                                                           : AudioFeedbackStyle::off);
            self.deps_.rewrite->setLastPolishedText(result);
            s->delivered = result;
            self.deliver(s, result, s->settings.previewBeforePaste, [weak, s, label] {
                auto self = weak.lock();
                if (!self || (s->cancelledFlag() && !s->pasted)) return;
                if (self->ownsStatus(s)) {
                    self->appState().setLiveTranscriptionText("");
                    self->appState().updateStatus("idle");
                }
                // A restyle of earlier text: no history row, no recent terms.
                self->logLatency(s, s->trace, label, text::spaceWordCount(s->delivered), std::nullopt, false);
                info("✅ Rewrite mode cue session complete");
            });
        });
    });
}

// Nothing was heard because nothing could listen: the recording holds what was said, which a later
// start transcribes once the model reads again. Never a protected field's (its recording is gone by
// now), a restyle's, nor one of silence: the recognizer not running is no reason to keep those.
bool DictationService::keepUnheard(const SessionRef& s) {
    if (s->cannotRun.empty() || !s->recording || s->isProtectedField() || s->restyle) return false;
    if (s->peak && *s->peak < kSpeechPeakLevel) return false;
    const auto kept = deps_.capture->keepUntranscribed(*s->recording);
    s->recordingHold.reset();
    s->recording.reset();
    std::string told = "The recognizer could not run (" + s->cannotRun + "): nothing pasted; ";
    std::string notice = s->cannotRun + ".\n\n";
    if (kept.place == KeptRecording::Place::folder) {
        told += "the recording is kept and transcribed into history at a later start";
        notice +=
            "Nothing was pasted. What you said is kept, and goes into History at a start of Vantrel that can "
            "read the speech model.";
    } else {
        const std::string where = kept.file.string();
        told += "the recording could not be kept for the next start (" + kept.problem + "); it is " +
                (kept.place == KeptRecording::Place::aside ? "kept as " : "left as ") + where;
        notice += "Nothing was pasted. What you said is kept as " + where + ".";
    }
    deps_.surface->showNotice("Speech Not Transcribed", notice);
    endEarly(s, told, "recognizer_cannot_run");
    return true;
}

void DictationService::endEarly(const SessionRef& s, const std::string& warning, const std::string& sourceLabel) {
    s->settled = true;
    warn(warning);
    if (s->isProtectedField() && s->recording) deps_.capture->discardRecording(*s->recording);
    if (ownsStatus(s)) {
        appState().setLiveTranscriptionText("");
        appState().updateStatus("idle");
        deps_.surface->hideRecordingOverlay();
    }
    logLatency(s, s->trace, sourceLabel, 0, std::nullopt, false);
}

// ---- History and latency ------------------------------------------------------------------

void DictationService::handOffToHistory(const SessionRef& s, std::optional<session::HistoryRecord> record,
                                        std::string label, int words, std::optional<double> confidence) {
    s->handedOff = true;
    std::weak_ptr<DictationService> weak = weak_from_this();
    auto history = deps_.history;
    const auto trace = s->trace;  // later marks of a new dictation never leak into these figures
    historyQueue_->async([weak, s, history, record, label, words, confidence, trace] {
        if (record && history) {
            history->learnTerms(record->originalText);
            history->save(*record);
        }
        Platform::mainQueue().async([weak, s, history, record, label, words, confidence,
                                    trace = DictationLatencyTrace(trace)]() mutable {
            auto self = weak.lock();
            if (!self) return;
            if (record && history) {
                history->refreshRecent();
                trace.set(Mark::historySaved, Platform::clock().wallNow());
            }
            self->logLatency(s, trace, label, words, confidence, record.has_value() && history);
        });
    });
}

void DictationService::logLatency(const SessionRef& s, const DictationLatencyTrace& trace, const std::string& label,
                                  int words, std::optional<double> confidence, bool archived) {
    LatencySummary::Figures f{label, words, confidence, s->finalWaitTimedOut, s->polishTimedOut};
    const auto line = LatencySummary::line(trace, f);
    Logger::log(line, Category::transcription, Type::Info);
    s->ended = true;
    endTurn(s);  // whatever way it ended, it holds up no later text
    std::erase(superseded_, s);
    s->privateTextHold.reset();
    s->recordingHold.reset();
    deps_.recordTelemetry(
        LatencySummary::record(trace, f, std::string(rawValue(s->provider)), Platform::clock().wallNow()));
    if (observer_)
        observer_(Report{s->isProtectedField() ? std::string() : s->delivered, label, line, s->pasted, archived});
}

// ---- A press while the previous dictation is finishing ----------------------------------------

// The user pressed again before the previous dictation was delivered. Its words are still theirs:
// it finishes with what it heard, rule-based only, and pastes before the new one.
void DictationService::supersede(SessionRef s) {
    info("Previous dictation still finishing — delivering it without AI polish before the new one");
    s->superseded->store(true);
    superseded_.push_back(s);
    current_.reset();
    // The recognizer starts over for the new press: what it heard so far is all there will be.
    if (s->waiting) finishWait(s, false);
}

void DictationService::endTurn(const SessionRef& s) {
    if (s) deliveries_.finish(s->turn);
}

void DictationService::whenDeliveriesDone(std::function<void(std::function<void()> done)> use) {
    const auto turn = deliveries_.take();
    std::weak_ptr<DictationService> weak = weak_from_this();
    deliveries_.whenDue(turn, [weak, turn, use = std::move(use)] {
        use([weak, turn] {
            if (auto self = weak.lock()) self->deliveries_.finish(turn);
        });
    });
}

// ---- Quit ------------------------------------------------------------------------------------

// A desktop logging out ends the process with SIGTERM, maybe while dictations finish or wait for
// their turn. Nothing is pasted any more (the target may be going too): first the clipboard gets
// back what a paste took from it, then every text not yet out is kept as a history row (never a
// protected one), and the panels go while the toolkit still runs.
void DictationService::terminate(bool displayGone) {
    deps_.paster->relinquish();
    auto open = std::exchange(superseded_, {});
    if (current_) open.push_back(current_);
    for (const auto& s : open)
        if (!s->cancelledFlag() && !s->ended && !s->handedOff && !s->abandoned) keepAtQuit(s);
    current_.reset();
    if (displayGone) return;
    appState().updateStatus("idle");
    appState().setLiveTranscriptionText("");
    deps_.surface->close();
}

// As far as the dictation got: the transcript once chosen, else the text the wait settled on, else
// (still recording or waiting) the final result or the longest text seen, whichever says more. A
// final result that came after the wait stands in for the partial the wait fell back on, as the
// choice itself would take it: on a busy machine that partial is only the beginning of what was
// said.
std::string DictationService::fullestHeard(const SessionRef& s) {
    const auto& chosen = s->original.empty() ? s->transcript : s->original;
    if (!text::trimmed(chosen).empty()) return withLateFinal(s, {text::normalizedWhitespace(chosen), s->source}).text;
    if (!text::trimmed(s->heard).empty())
        return withLateFinal(s, {text::normalizedWhitespace(s->heard), TranscriptSource::streamingFallback}).text;
    return text::normalizedWhitespace(TranscriptSelection::heardText(s->finalText, {}, s->best).text);
}

void DictationService::keepAtQuit(const SessionRef& s) {
    const std::string heard = fullestHeard(s);
    if (s->recordingStart) s->duration = Platform::clock().secondsSince(*s->recordingStart);
    // Keys that went out are handled once the window runs: the text may still land there. A paste
    // begun whose keys had not gone out (it waited for the user's keys, or for the window to read
    // an earlier paste) sends nothing now.
    const std::string what = s->pasteKeysSent ? "Quit before the window read the paste"
                             : s->settled && s->pasteKeysPending
                                 ? "Quit before the paste keys went out: nothing pasted"
                                 : "Quit during a dictation: dictation abandoned, nothing pasted";
    const auto kept = keepRecordingAtQuit(s, heard);
    abandon(s, /*discardRecording=*/!kept);
    const bool delivered = !s->delivered.empty();
    std::string told = what;
    if (kept && kept->place == KeptRecording::Place::folder) {
        if (!delivered)
            return warn(std::string(heard.empty() ? "Quit before any word was recognised"
                                                  : "Quit before all the speech was recognised") +
                        ": nothing pasted; the recording is kept and transcribed into history at the next start");
        told += "; the recording is kept and transcribed into history at the next start";
    } else if (kept) {
        // Never lost unsaid: the user learns where it is and why it is not transcribed by itself.
        told += "; the recording could not be kept for the next start (" + kept->problem + "); it is " +
                (kept->place == KeptRecording::Place::aside ? "kept as " : "left as ") + kept->file.string();
    }
    if ((heard.empty() && !delivered) || s->isProtectedField() || s->restyle) return warn(told);
    warn(told + "; what was heard is kept in history");
    if (!deps_.history) return;
    // As far as it got: the text as heard, and the polished one when it was ready and made from
    // that text. The recording went with the abandoned dictation.
    session::HistoryRecord record;
    record.originalText = heard.empty() ? s->delivered : heard;
    const bool polishedFromIt = heard.empty() || heard == text::normalizedWhitespace(s->original);
    if (!s->delivered.empty() && polishedFromIt && s->delivered != record.originalText && s->delivered != s->transcript)
        record.processedText = s->delivered;
    record.duration = s->duration;
    record.model = std::string(toString(s->source));
    if (!s->providerId.empty()) record.polishProvider = s->providerId;
    historyQueue_->async([history = deps_.history, record] { history->save(record); });
}

// The recording outlives the dictation whenever it holds speech no text kept covers: still held,
// released before the recognizer caught up, or given up on for a partial. A transcript the
// selection chose from a whole reading covers it, as it would have after a paste. Never a protected
// field's, nor a restyle's (its words are an instruction), nor one of silence.
std::optional<KeptRecording> DictationService::keepRecordingAtQuit(const SessionRef& s, const std::string& heard) {
    const bool chosen = !s->transcript.empty() || !s->original.empty();
    const bool covered =
        !heard.empty() && (s->heardToTheEnd || (chosen && s->source != TranscriptSource::streamingFallback));
    if (covered || s->isProtectedField() || s->restyle) return std::nullopt;
    // Still held: the capture ends here, so that the file is whole.
    if (isCurrent(s) && !s->released) deps_.capture->stop();
    const bool open = s->waiting || (isCurrent(s) && !s->released);
    const auto recording = s->recording ? s->recording : open ? deps_.capture->recordingFile() : std::nullopt;
    const auto peak = s->peak ? s->peak : open ? deps_.capture->peakLevel() : std::nullopt;
    if (!recording || (peak && *peak < kSpeechPeakLevel)) return std::nullopt;
    return deps_.capture->keepUntranscribed(*recording);
}

void DictationService::transcribeUntranscribedRecordings() {
    auto files = deps_.capture->untranscribedRecordings();
    if (files.empty()) return;
    info("Transcribing " + std::to_string(files.size()) + " recording(s) kept untranscribed into history");
    transcribeNextUntranscribed(std::move(files));
}

// One at a time: the recognizer reads one file at a time. Bounded, as every file pass is, by the
// time its recording's pieces would have (a long one would time out at every start otherwise): one
// the recognizer cannot finish waits for a later start.
void DictationService::transcribeNextUntranscribed(std::vector<std::filesystem::path> files) {
    constexpr double kUntranscribedBudget = 120;
    if (files.empty()) return;
    const auto file = files.front();
    files.erase(files.begin());
    double budget = kUntranscribedBudget;
    try {
        budget = std::max(budget, FileTranscription::audioDuration(file) * FileTranscription::timeoutPerSecondOfAudio);
    } catch (...) {
        // Unreadable here: the file pass says why.
    }
    std::weak_ptr<DictationService> weak = weak_from_this();
    deps_.speech->transcribeFile(file, budget, [weak, file, files](session::SpeechSession::FileText f) {
        Platform::mainQueue().async([weak, file, files, f] {
            auto self = weak.lock();
            if (!self) return;
            const auto text = f.text ? text::normalizedWhitespace(*f.text) : std::string();
            if (!f.text) {
                warn("A recording kept untranscribed could not be transcribed (" + f.error +
                     "); it is kept for a later start");
            } else if (text::trimmed(text).empty()) {
                info("No words were heard in a recording kept untranscribed; it is removed");
                self->deps_.capture->forgetUntranscribed(file);
            } else if (self->deps_.history) {
                session::HistoryRecord record;
                record.originalText = text;
                record.model = std::string(toString(TranscriptSource::fileTranscription));
                // Its row is saved before the recording goes: a quit between them keeps both.
                self->historyQueue_->async([weak, history = self->deps_.history, record, file] {
                    history->learnTerms(record.originalText);
                    history->save(record);
                    Platform::mainQueue().async([weak, history, file] {
                        auto self = weak.lock();
                        if (!self) return;
                        history->refreshRecent();
                        self->deps_.capture->forgetUntranscribed(file);
                        info("A recording kept untranscribed is transcribed and kept in history");
                    });
                });
            }
            self->transcribeNextUntranscribed(files);
        });
    });
}

// ---- Cancel and reset ---------------------------------------------------------------------

// Queued, as the overlay's own animations are; a press that came in meanwhile has shown the
// overlay for its own recording, and that one stays.
void DictationService::hideOverlayLater(bool dismissPreview) {
    std::weak_ptr<DictationService> weak = weak_from_this();
    Platform::mainQueue().async([weak, id = dictationID_, dismissPreview] {
        auto self = weak.lock();
        if (!self) return;
        if (self->dictationID_ == id || !self->isDictating_) self->deps_.surface->hideRecordingOverlay();
        if (dismissPreview) self->deps_.surface->dismissPreview();
    });
}

void DictationService::cancelDictation() {
    const auto s = current_;
    if (!s || s->cancelledFlag() || (s->settled && !s->pasteKeysPending)) {
        // A preview left from a session that is over still closes.
        if (appState().currentStatus() == "previewing") {
            std::weak_ptr<DictationService> weak = weak_from_this();
            Platform::mainQueue().async([weak] {
                if (auto self = weak.lock()) self->deps_.surface->dismissPreview();
            });
        }
        return;
    }
    if (appState().currentStatus() == "previewing") {
        // The popup's discard ends the session: no paste, no row.
        s->abandoned = true;
        hideOverlayLater(true);
        return;
    }
    abandon(s);
    hideOverlayLater(true);
    appState().updateStatus("idle");
    appState().setLiveTranscriptionText("");
    Logger::log("[INFO] Dictation cancelled", Category::general, Type::Info);
}

// Whatever stage the session is in (recording, waiting for the final result, choosing the
// transcript, polishing), every step still to come finds it stale and drops its result.
void DictationService::abandon(const SessionRef& s, bool discardRecording) {
    s->stale->store(true);
    s->abandoned = true;
    s->settled = true;
    isDictating_ = false;
    s->recordingStart.reset();
    s->finalText.clear();
    s->pendingFinals = 0;
    s->waiting = false;
    if (s->waitTimer) s->waitTimer->cancel();
    if (s->race) s->race->cancel();
    s->afterFieldDecided = nullptr;
    deps_.speech->cancel();
    deps_.capture->stop();
    // No row will ever point at it.
    if (auto recording = s->recording ? s->recording : deps_.capture->recordingFile(); recording && discardRecording)
        deps_.capture->discardRecording(*recording);
    s->recording.reset();
    s->recordingHold.reset();
    endTurn(s);
}

void DictationService::forceReset() {
    Logger::log("[WARNING] Force-resetting dictation service state", Category::transcription, Type::Default);
    isDictating_ = false;
    if (current_) {
        // The stuck session is abandoned for good: whatever it was waiting for is dropped.
        current_->stale->store(true);
        current_->recordingStart.reset();
        current_->finalText.clear();
        current_->lastPartial.clear();
        current_->best.clear();
        current_->pendingFinals = 0;
        current_->waiting = false;
        if (current_->waitTimer) current_->waitTimer->cancel();
        if (current_->race) current_->race->cancel();
        // The hold goes with the session itself: work still in flight for it may yet log its text.
        endTurn(current_);
    }
    // The way out of a stuck state: no key counts as held until the next press.
    deliveries_.setShortcutHeld(false);
    deps_.speech->cancel();
    deps_.capture->stop();
    hideOverlayLater(true);
    appState().updateStatus("idle");
    appState().setLiveTranscriptionText("");
    appState().clearPasteError();
}

}  // namespace vantrel
