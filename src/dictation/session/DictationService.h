#pragma once

#include "app/AppSettings.h"
#include "app/LatencyTelemetryService.h"
#include "dictation/DictationLatencyTrace.h"
#include "dictation/FocusedFieldKind.h"
#include "dictation/PostProcessProvider.h"
#include "dictation/PreviewRisk.h"
#include "dictation/session/DeliveryQueue.h"
#include "dictation/session/PolishRouter.h"
#include "dictation/session/SafetyNet.h"
#include "dictation/session/SessionPorts.h"
#include "dictation/session/TranscriptSelection.h"
#include "platform/DispatchQueue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

class AppState;
class PolishRace;

// One dictation from the press of the dictation shortcut to the paste: capture and streaming
// recognition, the wait for the final result, the choice of the transcript, learned corrections,
// scoring, spoken editing commands, polishing within a time budget, the safety net, preview or
// paste, then history and the latency line.
//
// Threads: every public operation and every piece of session state belongs to the main loop.
// Recognizer callbacks, file transcription and polishing may finish on other threads; they hop
// back to the main loop carrying their session, and a session that was cancelled or reset
// meanwhile is dropped there: it touches no shared state and pastes nothing. A session that a new
// press superseded while it was finishing is still delivered (rule-based, with its own history row)
// but leaves the status and the live text to the new one.
//
// Deliveries take turns (DeliveryQueue): in the order of the presses, one at a time, never while a
// shortcut of Vantrel's is held, and only into the window each was spoken for. A text whose window is
// gone or no longer in front is left on the clipboard (a protected one is not), kept in history and
// told; a paste whose keys were still to go when a newer press came waits for that press's release.
class DictationService : public std::enable_shared_from_this<DictationService> {
public:
    struct Dependencies {
        std::shared_ptr<session::SpeechSession> speech;
        std::shared_ptr<session::Capture> capture;
        std::shared_ptr<session::Paster> paster;
        std::shared_ptr<session::HistorySink> history;
        std::shared_ptr<session::RewriteMemory> rewrite;
        std::shared_ptr<session::SessionSurface> surface = std::make_shared<session::SessionSurface>();
        std::shared_ptr<session::VoiceCues> cues = std::make_shared<session::VoiceCues>();
        std::shared_ptr<session::SystemModelPolisher> systemModel;  // none: unavailable
        std::shared_ptr<session::LocalModelPolisher> localModel;    // none: not downloaded
        AppState* appState = nullptr;                               // none: AppState::shared()
        // The field with the focus in the application with that process id (0: not known); runs
        // off the main thread and may take the accessibility service's timeout.
        std::function<FieldDetection(int processId)> focusedField;
        std::function<int()> frontmostProcessId;  // the application the press was made in
        std::function<std::optional<std::string>()> frontmostBundleID;
        std::function<std::optional<std::string>()> frontmostAppName;
        // The window that has the keyboard at the press; a preview's paste goes back to it.
        std::function<std::optional<platform::WindowId>()> frontmostWindow;
        // The keys that paste in the application in front now, for a failed paste's notice.
        std::function<platform::PasteKeys()> frontmostPasteKeys;
        std::function<std::string(const AppSettings&)> effectiveProviderId;
        std::function<RefinementTone(const AppSettings&)> effectiveTone;
        std::function<std::string(const std::string&, const std::optional<std::string>&)> applyCorrections;
        std::function<void(bool start, AudioFeedbackStyle)> playChime;
        std::function<void()> playQuietStopSound;
        std::function<void()> warmUpModels;  // background warm-up of the AI providers at each press
        // Learns word corrections from an edit made in the preview, for the application the
        // dictation was made in.
        std::function<void(const std::string& before, const std::string& after, const std::optional<std::string>& app)>
            learnFromPreviewEdit;
        std::function<void(LatencyTelemetryService::LatencyTraceSummary)> recordTelemetry;
    };

    // What one finished dictation produced; handed to the completion observer.
    struct Report {
        std::string deliveredText;  // empty for a secure field's report, whatever was pasted
        std::string sourceLabel;
        std::string latencyLine;
        bool pasted = false;
        bool archived = false;
    };

    static std::shared_ptr<DictationService> make(Dependencies dependencies);
    // The process's service, made on first use over the process's speech, capture, clipboard and
    // history services unless the application installed one before.
    static DictationService& shared();
    static void setShared(std::shared_ptr<DictationService> service);

    void startDictation();   // shortcut down
    void stopDictation();    // shortcut up: starts the finish flow
    // Cancel shortcut, overlay and menu: abandons the dictation at any stage before its paste.
    void cancelDictation();
    void forceReset();       // recovery of a stuck session
    // At quit, while the toolkit still runs: abandons every dictation not yet delivered (each
    // text is kept in history, unless protected), gives the clipboard back and closes the
    // session's panels. With the display gone, the state the views show and the panels are left
    // as they are: nothing may touch a window then.
    void terminate(bool displayGone = false);
    // At start: the recordings kept untranscribed (an earlier run quit on them before any of their
    // words was recognised, or the recognizer could not run when they were made) are transcribed,
    // one after another, and each one's words become a History row; a recording in which nothing is
    // heard goes, and one the recognizer cannot read now waits for a later start.
    void transcribeUntranscribedRecordings();
    // Runs `use` in its turn among the deliveries: once every dictation pressed before now has
    // gone out (pasted, or kept and told) and no dictation shortcut is held. `use` has the
    // clipboard and the keys until it calls the `done` it is given. For anything else that reads
    // or writes the clipboard for the user, such as the rewrite palette's selection read.
    void whenDeliveriesDone(std::function<void(std::function<void()> done)> use);
    // The key of another of Vantrel's shortcuts (rewrite, cancel) is down: its grab would take the
    // paste keys, so no delivery goes out until it is up.
    void setOtherShortcutHeld(bool held) { deliveries_.setOtherShortcutHeld(held); }

    bool isDictating() const { return isDictating_; }
    DictationLatencyTrace currentLatencyTrace() const;
    std::optional<PostProcessProvider> preComputedProvider() const;
    std::optional<double> lastTranscriptConfidence() const { return lastTranscriptConfidence_; }
    std::uint64_t currentDictationID() const { return dictationID_; }

    // Called on the main loop once a dictation has ended (delivered and archived, or ended early).
    void setCompletionObserver(std::function<void(const Report&)> observer) { observer_ = std::move(observer); }

private:
    struct Session;
    using SessionRef = std::shared_ptr<Session>;

    explicit DictationService(Dependencies dependencies);

    AppState& appState() const;
    // The session that owns the status, the live text and the overlay.
    bool isCurrent(const SessionRef& s) const;
    // May write the status and the live text: the current session, or a superseded one when the
    // press that superseded it started nothing.
    bool ownsStatus(const SessionRef& s) const;
    // Still on its way to the paste: the current session, or one a newer press superseded.
    bool isLive(const SessionRef& s) const;
    // Runs `step` on the main loop (after `delay` seconds when given) unless by then the service is
    // gone or `s` has been cancelled or reset. Callable from any thread.
    static void continueIfCurrent(std::weak_ptr<DictationService> weak, SessionRef s,
                                  std::function<void(DictationService&)> step,
                                  std::optional<double> delay = std::nullopt);
    bool checkPermissions();
    void startRecording(SessionRef s);
    void detectField(const SessionRef& s);
    void askFieldAgain(const SessionRef& s);
    void showFieldVerdict(const SessionRef& s);
    void hideOverlayLater(bool dismissPreview);
    void failStart(const SessionRef& s, const std::string& message);
    // Ends the session where it is; its recording goes, unless it was kept elsewhere.
    void abandon(const SessionRef& s, bool discardRecording = true);
    void supersede(SessionRef s);  // by value: it takes the session out of current_
    // Its turn among the deliveries is over: the next one may go.
    void endTurn(const SessionRef& s);
    void keepAtQuit(const SessionRef& s);
    void transcribeNextUntranscribed(std::vector<std::filesystem::path> files);
    std::optional<KeptRecording> keepRecordingAtQuit(const SessionRef& s, const std::string& heard);
    // The text a quit keeps of a dictation not delivered.
    static std::string fullestHeard(const SessionRef& s);

    void handlePartial(const SessionRef& s, const std::string& text);
    void handleFinal(const SessionRef& s, const std::string& text);
    void handleStreamingError(const SessionRef& s, const std::string& error);
    void handleRecognizerCannotRun(const SessionRef& s, const std::string& why);
    // The recognizer could not run on this dictation's speech: its recording is kept as a quit
    // keeps one and the user is told why. False when there is nothing to keep.
    bool keepUnheard(const SessionRef& s);
    void inputLost(const SessionRef& s, const std::string& reason);
    void endRecording();  // the capture ends (key up, microphone lost): the finish flow starts
    void finishWait(const SessionRef& s, bool timedOut);
    void afterHeard(const SessionRef& s);
    bool wasSilent() const;

    void selectTranscript(const SessionRef& s);
    void transcriptChosen(const SessionRef& s, SelectedTranscript chosen);
    static SelectedTranscript withLateFinal(const SessionRef& s, SelectedTranscript chosen);
    void polish(const SessionRef& s);
    void polished(const SessionRef& s, PolishOutcome outcome, bool timedOut);
    void safetyChecked(const SessionRef& s, SafetyNet::Output out);
    // Waits for the session's turn, then pastes or previews; `done` once the text went out, was
    // kept for the user, or was thrown away.
    void deliver(const SessionRef& s, const std::string& text, bool preview, std::function<void()> done);
    void deliverNow(const SessionRef& s, const std::string& text, bool preview, std::function<void()> done);
    // `intoTarget`: the keyboard went elsewhere meanwhile (a preview), so it is given back to the
    // window of the press before anything is pasted.
    void pasteText(const SessionRef& s, const std::string& text, std::function<void()> done, bool intoTarget = false);
    void complete(const SessionRef& s);
    void snippetSession(const SessionRef& s, const session::SnippetMatch& snippet, const std::string& original,
                        const std::string& label);
    bool tryRewriteModeCue(const SessionRef& s, const std::string& cueText, const std::string& label, bool early);
    void applyRewriteModeCue(const SessionRef& s, const session::RewriteModeMatch& mode, const std::string& label);
    void endEarly(const SessionRef& s, const std::string& warning, const std::string& sourceLabel);
    void handOffToHistory(const SessionRef& s, std::optional<session::HistoryRecord> record, std::string label, int words,
                          std::optional<double> confidence);
    void logLatency(const SessionRef& s, const DictationLatencyTrace& trace, const std::string& label, int words,
                    std::optional<double> confidence, bool archived);
    void mark(const SessionRef& s, DictationLatencyTrace::Mark m);
    IntelligenceContext cleanupContext(const Session& s) const;

    Dependencies deps_;
    std::shared_ptr<PolishRouter> router_;
    platform::DispatchQueueRef historyQueue_;
    platform::DispatchQueueRef snippetQueue_;  // fills a saved text's placeholders, made at first use
    bool isDictating_ = false;
    std::uint64_t dictationID_ = 0;
    SessionRef current_;
    // Superseded dictations still finishing, oldest first.
    std::vector<SessionRef> superseded_;
    DeliveryQueue deliveries_;
    DictationLatencyTrace idleTrace_;  // the trace of the latest press when no session was made
    std::optional<double> lastTranscriptConfidence_;
    std::function<void(const Report&)> observer_;
};

}  // namespace vantrel
