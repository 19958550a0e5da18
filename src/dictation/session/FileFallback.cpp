#include "dictation/session/FileFallback.h"

#include "app/Logger.h"
#include "dictation/session/SessionLog.h"
#include "platform/Platform.h"
#include "text/Format.h"
#include "text/Whitespace.h"

#include <algorithm>
#include <utility>

namespace vantrel {

namespace {

using platform::Platform;

using session_log::info;
using session_log::warn;

// How often a final result that may come during the file pass is looked for.
constexpr double kFinalResultLookInterval = 0.1;
// The longest a recognizer still working through the recording is waited on once the file pass
// failed, as long as a recognition request of a recording is given: past it, something is wrong
// with the recognizer and its partial is all there is.
constexpr double kLongestWaitForTheFinalResult = 30.0;

}  // namespace

void FileFallback::start(std::shared_ptr<session::SpeechSession> speech, Inputs inputs, Resume resume, Chosen chosen) {
    std::shared_ptr<FileFallback> chain(
        new FileFallback(std::move(speech), std::move(inputs), std::move(resume), std::move(chosen)));
    chain->transcribeWithinBudget([chain](session::SpeechSession::FileText f) { chain->afterFileText(std::move(f)); },
                                  false);
    chain->watchForASoundFinal();
}

FileFallback::FileFallback(std::shared_ptr<session::SpeechSession> speech, Inputs inputs, Resume resume, Chosen chosen)
    : speech_(std::move(speech)), in_(std::move(inputs)), resume_(std::move(resume)), chosen_(std::move(chosen)) {}

double FileFallback::secondsLeft() const { return platform::Duration(in_.deadline - Platform::clock().now()).count(); }

void FileFallback::transcribeWithinBudget(std::function<void(session::SpeechSession::FileText)> done, bool retried) {
    auto self = shared_from_this();
    speech_->transcribeFile(in_.recording, std::max(secondsLeft(), 0.25), [self, done, retried](
                                                                              session::SpeechSession::FileText f) {
        self->resume_([self, done, retried, f = std::move(f)]() mutable {
            if (f.modelNotReady && !retried) {
                if (auto wait = TranscriptSelection::modelReadyWait(self->secondsLeft())) {
                    warn("[MODEL READY] On-device speech model not ready, waiting " + text::fixed(*wait, 1) +
                         "s within recovery budget");
                    self->resume_([self, done] {
                        info("[MODEL READY] Retrying transcription after bounded model download wait");
                        self->transcribeWithinBudget(done, true);
                    }, *wait);
                    return;
                }
            }
            done(std::move(f));
        }, std::nullopt);
    });
}

void FileFallback::acrossLocalesWithinBudget(std::function<void(std::string, std::string)> done, bool retried) {
    const double budget = std::max(secondsLeft(), 0.25);
    if (budget < 0.5) {
        done({}, "en-US");
        return;
    }
    auto self = shared_from_this();
    speech_->transcribeAcrossLocales(in_.recording, budget, [self, done, retried](std::string text, std::string locale) {
        self->resume_([self, done, retried, text = std::move(text), locale = std::move(locale)] {
            const double left = self->secondsLeft();
            if (!text::trimmed(text).empty() || retried || left <= 1.0) {
                done(text, locale);
                return;
            }
            const double wait = std::clamp(left - 0.5, 0.25, 3.0);
            warn("[MODEL READY] Multi-locale transcription returned empty, waiting " + text::fixed(wait, 1) +
                 "s within recovery budget");
            self->resume_([self, done] {
                info("[MODEL READY] Retrying bounded multi-locale transcription");
                self->acrossLocalesWithinBudget(done, true);
            }, wait);
        }, std::nullopt);
    });
}

// The wait fell back on a partial; a final result that came since is the same recognizer's later
// word on the same speech, and replaces it unless the partial said clearly more.
bool FileFallback::takeLateFinal() {
    if (!in_.finalResult) return false;
    auto late = text::normalizedWhitespace(in_.finalResult());
    if (late.empty() || late == in_.streaming) return false;
    if (TranscriptSelection::heardText(late, {}, in_.streaming).from != TranscriptSelection::HeardFrom::finalResult)
        return false;
    info("Final streaming result came during the selection; weighing it instead of the partial: " +
         Logger::privateValue(text::quotedPrefix(late, 100)));
    in_.streaming = std::move(late);
    in_.streamingStats = TranscriptScoring::transcriptStats(in_.streaming);
    return true;
}

void FileFallback::watchForASoundFinal() {
    if (!in_.finalResult || chose_) return;
    auto self = shared_from_this();
    resume_([self] {
        if (!self->chose_ && !self->soundFinalCame()) self->watchForASoundFinal();
    }, kFinalResultLookInterval);
}

// On a busy machine the recognizer's final result misses the wait, and the file pass it forced
// takes seconds more there. The final result, once in, is judged as the wait would have judged it.
bool FileFallback::soundFinalCame() {
    auto late = text::normalizedWhitespace(in_.finalResult());
    if (late.empty()) return false;
    if (TranscriptSelection::heardText(late, {}, in_.streaming).from != TranscriptSelection::HeardFrom::finalResult)
        return false;
    const auto stats = TranscriptScoring::transcriptStats(late);
    const auto assessment = TranscriptScoring::assessRecovery(stats, in_.diagnostics, false, in_.duration);
    if (!TranscriptSelection::fastPathApplies(stats, assessment, in_.diagnostics, false)) return false;
    info("[TRANSCRIPT SELECTOR] Final streaming result came during the file transcription and looks solid (score=" +
         std::to_string(stats.score) + ", words=" + std::to_string(stats.words) + ") — using it: " +
         Logger::privateValue(text::quotedPrefix(late, 100)));
    choose({std::move(late), TranscriptSource::streamingFinal});
    return true;
}

void FileFallback::choose(SelectedTranscript chosen) {
    if (std::exchange(chose_, true)) return;
    // A file pass that a final result made needless would decode on to its deadline, taking the
    // processor from whatever the user does next.
    speech_->stopTranscribing(in_.recording);
    chosen_(std::move(chosen));
}

void FileFallback::afterFileText(session::SpeechSession::FileText f) {
    if (chose_) return;
    if (!f.text) {
        warn("[TRANSCRIPT SELECTOR] File transcription failed, falling back to streaming: " + f.error);
        if (f.recognizerCannotRun && in_.recognizerCannotRun) in_.recognizerCannotRun(f.error);
        fallBackOnStreaming(0);
        return;
    }
    const std::string file = text::normalizedWhitespace(*f.text);
    auto self = shared_from_this();
    if (file.empty()) {
        if (!in_.requiresRecovery) {
            warn("[TRANSCRIPT SELECTOR] Primary file transcription returned empty; skipping multi-locale because recovery budget is constrained");
            decideWithFile(file);
            return;
        }
        warn("[TRANSCRIPT SELECTOR] Primary file transcription returned empty, trying multi-locale fallback");
        acrossLocalesWithinBudget([self](std::string text, std::string locale) {
            auto m = text::normalizedWhitespace(text);
            if (!m.empty()) info("[TRANSCRIPT SELECTOR] Multi-locale recovery produced file transcript (locale=" + locale + ")");
            self->decideWithFile(m);
        }, false);
        return;
    }
    const double total = TranscriptScoring::transcriptConfidence(file).total;
    if (total >= 0.4) {
        decideWithFile(file);
        return;
    }
    if (!in_.requiresRecovery || secondsLeft() < 1.0) {
        warn("[TRANSCRIPT SELECTOR] File transcript has low confidence, but skipping multi-locale to preserve latency budget");
        decideWithFile(file);
        return;
    }
    warn("[TRANSCRIPT SELECTOR] File transcript has low confidence (" + text::fixed(total, 2) +
         "), trying multi-locale fallback");
    acrossLocalesWithinBudget([self, file, total](std::string text, std::string locale) {
        auto m = text::normalizedWhitespace(text);
        if (!m.empty()) {
            const double mTotal = TranscriptScoring::transcriptConfidence(m).total;
            if (mTotal > total) {
                info("[TRANSCRIPT SELECTOR] Multi-locale transcription better (locale=" + locale + ", confidence=" +
                     text::fixed(mTotal, 2) + " vs primary=" + text::fixed(total, 2) + ")");
                self->decideWithFile(m);
                return;
            }
        }
        self->decideWithFile(file);
    }, false);
}

// The wait fell back on a partial because the recognizer is behind, on a machine too busy for the
// file pass to finish in time either: that partial is only the beginning of what was said, and the
// rest comes with the final result.
void FileFallback::fallBackOnStreaming(double waited) {
    if (chose_) return;
    if (in_.stillHearing && in_.stillHearing() && waited < kLongestWaitForTheFinalResult) {
        if (waited == 0)
            info("[TRANSCRIPT SELECTOR] The recognizer is still hearing the recording; waiting for its final result");
        auto self = shared_from_this();
        resume_([self, waited] { self->fallBackOnStreaming(waited + kFinalResultLookInterval); },
                kFinalResultLookInterval);
        return;
    }
    const bool late = takeLateFinal();
    choose({in_.streaming, late ? TranscriptSource::streamingFinal : TranscriptSource::streamingFallback});
}

void FileFallback::decideWithFile(const std::string& file) {
    if (chose_) return;
    takeLateFinal();
    const auto stats = TranscriptScoring::transcriptStats(file);
    const bool missing = TranscriptScoring::fileMissedStreamingOpening(in_.streaming, file, in_.diagnostics);
    Logger::log(TranscriptSelection::fileCandidateLine(file, stats, missing), Logger::Category::transcription,
                Logger::Type::Info);
    choose(TranscriptSelection::decide(in_.streaming, file, in_.streamingStats, stats, in_.diagnostics, missing));
}

}  // namespace vantrel
