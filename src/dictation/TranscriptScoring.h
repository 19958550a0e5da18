#pragma once

#include "speech/RecognitionDiagnostics.h"
#include "platform/Clock.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Statistics of a normalised transcript; the field names are the labels of the candidate log lines.
struct TranscriptStats {
    int score = 0;  // may be negative
    int words = 0;
    int chars = 0;
    int sentences = 0;
    bool incomplete = false;
    int repeatedFourGrams = 0;
    int repeatedLeadingPhraseWords = 0;
};

struct RecoveryAssessment {
    bool isLowRisk = false;
    bool requiresRecovery = false;
    std::vector<std::string> reasons;
    double risk = 0;
    double budget = 0;  // seconds for file transcription and its recovery
};

struct TranscriptConfidence {
    double total = 0;
    double fragment = 0;
    bool hasSentencePunctuation = false;
    int repeatedFourGrams = 0;
    double dictionary = 0;
    double vowel = 0;
};

// Judges transcripts without a reference text: completeness, repetition, confidence, and which of
// a streaming and a file transcript to keep. Pure functions (a few write one log line).
class TranscriptScoring {
public:
    using MergeSegments = std::function<std::string(const std::vector<std::string>&)>;

    static TranscriptStats transcriptStats(std::string_view text);
    static RecoveryAssessment assessRecovery(const TranscriptStats& streaming, const RecognitionDiagnostics& diagnostics,
                                             bool finalWaitTimedOut, std::optional<double> recordingDuration);
    static TranscriptConfidence transcriptConfidence(std::string_view text);
    static bool shouldPreferStreaming(std::string_view streamingText, std::string_view fileText,
                                      const TranscriptStats& streaming, const TranscriptStats& file);
    static bool fileMissedStreamingOpening(std::string_view streamingText, std::string_view fileText,
                                           const RecognitionDiagnostics& diagnostics);
    // The streaming opening spliced in front of the file transcript; `merge` stitches the two
    // texts, dropping the words where they overlap.
    static std::optional<std::string> hybridPrefixTranscript(std::string_view streamingText, std::string_view fileText,
                                                             const RecognitionDiagnostics& diagnostics,
                                                             const MergeSegments& merge);

    static bool isCueCandidate(std::string_view text);
    static std::string cueMatchText(std::string_view text);
    static bool looksIncomplete(std::string_view text);
    static int repeatedNGramCount(std::string_view text, int n);
    // The runs of n comparison tokens the text says twice or more without the two overlapping.
    static std::set<std::string> repeatedNGrams(std::string_view text, int n);
    static int repeatedLeadingPhraseLength(std::string_view text);

    static double fragmentScore(const std::vector<std::string>& words);
    static double dictionaryScore(const std::vector<std::string>& words);
    static double vowelScore(const std::vector<std::string>& words);

    static std::string formatElapsed(std::optional<platform::WallTime> end, std::optional<platform::WallTime> start);
    static std::optional<double> elapsedSeconds(std::optional<platform::WallTime> end,
                                                std::optional<platform::WallTime> start);
};

}  // namespace vantrel
