#pragma once

#include "speech/RecognitionDiagnostics.h"
#include "dictation/TranscriptScoring.h"

#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// Where the canonical transcript of a dictation came from; the string is printed in log lines and
// the labels derived from it.
enum class TranscriptSource {
    fileTranscription,
    hybridPrefixPreserved,
    streamingFastPath,  // kept for the vocabulary; the selection never produces it
    streamingAssembled,
    streamingFinal,
    streamingFallback,
};
std::string_view toString(TranscriptSource source);

struct SelectedTranscript {
    std::string text;
    TranscriptSource source = TranscriptSource::streamingFallback;
    friend bool operator==(const SelectedTranscript&, const SelectedTranscript&) = default;
};

// The decisions of transcript selection, free of any waiting: which text to trust and how long to
// wait for it. The waiting itself (file transcription within a budget) belongs to the session.
namespace TranscriptSelection {

// Seconds the stop flow waits for the recognizer's final result, from what was heard so far.
double finalResultWaitTimeout(std::string_view bestObserved, std::string_view lastPartial);

// Whether the longest text seen while streaming replaces a final result that looks cut short.
bool shouldPreferBestObservedText(std::string_view best, std::string_view current);

// What the stop flow takes as heard once the wait for the final result is over, and from where.
enum class HeardFrom { finalResult, bestObserved, lastPartial, nothing };
struct Heard {
    std::string text;
    HeardFrom from = HeardFrom::nothing;
};
Heard heardText(const std::string& finalResult, const std::string& lastPartial, const std::string& bestObserved);

bool suspectsFragmentation(const RecognitionDiagnostics& diagnostics);
bool hasStrongRepetition(const TranscriptStats& stats);

// A streaming result solid enough to use without transcribing the recording.
bool fastPathApplies(const TranscriptStats& stats, const RecoveryAssessment& assessment,
                     const RecognitionDiagnostics& diagnostics, bool finalWaitTimedOut);

// The warning logged when the fast path does not apply; none when no reason stands out.
std::optional<std::string> slowPathWarning(std::string_view streaming, const TranscriptStats& stats,
                                           const RecognitionDiagnostics& diagnostics, bool finalWaitTimedOut);

// Whether `whole` begins with every word of `beginning` (compared as words, case and marks aside)
// and says more after them.
bool holdsAsBeginning(std::string_view whole, std::string_view beginning);

// Whether `candidate` says a run of four words twice that `other` says once: one of the two heard
// that stretch of the recording twice over (a join of pieces that heard their overlap differently,
// a stream replayed after a break), and the text that says it once is the one to keep. A run the
// other never says tells nothing: it may have missed it, or the user may have said it twice.
bool repeatsARunTheOtherSaysOnce(std::string_view candidate, std::string_view other);

// The last decision between the streaming text S and the file candidate C (both normalised).
// Logs its line.
SelectedTranscript decide(const std::string& streaming, const std::string& file, const TranscriptStats& streamingStats,
                          const TranscriptStats& fileStats, const RecognitionDiagnostics& diagnostics,
                          bool missingStreamingOpening);

std::string streamingCandidateLine(const std::string& text, const TranscriptStats& stats,
                                   const RecoveryAssessment& assessment, const RecognitionDiagnostics& diagnostics,
                                   bool finalWaitTimedOut);
std::string fileCandidateLine(const std::string& text, const TranscriptStats& stats, bool missingStreamingOpening);

// With a usable streaming text in hand (five words or more) the recording is transcribed again only
// when that can finish within a few seconds of the key-up: the recovery is bounded by what it can
// still win, not by the recording's length. Returns the budget to use, or nothing when the file
// pass could not finish in time and the streaming text is used as it is.
inline constexpr double kRecoveryCapWithStreamingText = 5.0;
// Seconds of decoding per second of recording the file pass takes here, with a margin.
inline constexpr double kFileDecodeRealTimeFactor = 0.3;
std::optional<double> recoveryBudget(double assessedBudget, const TranscriptStats& streamingStats,
                                     std::optional<double> duration);

// How long to wait for a model that is not ready yet, given the seconds left; none when no retry
// fits in the budget.
std::optional<double> modelReadyWait(double remaining);

}  // namespace TranscriptSelection
}  // namespace vantrel
