#pragma once

#include "dictation/TranscriptScoring.h"
#include "dictation/session/SessionPorts.h"
#include "dictation/session/TranscriptSelection.h"
#include "platform/Clock.h"
#include "speech/RecognitionDiagnostics.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vantrel {

// When the streaming transcript cannot be trusted, the dictation's recording is transcribed again
// within what is left of the recovery budget: in the recognizer's locale first (tried once more
// after a short wait when the speech model is still being installed), then, when that text is
// empty or doubtful and the budget allows, across the English locales. The file text, if any, is
// weighed against the streaming text at the end, or against the recognizer's final result when that
// came while the file was transcribed. A final result that comes during the file pass and would
// have been used at once had it come within the wait ends the selection there: the file pass was
// only for want of it.
//
// Threads: started on the main loop; every step after a transcription continues on the main loop
// through `resume`, which drops the chain once the dictation is no longer current.
class FileFallback : public std::enable_shared_from_this<FileFallback> {
public:
    struct Inputs {
        std::filesystem::path recording;
        platform::MonotonicTime deadline{};
        std::string streaming;
        TranscriptStats streamingStats;
        RecognitionDiagnostics diagnostics;
        bool requiresRecovery = false;
        // The recognizer's final result as it stands now: on a busy machine it can come after the
        // wait for it gave up, while the recording is transcribed.
        std::function<std::string()> finalResult;
        // Seconds recorded, to weigh a late final result as the wait would have.
        std::optional<double> duration;
        // Whether the recognizer is still working through the recording: its final result is on
        // its way.
        std::function<bool()> stillHearing;
        // Told why when the recording could not be transcribed because the recognizer cannot run
        // at all (its model cannot be read).
        std::function<void(const std::string& why)> recognizerCannotRun;
    };
    // Runs `step` on the main loop, after `delay` seconds when one is given, unless the dictation
    // has been superseded or cancelled by then.
    using Resume = std::function<void(std::function<void()> step, std::optional<double> delay)>;
    using Chosen = std::function<void(SelectedTranscript)>;

    static void start(std::shared_ptr<session::SpeechSession> speech, Inputs inputs, Resume resume, Chosen chosen);

private:
    FileFallback(std::shared_ptr<session::SpeechSession> speech, Inputs inputs, Resume resume, Chosen chosen);

    double secondsLeft() const;
    void transcribeWithinBudget(std::function<void(session::SpeechSession::FileText)> done, bool retried);
    void acrossLocalesWithinBudget(std::function<void(std::string, std::string)> done, bool retried);
    void afterFileText(session::SpeechSession::FileText file);
    void fallBackOnStreaming(double waited);
    void decideWithFile(const std::string& file);
    bool takeLateFinal();
    void watchForASoundFinal();
    bool soundFinalCame();
    void choose(SelectedTranscript chosen);

    std::shared_ptr<session::SpeechSession> speech_;
    Inputs in_;
    Resume resume_;
    Chosen chosen_;
    bool chose_ = false;
};

}  // namespace vantrel
