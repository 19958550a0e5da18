#pragma once

#include "dictation/PasteError.h"
#include "platform/Workspace.h"
#include "speech/RecognitionDiagnostics.h"
#include "speech/UntranscribedRecordings.h"
#include "polish/IntelligenceContext.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The narrow interfaces through which a dictation reaches the services around it. Each has an
// implementation that does nothing visible (no overlay, no preview, no cue ever matches, no model)
// until the real service plugs in; tests use scripted fakes.
namespace vantrel::session {

// The system language model.
class SystemModelPolisher {
public:
    virtual ~SystemModelPolisher() = default;
    virtual bool isAvailable() = 0;
    // Throws when the model fails; blocks for as long as the model takes.
    virtual std::string polish(const std::string& text, const IntelligenceContext& context) = 0;
    // An expired budget makes the next availability question go to the model again.
    virtual void forgetCachedAvailability() {}
};

// The on-device llama.cpp model.
class LocalModelPolisher {
public:
    virtual ~LocalModelPolisher() = default;
    virtual bool isLoaded() = 0;
    virtual bool isAvailable() = 0;  // the model file of the chosen tier is on disk
    virtual void warmUp() = 0;       // blocks until loaded or given up
    // Throws. Once `shouldStop` answers true (budget spent, dictation superseded) the model stops
    // within a fraction of a second and the call throws: it must not hold the model for the next.
    virtual std::string polishText(const std::string& text, const IntelligenceContext& context,
                                   const std::function<bool()>& shouldStop) = 0;
};

// The recording overlay and the preview popup.
class SessionSurface {
public:
    struct PreviewActions {
        std::function<void()> paste;
        // Pastes `edited`; `baseline` is the text the user's editing started from (the dictated
        // text, or a restyle of it), so only the user's own changes are learned.
        std::function<void(const std::string& edited, const std::string& baseline)> pasteEdited;
        std::function<void()> discard;
        // A style chip: the preview's text rewritten with a rewrite action; never pastes, never
        // resolves the popup. `done` runs on the main queue, with nothing when no rewrite came back.
        std::function<void(const std::string& actionId, std::function<void(std::optional<std::string>)> done)> restyle;
        // The window dictated into, when known: the popup goes on its screen and hands the
        // keyboard back to it.
        std::optional<platform::WindowId> targetWindow;
    };
    virtual ~SessionSurface() = default;
    // On the screen of the window in front, the one dictated into.
    virtual void showRecordingOverlay() {}
    virtual void hideRecordingOverlay() {}
    // The dictation on the overlay goes into a password or card field, or one nothing answered
    // about: none of its words are shown, nor a tone for a text that is never polished. Until the
    // next show.
    virtual void protectRecordingOverlay() {}
    // False when no popup can be shown: the caller pastes instead.
    virtual bool showPreview(const std::string& /*text*/, PreviewActions /*actions*/) { return false; }
    // Resolves an open popup through its discard action; nothing when none is open.
    virtual void dismissPreview() {}
    // A press of the dictation shortcut came while the popup waits, and records nothing: the
    // popup says it waits for its own keys, and takes the keyboard back for them.
    virtual void remindPreviewWaits() {}
    // A short message the user sees wherever they are working (a paste that did not arrive);
    // it goes away by itself.
    virtual void showNotice(const std::string& /*title*/, const std::string& /*message*/) {}
    // At quit: hides and destroys every panel while the toolkit still runs.
    virtual void close() {}
};

// Voice snippets and rewrite modes named by voice.
struct SnippetMatch {
    std::string id;
    std::string title;
    std::string cue;
    std::string content;  // placeholders resolved, unless `resolve` is set
    // When set, `content` still holds its placeholders and this gives the text to paste. It may
    // read the clipboard, whose owner can keep it waiting: it is called off the main thread.
    std::function<std::string()> resolve;
};
struct RewriteModeMatch {
    std::string name;
    std::string prompt;
};
class VoiceCues {
public:
    virtual ~VoiceCues() = default;
    virtual std::optional<SnippetMatch> matchSnippet(const std::string& /*text*/) { return std::nullopt; }
    virtual std::optional<RewriteModeMatch> matchRewriteMode(const std::string& /*text*/) { return std::nullopt; }
    virtual void snippetUsed(const SnippetMatch& /*snippet*/) {}
};

// The rewrite service's memory of the last delivered text.
class RewriteMemory {
public:
    virtual ~RewriteMemory() = default;
    virtual std::string lastPolishedText() const = 0;
    virtual void setLastPolishedText(const std::string& text) = 0;
    // Rewrites the text with a rewrite action and keeps the result as the last polished text.
    virtual void rewrite(const std::string& /*text*/, const std::string& /*actionId*/,
                         std::function<void(std::optional<std::string>)> done) {
        done(std::nullopt);
    }
    // Whether a rewrite mode's prompt can be run at all (some model is there to run it). A spoken
    // mode cue that cannot run is taken as words, not as a request that would paste nothing.
    virtual bool canRewriteWithPrompts() { return false; }
    // Rewrites the text with a rewrite mode's prompt, without storing the result; `done` gets
    // nothing when no rewrite came back. Completes on any thread.
    virtual void rewriteWithCustomPrompt(const std::string& /*text*/, const std::string& /*prompt*/,
                                         std::function<void(std::optional<std::string>)> done) {
        done(std::nullopt);
    }
};

// Streaming recognition of the microphone plus transcription of the recording. Callbacks may
// arrive on any thread.
class SpeechSession {
public:
    struct Handlers {
        std::function<void(const std::string&)> partial;
        std::function<void(const std::string&)> final;
        std::function<void(const std::string&)> error;  // the error's printed form
        // The recognizer could not run at all (its model cannot be read): no text is coming, and
        // `why` says what is wrong in words about the file. Unset: such errors go to `error`.
        std::function<void(const std::string& why)> cannotRun;
    };
    struct FileText {
        std::optional<std::string> text;  // none on failure
        std::string error;
        bool modelNotReady = false;  // the recognizer's model is still being installed
        // The failure is the recognizer's own: it could not run on any recording (its model cannot be
        // read), as opposed to this recording, a deadline or a stop.
        bool recognizerCannotRun = false;
    };
    virtual ~SpeechSession() = default;
    virtual void begin(Handlers handlers) = 0;  // reset, prepare, install handlers, start; throws
    virtual void endAudio() = 0;
    virtual void cancel() = 0;
    virtual RecognitionDiagnostics diagnostics() = 0;
    virtual void transcribeFile(const std::filesystem::path& file, std::optional<double> timeout,
                                std::function<void(FileText)> done) = 0;
    virtual void transcribeAcrossLocales(const std::filesystem::path& file, double budget,
                                         std::function<void(std::string text, std::string locale)> done) = 0;
    // Stops the transcriptions of `file` still running: their text is no longer wanted. Their
    // completions still come, as failures.
    virtual void stopTranscribing(const std::filesystem::path& /*file*/) {}
};

// The microphone.
class Capture {
public:
    virtual ~Capture() = default;
    virtual void start() = 0;  // throws
    virtual void stop() = 0;
    // Called on the main queue when the microphone goes away during a recording.
    virtual void setOnInputLost(std::function<void(const std::string& reason)> /*handler*/) {}
    virtual std::optional<std::filesystem::path> recordingFile() = 0;
    // The loudest level (0...1) the last recording reached; nothing when it was not measured.
    virtual std::optional<float> peakLevel() { return std::nullopt; }
    // Removes a recording nothing may keep (the dictation of a password).
    virtual void discardRecording(const std::filesystem::path& file) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    }
    // A claim on a finished recording for as long as the result is kept: a sweep (of this process
    // or another) leaves the file alone meanwhile, whatever recordings come after it. Nothing when
    // it cannot be held.
    virtual std::shared_ptr<void> holdRecording(const std::filesystem::path& /*file*/) { return nullptr; }
    // A recording whose speech was not all recognised when the application quit: the only copy of
    // what was said. Kept where no sweep of recordings reaches it until a later start has
    // transcribed it; the answer says where it is.
    virtual KeptRecording keepUntranscribed(const std::filesystem::path& file) {
        return {KeptRecording::Place::nowhere, file, "no folder keeps recordings here"};
    }
    // Those kept so that a start can transcribe, oldest first (the others are set aside once and
    // the user told); and the end of one once its words are kept elsewhere.
    virtual std::vector<std::filesystem::path> untranscribedRecordings() { return {}; }
    virtual void forgetUntranscribed(const std::filesystem::path& /*file*/) {}
};

// What the session learned at the press about where the text goes.
struct PasteTarget {
    bool secret = false;  // a protected field: the clipboard keeps nothing
    // Whether the focused field takes text; nothing when that was not learned.
    std::optional<bool> editable;
    // Asked on the main queue just before the paste keys go out; false withdraws the paste (a
    // cancel, or a newer press whose shortcut's grab would take the keys) and it completes with
    // PasteError::cancelled, the clipboard given back.
    std::function<bool()> proceed;
    // The window dictated into: the keys go out only while it is in front, else the paste fails
    // with PasteError::targetWindowChanged and the text is left on the clipboard (a secret never
    // is). Nothing: whatever window has the keyboard.
    std::optional<platform::WindowId> window;
    // Called on the main queue just before the paste takes the clipboard, when what it holds was to
    // be put back afterwards and cannot be (its owner did not answer in time); `partly`: part of
    // it comes back.
    std::function<void(bool partly)> clipboardNotKept;
    // Called on the main queue when the window has not handled the paste keys for a while (a
    // program stopped or busy): the paste is on its way, and `done` follows once the window
    // answers or is gone.
    std::function<void()> stalled;
};

// The pasteboard and Ctrl-V. `done` runs on the main queue. Asks no accessibility question itself:
// that would hold up the main thread.
class Paster {
public:
    virtual ~Paster() = default;
    virtual void paste(const std::string& text, const PasteTarget& target, std::function<void(PasteResult)> done) = 0;
    // Pastes into that very window: the keyboard goes back to it first, and the paste is sent only
    // once it has the keyboard; otherwise the paste fails and the text is left for a manual paste.
    virtual void pasteInto(platform::WindowId /*window*/, const std::string& text, const PasteTarget& target,
                           std::function<void(PasteResult)> done) {
        paste(text, target, std::move(done));
    }
    // At quit: no paste sends its keys any more, and the clipboard gets back at once what a paste
    // took from it.
    virtual void relinquish() {}
    // A dictation began: what the clipboard holds, when the paste is to put it back, is read now,
    // while the user speaks, rather than once the text is ready.
    virtual void readAhead() {}
};

// The history archive, the recent list and the recent-terms memory.
struct HistoryRecord {
    std::string originalText;
    std::optional<std::string> processedText;
    std::optional<double> duration;
    std::optional<std::string> model;
    std::optional<std::string> audioPath;
    std::optional<std::string> polishProvider;
    friend bool operator==(const HistoryRecord&, const HistoryRecord&) = default;
};
class HistorySink {
public:
    virtual ~HistorySink() = default;
    virtual void learnTerms(const std::string& text) = 0;  // worker thread
    virtual void save(const HistoryRecord& record) = 0;    // worker thread, blocks on the history queue
    virtual void refreshRecent() = 0;                      // main thread
};

}  // namespace vantrel::session
