#include "dictation/session/TranscriptSelection.h"

#include "app/Logger.h"
#include "speech/TranscriptionService.h"
#include "text/Format.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"
#include "text/Words.h"

#include <algorithm>
#include <array>
#include <set>

namespace vantrel {

namespace {

constexpr std::array<std::pair<TranscriptSource, std::string_view>, 6> kSourceNames{{
    {TranscriptSource::fileTranscription, "file_transcription"},
    {TranscriptSource::hybridPrefixPreserved, "hybrid_prefix_preserved"},
    {TranscriptSource::streamingFastPath, "streaming_fast_path"},
    {TranscriptSource::streamingAssembled, "streaming_assembled"},
    {TranscriptSource::streamingFinal, "streaming_final"},
    {TranscriptSource::streamingFallback, "streaming_fallback"},
}};

void logInfo(const std::string& message) { Logger::log("[INFO] " + message, Logger::Category::transcription, Logger::Type::Info); }
void logWarning(const std::string& message) {
    Logger::log("[WARNING] " + message, Logger::Category::transcription, Logger::Type::Default);
}

const char* boolText(bool b) { return b ? "true" : "false"; }

}  // namespace

std::string_view toString(TranscriptSource source) {
    for (const auto& [s, name] : kSourceNames)
        if (s == source) return name;
    return {};
}

namespace TranscriptSelection {

double finalResultWaitTimeout(std::string_view bestObserved, std::string_view lastPartial) {
    const std::string text = text::normalizedWhitespace(bestObserved.empty() ? lastPartial : bestObserved);
    if (text.empty()) return 5.0;
    if (TranscriptScoring::isCueCandidate(text)) return 0.8;
    const auto stats = TranscriptScoring::transcriptStats(text);
    if (stats.words > 19 || stats.chars > 159) return 2.0;
    if (stats.words > 4 && !stats.incomplete && stats.repeatedLeadingPhraseWords <= 3 && stats.repeatedFourGrams <= 1 &&
        stats.score > 14)
        return 0.8;
    return 1.2;
}

bool shouldPreferBestObservedText(std::string_view bestIn, std::string_view currentIn) {
    const std::string best = text::trimmed(bestIn);
    const std::string current = text::trimmed(currentIn);
    if (best.empty() || current.empty()) return false;
    // A final result that ends on the word the longest partial ended on heard the utterance to its
    // end: where it has fewer words it says that stretch otherwise ("teammates" for "team mates"),
    // and the partial, an early guess of the same search, is no better for being longer.
    const auto bestTokens = text::comparisonTokens(best), currentTokens = text::comparisonTokens(current);
    if (!bestTokens.empty() && !currentTokens.empty() && bestTokens.back() == currentTokens.back()) return false;
    const int d = text::spaceWordCount(best);
    const int e = text::spaceWordCount(current);
    // One word past the final's end is what a partial guessed before the end of the audio was
    // known (the room after the last word heard as "I" or "a"); against a short final it would tip
    // the word ratio alone. A long word there still counts by its characters below.
    const bool oneWordPastTheEnd = bestTokens.size() == currentTokens.size() + 1 &&
                                   std::equal(currentTokens.begin(), currentTokens.end(), bestTokens.begin());
    if (e > 0 && e < d && !oneWordPastTheEnd) {
        const float ratio = static_cast<float>(d) / static_cast<float>(e);
        if (ratio >= 1.2f) {
            logInfo("Preferring best observed text: " + std::to_string(d) + " words vs " + std::to_string(e) +
                    " words (ratio: " + text::fixed(ratio, 2) + ")");
            return true;
        }
    }
    if (text::characterCount(best) > text::characterCount(current) + 5) {
        constexpr std::string_view kEndings = ".!?,;:";
        if (kEndings.find(current.back()) == std::string_view::npos) return true;
        return d >= e + 2;
    }
    return false;
}

Heard heardText(const std::string& finalResult, const std::string& lastPartial, const std::string& bestObserved) {
    if (!finalResult.empty()) {
        if (shouldPreferBestObservedText(bestObserved, finalResult)) return {bestObserved, HeardFrom::bestObserved};
        return {finalResult, HeardFrom::finalResult};
    }
    if (!lastPartial.empty()) return {lastPartial, HeardFrom::lastPartial};
    if (!bestObserved.empty()) return {bestObserved, HeardFrom::bestObserved};
    return {};
}

bool suspectsFragmentation(const RecognitionDiagnostics& d) {
    return d.finalizedSegmentCount >= 3 && (d.veryShortSegmentCount >= 1 || d.shortSegmentCount >= 2);
}

bool hasStrongRepetition(const TranscriptStats& s) { return s.repeatedLeadingPhraseWords > 3 || s.repeatedFourGrams > 1; }

bool fastPathApplies(const TranscriptStats& s, const RecoveryAssessment& a, const RecognitionDiagnostics& d,
                     bool finalWaitTimedOut) {
    return s.words >= 5 && !s.incomplete && s.repeatedLeadingPhraseWords <= 3 && s.repeatedFourGrams <= 1 &&
           s.score >= 15 && !d.sessionStartedBeforeWarmUp && !d.suspectsInitialSegmentLoss && !finalWaitTimedOut &&
           !suspectsFragmentation(d) && a.isLowRisk;
}

std::optional<std::string> slowPathWarning(std::string_view streaming, const TranscriptStats& s,
                                           const RecognitionDiagnostics& d, bool finalWaitTimedOut) {
    const std::string tag = "[TRANSCRIPT SELECTOR] ";
    if (streaming.empty()) return tag + "Streaming returned empty text — forcing file transcription recovery";
    if (finalWaitTimedOut) return tag + "Final streaming result timed out — forcing file transcription comparison";
    if (d.sessionStartedBeforeWarmUp)
        return tag + "Session started before recognizer warm-up finished — forcing file transcription recovery";
    if (d.forcedSegmentBreakCount > 0) return tag + "Long-session segment break occurred — forcing file transcription comparison";
    if (d.finalizedSegmentCount > 1) return tag + "Multiple streaming segments finalized — forcing file transcription comparison";
    if (d.suspectsInitialSegmentLoss) return tag + "Streaming startup loss suspected — forcing file transcription comparison";
    if (hasStrongRepetition(s)) return tag + "Streaming repetition detected — forcing file transcription comparison";
    if (s.words < 5 || s.score < 15 || s.incomplete)
        return tag + "Streaming quality below fast-path threshold — forcing file transcription comparison";
    return std::nullopt;
}

bool holdsAsBeginning(std::string_view whole, std::string_view beginning) {
    const auto w = text::comparisonTokens(whole);
    const auto b = text::comparisonTokens(beginning);
    return !b.empty() && w.size() > b.size() && std::equal(b.begin(), b.end(), w.begin());
}

bool repeatsARunTheOtherSaysOnce(std::string_view candidate, std::string_view other) {
    constexpr int kRunWords = 4;
    const auto repeated = TranscriptScoring::repeatedNGrams(candidate, kRunWords);
    if (repeated.empty()) return false;
    const auto otherRepeated = TranscriptScoring::repeatedNGrams(other, kRunWords);
    const auto tokens = text::comparisonTokens(other);
    std::set<std::string> otherRuns;
    for (std::size_t j = 0; j + kRunWords <= tokens.size(); ++j)
        otherRuns.insert(tokens[j] + " " + tokens[j + 1] + " " + tokens[j + 2] + " " + tokens[j + 3]);
    return std::any_of(repeated.begin(), repeated.end(),
                       [&](const std::string& run) { return otherRuns.count(run) && !otherRepeated.count(run); });
}

SelectedTranscript decide(const std::string& S, const std::string& C, const TranscriptStats& sStats,
                          const TranscriptStats& cStats, const RecognitionDiagnostics& d, bool missingOpening) {
    const std::string tag = "[TRANSCRIPT SELECTOR] ";
    if (C.empty()) {
        logWarning(tag + "File transcription returned empty text, falling back to streaming");
        return {S, TranscriptSource::streamingFallback};
    }
    // Before any score: a text that says a stretch twice is penalised by its score, yet a longer one
    // can still outscore the text that says it once, and the user would get the phrase twice.
    const bool fileRepeats = repeatsARunTheOtherSaysOnce(C, S);
    const bool streamingRepeats = repeatsARunTheOtherSaysOnce(S, C);
    if (fileRepeats && !streamingRepeats) {
        logWarning(tag + "File transcription says a phrase twice that streaming says once — using streaming");
        return {S, TranscriptSource::streamingAssembled};
    }
    if (streamingRepeats && !fileRepeats) {
        logWarning(
            tag + "Streaming says a phrase twice that the file transcription says once — using the file transcription");
        return {C, TranscriptSource::fileTranscription};
    }
    // The file pass decodes the whole recording; streaming text it holds whole and goes on from
    // was cut off, whatever its score says of it standing alone. The reverse proves nothing: the
    // file pass cannot be cut off, and words streaming adds after it are as often noise the end
    // of the recording was heard as ("no huh") as words the file pass dropped.
    if (holdsAsBeginning(C, S)) {
        logInfo(tag + "File transcription holds the whole streaming text and goes on — using the file transcription");
        return {C, TranscriptSource::fileTranscription};
    }
    if (d.suspectsInitialSegmentLoss) {
        logWarning(tag + "Preferring file transcription because startup loss was suspected in streaming");
        return {C, TranscriptSource::fileTranscription};
    }
    auto hybrid = [&]() -> std::string {
        auto h = TranscriptScoring::hybridPrefixTranscript(S, C, d, &TranscriptionService::mergeSegmentTexts);
        return h.value_or(std::string());
    };
    if (suspectsFragmentation(d)) {
        if (missingOpening) {
            if (auto h = hybrid(); !h.empty()) {
                logWarning(tag + "File looked cleaner but missed the opening — preserving streaming prefix + file continuation");
                return {h, TranscriptSource::hybridPrefixPreserved};
            }
        }
        logWarning(tag + "Preferring file transcription because streaming segments were highly fragmented");
        return {C, TranscriptSource::fileTranscription};
    }
    if (hasStrongRepetition(sStats) && !hasStrongRepetition(cStats)) {
        if (missingOpening) {
            if (auto h = hybrid(); !h.empty()) {
                logWarning(tag + "Streaming was repetitive and file missed the opening — preserving streaming prefix + file continuation");
                return {h, TranscriptSource::hybridPrefixPreserved};
            }
        }
        logWarning(tag + "Preferring file transcription because streaming showed strong repetition artifacts");
        return {C, TranscriptSource::fileTranscription};
    }
    if (TranscriptScoring::shouldPreferStreaming(S, C, sStats, cStats)) {
        logWarning(tag + "CHOSE streaming (score=" + std::to_string(sStats.score) + ") over file (score=" +
                   std::to_string(cStats.score) + ")");
        return {S, TranscriptSource::streamingAssembled};
    }
    logInfo(tag + "CHOSE file transcription (score=" + std::to_string(cStats.score) + ") over streaming (score=" +
            std::to_string(sStats.score) + ")");
    return {C, TranscriptSource::fileTranscription};
}

namespace {
std::string statsPieces(const std::string& text, const TranscriptStats& s) {
    return Logger::privateValue(text::quotedPrefix(text, 120)) + "\n  words: " + std::to_string(s.words) +
           ", chars: " + std::to_string(s.chars) + ",   sentences: " + std::to_string(s.sentences) +
           ",   score: " + std::to_string(s.score) + ",   incomplete: " + boolText(s.incomplete) +
           ",   repeatedFourGrams: " + std::to_string(s.repeatedFourGrams) +
           ",   repeatedLeadingPhraseWords: " + std::to_string(s.repeatedLeadingPhraseWords) +
           ",   strongRepetition: " + boolText(hasStrongRepetition(s));
}
}  // namespace

std::string streamingCandidateLine(const std::string& text, const TranscriptStats& s, const RecoveryAssessment& a,
                                   const RecognitionDiagnostics& d, bool finalWaitTimedOut) {
    std::string reasons;
    for (std::size_t i = 0; i < a.reasons.size(); ++i) reasons += (i ? "," : "") + a.reasons[i];
    return "[INFO] [TRANSCRIPT SELECTOR] Streaming candidate:\n  text: " + statsPieces(text, s) +
           ",   startedBeforeWarmUp: " + boolText(d.sessionStartedBeforeWarmUp) +
           ",   forcedBreaks: " + std::to_string(d.forcedSegmentBreakCount) + ",   firstSegmentWords: " +
           (d.firstSegmentWordCount ? std::to_string(*d.firstSegmentWordCount) : std::string("nil")) +
           ",   suspectsInitialLoss: " + boolText(d.suspectsInitialSegmentLoss) +
           ",   finalizedSegments: " + std::to_string(d.finalizedSegmentCount) +
           ",   shortSegments: " + std::to_string(d.shortSegmentCount) +
           ",   veryShortSegments: " + std::to_string(d.veryShortSegmentCount) +
           ",   suspectsFragmentation: " + boolText(suspectsFragmentation(d)) +
           ",   finalWaitTimedOut: " + boolText(finalWaitTimedOut) + ",   recoveryRisk: " + text::fixed(a.risk, 2) +
           ",   recoveryBudget: " + text::fixed(a.budget, 1) + "s,   recoveryReasons: " + reasons;
}

std::string fileCandidateLine(const std::string& text, const TranscriptStats& s, bool missingStreamingOpening) {
    return "[INFO] [TRANSCRIPT SELECTOR] File candidate:\n  text: " + statsPieces(text, s) +
           ",   missingStreamingOpening: " + boolText(missingStreamingOpening);
}

std::optional<double> recoveryBudget(double assessedBudget, const TranscriptStats& streamingStats,
                                     std::optional<double> duration) {
    if (streamingStats.words < 5) return assessedBudget;
    if (duration && *duration * kFileDecodeRealTimeFactor > kRecoveryCapWithStreamingText) return std::nullopt;
    return assessedBudget;
}

std::optional<double> modelReadyWait(double remaining) {
    if (remaining <= 1.0) return std::nullopt;
    return std::clamp(remaining - 0.5, 0.25, 3.0);
}

}  // namespace TranscriptSelection
}  // namespace vantrel
