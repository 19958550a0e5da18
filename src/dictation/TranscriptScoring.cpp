/*
 * Rates transcripts with fixed heuristics on their own words and characters. transcriptStats
 * gathers the measures and sums them into one score; assessRecovery and shouldPreferStreaming work
 * from those stats, so the caller computes them first. transcriptConfidence is a separate rating,
 * weighted from the fragment, dictionary and vowel scores among others. fileMissedStreamingOpening
 * and hybridPrefixTranscript both size the start of the dictation with openingLength: one detects
 * that the file transcript lacks it, the other puts it back. Nothing is kept between calls.
 */
#include "dictation/TranscriptScoring.h"

#include "app/Logger.h"
#include "dictation/CommonWords.h"
#include "dictation/QuestionForm.h"
#include "dictation/VoiceCommand.h"
#include "text/Format.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"
#include "text/Words.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

namespace vantrel {
namespace {

// The leading space makes each entry match a whole word: a text ending in "band" does not end with
// " and".
constexpr std::array<std::string_view, 9> kTrailingConnectives{" and", " but", " so", " because", " then",
                                                               " that", " which", " if", " when"};

bool isSentenceMark(char c) { return c == '.' || c == '!' || c == '?'; }

// Counts marks, not sentences: "Wait..." gives 3, and the point in "3.5" gives 1.
int countSentenceMarks(std::string_view text) {
    return static_cast<int>(std::count_if(text.begin(), text.end(), isSentenceMark));
}

bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

int chars(std::string_view text) { return static_cast<int>(text::characterCount(text)); }

void logScore(const std::string& message) { Logger::info("[SCORE] " + message, Logger::Category::transcription); }

// How many words the streaming opening is taken to be.
int openingLength(const RecognitionDiagnostics& diagnostics) {
    // A known first segment counts for at least 8 words, so a 3-word segment still gives 8;
    // without a count the guess is 10. Both callers cap the result at 24 and at the words there
    // are.
    return diagnostics.firstSegmentWordCount ? std::max(*diagnostics.firstSegmentWordCount, 8) : 10;
}

// "scratch that" or "delete that" closes what was said, however its last word reads alone.
bool endsWithCommandPhrase(std::string_view lower) {
    // The equal-size test must stay ahead of the space test: when the phrase is the whole text
    // there is no character before it, and the index would wrap around.
    for (const auto& entry : VoiceCommand::phraseTable())
        if (endsWith(lower, entry.phrase) &&
            (lower.size() == entry.phrase.size() || lower[lower.size() - entry.phrase.size() - 1] == ' '))
            return true;
    return false;
}

}  // namespace

bool TranscriptScoring::looksIncomplete(std::string_view text) {
    const std::string t = text::trimmed(text);
    if (t.empty()) return true;
    if (!text::endsWithLetter(t) || chars(t) <= 24) return false;
    const std::string lower = text::lowercased(t);
    // Has to run before the connective loop, which would take the " that" of a closing "scratch
    // that" for an unfinished clause.
    if (endsWithCommandPhrase(lower)) return false;
    for (auto connective : kTrailingConnectives)
        if (endsWith(lower, connective)) return true;
    return false;
}

// Counts distinct phrases, not occurrences: a phrase said three times adds one, while a five-word
// phrase said twice adds two four-grams.
int TranscriptScoring::repeatedNGramCount(std::string_view text, int n) {
    return static_cast<int>(repeatedNGrams(text, n).size());
}

std::set<std::string> TranscriptScoring::repeatedNGrams(std::string_view text, int n) {
    const auto tokens = text::comparisonTokens(text);
    const int count = static_cast<int>(tokens.size());
    std::set<std::string> repeated;
    // Two separate runs of n tokens need at least 2n tokens.
    if (n <= 0 || count < 2 * n) return repeated;
    std::map<std::string, int> firstSeen;
    for (int j = 0; j <= count - n; ++j) {
        std::string gram = tokens[j];
        for (int k = 1; k < n; ++k) gram += " " + tokens[j + k];
        // emplace keeps the first position, so later occurrences are measured from there. With n =
        // 2, "a b a b" finds "a b" at 0 and again at 2, and 2 - 0 >= 2 makes it a repetition.
        auto [it, inserted] = firstSeen.emplace(gram, j);
        // Only occurrences that do not overlap count as a repetition.
        if (!inserted && j - it->second >= n) repeated.insert(gram);
    }
    return repeated;
}

// Returns the length of the longest opening phrase, 4 to 8 tokens, that occurs again later without
// overlapping itself, or 0. Lengths are tried from long to short, so the first hit is the longest.
int TranscriptScoring::repeatedLeadingPhraseLength(std::string_view text) {
    const auto tokens = text::comparisonTokens(text);
    const int count = static_cast<int>(tokens.size());
    if (count <= 7) return 0;
    const int start = count < 16 ? count / 2 : 8;
    for (int m = std::max(start, 4); m >= 4; --m) {
        // At least one token must be left over besides the two copies, so a phrase of 4 needs 9
        // tokens or more.
        if (count <= 2 * m) continue;
        for (int p = m; p <= count - m; ++p)
            if (std::equal(tokens.begin(), tokens.begin() + m, tokens.begin() + p)) return m;
    }
    return 0;
}

// All measures are taken from the normalised text, so stray white space in the input does not
// shift the score.
TranscriptStats TranscriptScoring::transcriptStats(std::string_view text) {
    const std::string t = text::normalizedWhitespace(text);
    const auto words = text::spaceWords(t);
    TranscriptStats s;
    s.words = static_cast<int>(words.size());
    s.chars = chars(t);
    s.sentences = countSentenceMarks(t);
    s.incomplete = looksIncomplete(t);
    s.repeatedFourGrams = repeatedNGramCount(t, 4);
    s.repeatedLeadingPhraseWords = repeatedLeadingPhraseLength(t);

    const bool terminal = !t.empty() && isSentenceMark(t.back());
    const bool digit = text::containsDecimalDigit(t);
    const bool question = t.find('?') != std::string::npos || QuestionForm::isQuestion(t);

    // Each length term is capped so that sheer length cannot outweigh everything else. Six words,
    // 30 characters and one closing full stop give 3 + 18 + 4, and 10 more for the ending: 35.
    int score = std::min(s.chars / 8, 30) + std::min(3 * s.words, 50) + std::min(4 * s.sentences, 20);
    if (terminal) score += 10;
    if (digit) score += 3;
    if (question) score += 4;
    if (s.incomplete) score -= 24;
    // One repeated four-gram costs 10, two cost 20, and three or more cost the full 28.
    if (s.repeatedFourGrams > 0) score -= std::min(10 * s.repeatedFourGrams, 28);
    if (s.repeatedLeadingPhraseWords > 3) score -= std::min(3 * s.repeatedLeadingPhraseWords, 24);
    // Comes on top of the incomplete penalty: a long text trailing off in "because" loses 24 + 8.
    if (text::endsWithLetter(t) && !terminal && s.chars > 40) score -= 8;
    if (!words.empty() && chars(words.back()) <= 2 && s.chars > 24) score -= 6;
    s.score = score;
    return s;
}

// Adds up a weight for each warning sign and records its code in reasons, then derives the two
// flags and the time budget. Without a duration no length weight is added and the short budget
// applies.
RecoveryAssessment TranscriptScoring::assessRecovery(const TranscriptStats& streaming,
                                                     const RecognitionDiagnostics& d, bool finalWaitTimedOut,
                                                     std::optional<double> duration) {
    RecoveryAssessment a;
    auto add = [&](const char* code, double weight) {
        a.reasons.emplace_back(code);
        a.risk += weight;
    };
    // Empty streaming text is also marked incomplete by transcriptStats, so together with
    // likely_incomplete it starts at 0.75.
    if (streaming.words == 0)
        add("empty_streaming", 0.55);
    else if (streaming.words < 5 || streaming.score <= 14)
        add("weak_streaming_score", 0.25);
    if (finalWaitTimedOut) add("final_wait_timeout", 0.25);
    if (d.sessionStartedBeforeWarmUp) add("started_before_warmup", 0.25);
    if (d.forcedSegmentBreakCount > 0 || d.finalizedSegmentCount > 1) add("segmented_streaming", 0.12);
    // More than two finalized segments also earn the 0.12 above, so this branch brings at least
    // 0.42 in all.
    if (d.suspectsInitialSegmentLoss ||
        (d.finalizedSegmentCount > 2 && (d.veryShortSegmentCount > 0 || d.shortSegmentCount > 1)))
        add("fragment_loss_suspected", 0.3);
    if (streaming.repeatedLeadingPhraseWords > 3 || streaming.repeatedFourGrams > 1) add("strong_repetition", 0.3);
    if (streaming.incomplete) add("likely_incomplete", 0.2);
    if (duration && *duration >= 45)
        add("very_long_recording", 0.1);
    else if (duration && *duration >= 20)
        add("long_recording", 0.05);

    // Weights are decimal: round away the binary sum's last-digit noise before the thresholds.
    a.risk = std::min(std::round(a.risk * 1e6) / 1e6, 1.0);
    // From 0.25 up to 0.6 neither flag is set. Segmentation and a very long recording stay low at
    // 0.22; a timeout, strong repetition and a long recording reach 0.25 + 0.3 + 0.05 = 0.6 and
    // require recovery.
    a.isLowRisk = a.risk < 0.25;
    a.requiresRecovery = a.risk >= 0.6 || streaming.words < 1;
    // From one minute on the budget follows the length: 60 s of recording gives 45 s, and from 160
    // s it stays at 120.
    if (duration && *duration >= 60)
        a.budget = std::clamp(0.75 * *duration, 30.0, 120.0);
    else if (duration && *duration >= 20)
        a.budget = 24;
    else
        a.budget = streaming.words == 0 ? 12 : 10;
    return a;
}

// Grades the share of words under three characters; many of them suggest broken-up speech. 3 short
// words in 10 give 0.3 and so 0.6. An empty list scores 1.0, unlike the dictionary and vowel
// scores, which give 0.
double TranscriptScoring::fragmentScore(const std::vector<std::string>& words) {
    if (words.empty()) return 1.0;
    const auto shortWords = std::count_if(words.begin(), words.end(), [](const auto& w) { return chars(w) < 3; });
    const double share = static_cast<double>(shortWords) / static_cast<double>(words.size());
    if (share > 0.45) return 0.1;
    if (share > 0.35) return 0.3;
    if (share > 0.2) return 0.6;
    if (share > 0.1) return 0.8;
    return 1.0;
}

// Grades the share of words found in CommonWords. Tokens of one character or none are left out of
// both counts, so "I" and "a" neither help nor hurt: 6 common words among 8 kept give 0.75 and so
// 0.8.
double TranscriptScoring::dictionaryScore(const std::vector<std::string>& words) {
    int kept = 0;
    int common = 0;
    for (const auto& w : words) {
        const std::string token = text::trimmedToAlphanumerics(text::lowercased(w));
        if (chars(token) <= 1) continue;
        ++kept;
        if (CommonWords::contains(token)) ++common;
    }
    if (kept == 0) return 0;
    const double share = static_cast<double>(common) / kept;
    if (share < 0.3) return 0.1;
    if (share < 0.5) return 0.3;
    if (share < 0.7) return 0.6;
    if (share < 0.85) return 0.8;
    return 1.0;
}

// Grades the share of a, e, i, o and u among all characters, punctuation included. "hello world"
// has 3 in 10, which gives 0.6. The test is per byte, so other letters add to the length only.
double TranscriptScoring::vowelScore(const std::vector<std::string>& words) {
    int vowels = 0;
    int length = 0;
    for (const auto& w : words) {
        const std::string lower = text::lowercased(w);
        length += chars(lower);
        vowels += static_cast<int>(std::count_if(lower.begin(), lower.end(), [](char c) {
            return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
        }));
    }
    if (length < 1) return 0;
    const double share = static_cast<double>(vowels) / length;
    if (share < 0.2) return 0.1;
    if (share < 0.28) return 0.3;
    if (share < 0.33) return 0.6;
    if (share < 0.38) return 0.8;
    return 1.0;
}

TranscriptConfidence TranscriptScoring::transcriptConfidence(std::string_view text) {
    const std::string t = text::normalizedWhitespace(text);
    const auto words = text::spaceWords(t);
    TranscriptConfidence c;
    // Under three words there is too little to rate: total stays 0 and only fragment is set.
    if (words.size() < 3) {
        c.fragment = 1.0;
        return c;
    }
    c.fragment = fragmentScore(words);
    c.hasSentencePunctuation = countSentenceMarks(t) > 0;
    // Missing punctuation is nearly forgiven up to 40 characters, where a short phrase may well
    // have none.
    const double punctuation = c.hasSentencePunctuation ? 1.0 : (chars(t) < 41 ? 0.8 : 0.2);
    c.repeatedFourGrams = repeatedNGramCount(t, 4);
    const double repetition = c.repeatedFourGrams == 0 ? 1.0 : (c.repeatedFourGrams == 1 ? 0.7 : 0.3);
    c.dictionary = dictionaryScore(words);
    c.vowel = vowelScore(words);
    // The weights add up to 1. A long text without punctuation that is perfect otherwise gets 0.8
    // + 0.2 * 0.2 = 0.84.
    c.total = std::clamp(0.25 * c.fragment + 0.2 * punctuation + 0.15 * repetition + 0.25 * c.dictionary +
                             0.15 * c.vowel,
                         0.0, 1.0);
    Logger::info("Transcript confidence: total=" + text::fixed(c.total, 2) + " frag=" + text::fixed(c.fragment, 2) +
                     " punct=" + text::fixed(punctuation, 2) + " rep=" + text::fixed(repetition, 2) +
                     " dict=" + text::fixed(c.dictionary, 2) + " vowel=" + text::fixed(c.vowel, 2),
                 Logger::Category::transcription);
    return c;
}

// The file transcript is the default, and streaming must win one of the tests below. Their order
// matters: blank texts are settled first, then completeness, and only then the numbers. If both
// are blank the answer is false.
bool TranscriptScoring::shouldPreferStreaming(std::string_view streamingText, std::string_view fileText,
                                              const TranscriptStats& s, const TranscriptStats& c) {
    if (text::normalizedWhitespace(streamingText).empty()) return false;
    if (text::normalizedWhitespace(fileText).empty()) return true;
    // A difference in completeness decides at once, whatever the scores say.
    if (s.incomplete != c.incomplete) return !s.incomplete;
    // Two extra sentences make up for a score up to 5 points lower: 5 sentences at 60 beat 3 at
    // 65.
    if (s.sentences >= c.sentences + 2 && s.score >= c.score - 5) {
        logScore("Streaming has significantly more sentences (" + std::to_string(s.sentences) + " vs " +
                 std::to_string(c.sentences) + ")");
        return true;
    }
    if (s.score >= c.score + 18) {
        logScore("Streaming has significant score advantage (+" + std::to_string(s.score - c.score) + ")");
        return true;
    }
    if (s.words >= c.words + 6) {
        logScore("Streaming has significant word count advantage (+" + std::to_string(s.words - c.words) + ")");
        return true;
    }
    if (s.chars >= c.chars + 32) {
        logScore("Streaming has significant character count advantage (+" + std::to_string(s.chars - c.chars) + ")");
        return true;
    }
    if (s.words >= 40 && s.sentences >= c.sentences && s.score >= c.score - 3) {
        logScore("Long dictation: streaming appears at least as complete, preferring streaming");
        return true;
    }
    return false;
}

// True when the file transcript shows neither the first six streamed tokens in a row nor two
// distinct longer words of the opening near its start. Texts of seven tokens or fewer are not
// judged.
bool TranscriptScoring::fileMissedStreamingOpening(std::string_view streamingText, std::string_view fileText,
                                                   const RecognitionDiagnostics& diagnostics) {
    const auto streaming = text::comparisonTokens(streamingText);
    const auto file = text::comparisonTokens(fileText);
    if (streaming.size() <= 7 || file.size() <= 7) return false;
    const std::size_t n = std::min<std::size_t>({static_cast<std::size_t>(openingLength(diagnostics)), streaming.size(), 24});
    std::size_t contentCount = 0;
    std::set<std::string> content;
    for (std::size_t i = 0; i < n; ++i) {
        // Short words turn up in nearly every text, so finding them in the file would prove
        // nothing.
        if (chars(streaming[i]) <= 3) continue;
        ++contentCount;
        content.insert(streaming[i]);
    }
    if (contentCount < 4) return false;
    // The file gets twice the room, since it may word the opening at greater length: 10 streamed
    // tokens are looked for among its first 20.
    const std::size_t headSize = std::min(2 * n, file.size());
    const std::set<std::string> head(file.begin(), file.begin() + static_cast<long>(headSize));
    const auto shared = std::count_if(content.begin(), content.end(), [&](const auto& t) { return head.count(t) > 0; });
    const std::size_t leadSize = std::min<std::size_t>(6, n);
    const auto leadBegin = streaming.begin();
    const auto leadEnd = streaming.begin() + static_cast<long>(leadSize);
    // Searches the whole file transcript, not just its head, so an opening that appears further on
    // is not taken as missed.
    const bool contiguous =
        leadSize > 0 && std::search(file.begin(), file.end(), leadBegin, leadEnd) != file.end();
    return !contiguous && shared < 2;
}

// Works on the words as written, not on comparison tokens, so the prefix keeps its case and
// punctuation. The merge function must be callable; the streaming prefix is passed first. Gives
// nothing for seven words or fewer, or when the merge comes out blank.
std::optional<std::string> TranscriptScoring::hybridPrefixTranscript(std::string_view streamingText,
                                                                     std::string_view fileText,
                                                                     const RecognitionDiagnostics& diagnostics,
                                                                     const MergeSegments& merge) {
    const auto words = text::spaceWords(streamingText);
    if (words.size() <= 7) return std::nullopt;
    const std::size_t n = std::min<std::size_t>({static_cast<std::size_t>(openingLength(diagnostics)), words.size(), 24});
    std::string prefix;
    for (std::size_t i = 0; i < n; ++i) prefix += (i ? " " : "") + words[i];
    const std::string merged = text::normalizedWhitespace(merge({prefix, std::string(fileText)}));
    if (merged.empty()) return std::nullopt;
    return merged;
}

bool TranscriptScoring::isCueCandidate(std::string_view text) {
    const std::string t = text::trimmed(text);
    if (t.empty() || chars(t) > 80 || text::whitespaceWords(t).size() > 8) return false;
    // Every mark counts, so a cue ending in "?!" or "..." is turned down.
    if (countSentenceMarks(t) > 1) return false;
    return t.find(',') == std::string::npos && t.find(';') == std::string::npos;
}

// Strips closing marks one at a time and trims after each, so "next . !" becomes "next". Marks
// inside the text stay, and a text of marks alone becomes empty.
std::string TranscriptScoring::cueMatchText(std::string_view text) {
    std::string t = text::trimmed(text::normalizedWhitespace(text));
    while (!t.empty() && std::string_view(".!?,;:").find(t.back()) != std::string_view::npos)
        t = text::trimmed(t.substr(0, t.size() - 1));
    return t;
}

std::optional<double> TranscriptScoring::elapsedSeconds(std::optional<platform::WallTime> end,
                                                        std::optional<platform::WallTime> start) {
    if (!end || !start) return std::nullopt;
    // Wall time can be set back between the two readings, so a negative span is reported as 0.
    return std::max(0.0, std::chrono::duration<double>(*end - *start).count());
}

std::string TranscriptScoring::formatElapsed(std::optional<platform::WallTime> end,
                                             std::optional<platform::WallTime> start) {
    const auto seconds = elapsedSeconds(end, start);
    if (!seconds) return "n/a";
    return text::fixed(*seconds, 2) + "s";
}

}  // namespace vantrel
