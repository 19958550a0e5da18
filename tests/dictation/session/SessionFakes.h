/*
 * Stands in for the ports around a dictation session: the two models, speech recognition, capture,
 * pasting, history, the surface, voice cues and rewriting. A test sets the public fields to script
 * what a fake answers and afterwards reads the counters and lists it filled. Most answers are
 * given inside the call itself, so a callback can run before the call returns; pastes instead
 * answer through the main queue. Answers can also be held back by the speech fake until the test
 * hands them over.
 */
#pragma once

#include "dictation/session/SessionPorts.h"
#include "platform/Platform.h"
#include "platform/memory/FakeClock.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantrel::testing {

// A model that answers from a script; `costs` moves the fake clock as if polishing took that long.
struct ScriptedSystemModel : session::SystemModelPolisher {
    bool available = true;
    std::optional<std::string> answer;  // none: throws
    double costs = 0;
    // Left empty, the cost has no effect; a test that wants time to pass has to set both the clock
    // and the cost.
    std::shared_ptr<platform::memory::FakeClock> clock;
    int calls = 0;
    int cacheResets = 0;
    std::function<void()> during;  // runs inside the polish, as if the user acted meanwhile
    bool isAvailable() override { return available; }
    std::string polish(const std::string&, const IntelligenceContext&) override {
        // Counted before anything can throw, so failed attempts show up in the count too.
        ++calls;
        // Runs before the clock moves and before the answer is read, so the hook can still change
        // what this very call returns.
        if (during) during();
        if (clock && costs > 0) clock->advance(platform::Duration(costs));
        if (!answer) throw std::runtime_error("model busy");
        return *answer;
    }
    void forgetCachedAvailability() override { ++cacheResets; }
};

// Being loaded and being on disk are separate, so a test can place the model in any state: ready,
// in need of a warm-up, or missing.
struct ScriptedLocalModel : session::LocalModelPolisher {
    bool loaded = false;
    bool onDisk = false;
    bool warmUpLoads = true;
    std::optional<std::string> answer;  // none: throws
    double costs = 0;
    std::shared_ptr<platform::memory::FakeClock> clock;
    int warmUps = 0;
    int calls = 0;
    bool isLoaded() override { return loaded; }
    bool isAvailable() override { return onDisk; }
    void warmUp() override {
        ++warmUps;
        // With loading switched off, the warm-up is counted but the model stays unloaded, as when
        // loading fails without an exception.
        if (warmUpLoads) loaded = true;
    }
    // The stop check handed to the latest polish is kept but not called here. A test can call it
    // after the polish to see whether a cancelled dictation would have stopped it.
    std::function<bool()> lastStop;
    std::string polishText(const std::string&, const IntelligenceContext&, const std::function<bool()>& stop) override {
        ++calls;
        lastStop = stop;
        if (clock && costs > 0) clock->advance(platform::Duration(costs));
        if (!answer) throw std::runtime_error("generation failed");
        return *answer;
    }
};

// File transcription has three outcomes, tried in this order: without a timeout it is the
// background cross-check, with holding on the answer waits for the test, and otherwise the next
// scripted result is given at once.
struct FakeSpeech : session::SpeechSession {
    Handlers handlers;
    bool failBegin = false;
    int begins = 0, ends = 0, cancels = 0;
    RecognitionDiagnostics diag;
    std::deque<FileText> fileResults;  // answered at once, in order; empty: failure
    bool holdFile = false;               // the answer waits in heldFile until the test gives it
    std::function<void(FileText)> heldFile;
    bool keepBackgroundCheck = false;  // the cross-check's answer waits in backgroundCheck
    std::function<void(FileText)> backgroundCheck;
    std::vector<std::optional<double>> fileTimeouts;
    std::string localeText;
    int localeCalls = 0;
    void begin(Handlers h) override {
        ++begins;
        // On this path the handlers are not stored, so a failed begin leaves the ones from an
        // earlier begin in place.
        if (failBegin) throw std::runtime_error("Speech recognizer unavailable");
        handlers = std::move(h);
    }
    void endAudio() override { ++ends; }
    void cancel() override { ++cancels; }
    RecognitionDiagnostics diagnostics() override { return diag; }
    void transcribeFile(const std::filesystem::path&, std::optional<double> timeout, std::function<void(FileText)> done) override {
        // Recorded before any branch, so the list counts every request, and an empty entry marks a
        // background cross-check.
        fileTimeouts.push_back(timeout);
        if (!timeout) {  // the background cross-check only logs
            if (keepBackgroundCheck) backgroundCheck = std::move(done);
            return;
        }
        // Holding comes before the script, so a held request uses up no scripted result. A second
        // held request replaces the callback of the first.
        if (holdFile) {
            heldFile = std::move(done);
            return;
        }
        if (fileResults.empty()) {
            // Running out of results answers with a failure instead of staying silent, so a caller
            // waiting for its callback still gets to an end.
            done(FileText{std::nullopt, "no file result scripted", false});
            return;
        }
        // Copied and removed before the callback runs, because the callback may ask for another
        // transcription at once. Removing it afterwards would hand that inner call the same result
        // again.
        auto r = fileResults.front();
        fileResults.pop_front();
        done(r);
    }
    void transcribeAcrossLocales(const std::filesystem::path&, double, std::function<void(std::string, std::string)> done) override {
        ++localeCalls;
        // Answers with the scripted text at once, whatever time was allowed, and always names the
        // same locale.
        done(localeText, "en-GB");
    }
};

// Recordings are plain paths that the test supplies; the lists show what the session did with each
// one.
struct FakeCapture : session::Capture {
    bool failStart = false;
    int starts = 0, stops = 0;
    std::optional<std::filesystem::path> file;
    std::optional<float> peak;
    std::vector<std::filesystem::path> discarded;
    std::optional<float> peakLevel() override { return peak; }
    void discardRecording(const std::filesystem::path& f) override {
        discarded.push_back(f);
        // The base class still does its own part after the call is noted, so the fake watches the
        // discard without replacing it.
        session::Capture::discardRecording(f);
    }
    void start() override {
        ++starts;
        if (failStart) throw std::runtime_error("Microphone is busy");
    }
    void stop() override { ++stops; }
    std::optional<std::filesystem::path> recordingFile() override { return file; }
    // Recordings kept at a quit to be transcribed later; `place` other than the folder: the folder
    // is unusable, and the recording went beside it or stayed where it was.
    std::vector<std::filesystem::path> untranscribed;
    KeptRecording::Place place = KeptRecording::Place::folder;
    KeptRecording keepUntranscribed(const std::filesystem::path& f) override {
        // Only a recording that reached the folder is listed for later. In the other cases the
        // answer carries an error text, and the path is either a fixed place beside the folder or
        // the one the recording already had.
        if (place == KeptRecording::Place::folder) {
            untranscribed.push_back(f);
            return {place, f, {}};
        }
        return {place, place == KeptRecording::Place::aside ? "/data/Untranscribed take.wav" : f, "File exists"};
    }
    std::vector<std::filesystem::path> untranscribedRecordings() override { return untranscribed; }
    void forgetUntranscribed(const std::filesystem::path& f) override { std::erase(untranscribed, f); }
    std::function<void(const std::string&)> onLost;
    void setOnInputLost(std::function<void(const std::string&)> handler) override { onLost = std::move(handler); }
    // Each claim handed out, as long as someone keeps it.
    std::vector<std::pair<std::filesystem::path, std::weak_ptr<void>>> holds;
    std::shared_ptr<void> holdRecording(const std::filesystem::path& f) override {
        auto hold = std::make_shared<std::filesystem::path>(f);
        // The list keeps only a weak pointer, and the caller gets the one strong pointer. A test
        // can therefore see from an expired entry that the session has let go of the recording.
        holds.emplace_back(f, hold);
        return hold;
    }
};

// Both ways of pasting go into one list, and the window tells them apart: it is empty for a paste
// into whatever has the keyboard.
struct FakePaster : session::Paster {
    struct Paste {
        std::string text;
        bool secret;
        std::optional<bool> editable;
        std::optional<platform::WindowId> window;  // none: into whatever has the keyboard
    };
    std::vector<Paste> pastes;
    PasteResult result = PasteResult::ok();
    void paste(const std::string& text, const session::PasteTarget& target,
               std::function<void(PasteResult)> done) override {
        pastes.push_back({text, target.secret, target.editable, std::nullopt});
        // The answer goes through the main queue, so the caller sees no result until that queue
        // runs. The result is copied now; changing it after the paste does not affect this answer.
        platform::Platform::mainQueue().async([done, r = result] { done(r); });
    }
    void pasteInto(platform::WindowId window, const std::string& text, const session::PasteTarget& target,
                   std::function<void(PasteResult)> done) override {
        pastes.push_back({text, target.secret, target.editable, window});
        platform::Platform::mainQueue().async([done, r = result] { done(r); });
    }
};

// Keeps what it is given in order, so a test can check both that something was saved and that
// nothing was.
struct FakeHistory : session::HistorySink {
    std::vector<session::HistoryRecord> saved;
    std::vector<std::string> learned;
    int refreshes = 0;
    void learnTerms(const std::string& text) override { learned.push_back(text); }
    void save(const session::HistoryRecord& r) override { saved.push_back(r); }
    void refreshRecent() override { ++refreshes; }
};

struct FakeSurface : session::SessionSurface {
    int overlayShows = 0, overlayHides = 0, dismissals = 0, closes = 0, previewReminders = 0;
    bool overlayVisible = false;
    bool overlayProtected = false;  // until the next show, as the real overlay
    bool canPreview = true;
    std::optional<std::string> previewText;
    PreviewActions actions;
    void showRecordingOverlay() override {
        ++overlayShows;
        overlayVisible = true;
        overlayProtected = false;
    }
    void protectRecordingOverlay() override { overlayProtected = true; }
    void hideRecordingOverlay() override {
        ++overlayHides;
        overlayVisible = false;
    }
    bool showPreview(const std::string& text, PreviewActions a) override {
        // A refused preview stores neither text nor actions, so a later dismissal has nothing to
        // discard.
        if (!canPreview) return false;
        previewText = text;
        actions = std::move(a);
        return true;
    }
    void remindPreviewWaits() override { ++previewReminders; }
    struct Notice {
        std::string title, message;
    };
    std::vector<Notice> notices;
    void showNotice(const std::string& title, const std::string& message) override {
        notices.push_back({title, message});
    }
    // Takes down the overlay but leaves the preview text and its actions as they are.
    void close() override {
        ++closes;
        overlayVisible = false;
    }
    void dismissPreview() override {
        ++dismissals;
        // Without a preview, or without a discard action, the call is only counted.
        if (previewText && actions.discard) {
            previewText.reset();
            // The action is moved out and the stored ones are cleared before it runs. It may come
            // back into this surface, and a second dismissal from inside it must not discard twice
            // or destroy the function while it is running.
            auto discard = std::move(actions.discard);
            actions = {};
            discard();
        }
    }
};

// A match needs the whole text to equal the cue exactly, so a test decides which dictation
// triggers it; there is no trimming or case folding.
struct FakeCues : session::VoiceCues {
    std::optional<session::SnippetMatch> snippet;
    std::string cue;
    std::optional<session::RewriteModeMatch> mode;
    std::string modeCue;
    std::optional<session::RewriteModeMatch> matchRewriteMode(const std::string& text) override {
        if (mode && text == modeCue) return mode;
        return std::nullopt;
    }
    std::optional<session::SnippetMatch> matchSnippet(const std::string& text) override {
        if (snippet && text == cue) return snippet;
        return std::nullopt;
    }
};

struct FakeRewrite : session::RewriteMemory {
    std::string last;
    std::optional<std::string> rewritten;  // what the rewrite answers; none: it gives nothing
    bool modelAvailable = true;            // some model can run a rewrite mode's prompt
    // The second value is the action id for a plain rewrite and the prompt itself for a custom
    // one.
    std::vector<std::pair<std::string, std::string>> requests;
    bool canRewriteWithPrompts() override { return modelAvailable; }
    void rewrite(const std::string& text, const std::string& actionId,
                 std::function<void(std::optional<std::string>)> done) override {
        requests.emplace_back(text, actionId);
        // A successful rewrite becomes the last polished text before the callback runs. The custom
        // prompt version below leaves that text alone, so there it changes only when the caller
        // sets it.
        if (rewritten) last = *rewritten;
        done(rewritten);
    }
    void rewriteWithCustomPrompt(const std::string& text, const std::string& prompt,
                                 std::function<void(std::optional<std::string>)> done) override {
        requests.emplace_back(text, prompt);
        done(rewritten);
    }
    std::string lastPolishedText() const override { return last; }
    void setLastPolishedText(const std::string& t) override { last = t; }
};

}  // namespace vantrel::testing
