#include "speech/SegmentTextStitching.h"

#include "app/Logger.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"
#include "text/Words.h"

#include <algorithm>

namespace vantrel {
namespace {

constexpr std::size_t kMinOverlapWords = 4;
constexpr std::size_t kMaxSegmentOverlapWords = 12;
constexpr std::size_t kMaxMergeOverlapWords = 15;
constexpr std::size_t kStripGuardMinWords = 6;
constexpr float kMergeMatchRatio = 0.95f;

std::vector<std::string> lowerWords(std::string_view text) { return text::spaceWords(text::lowercased(text)); }

std::string joinFrom(const std::vector<std::string>& words, std::size_t first, std::size_t end) {
    std::string out;
    for (std::size_t i = first; i < end; ++i) {
        if (i > first) out += ' ';
        out += words[i];
    }
    return out;
}

// A segment is cut mid-word and the next one starts replaying mid-word: either edge may carry a
// word or two that the recognizer made of the fragment ("...next quarter as" then "the targets
// for next quarter..."), which would hide an overlap that lines up only past them.
constexpr std::size_t kMaxFragmentWords = 2;

// How many leading words of `c` repeat the end of `p` (fragments at the cut included): the
// longest run of 4 to 12 words found at the end of p, or up to two words before it, and at the
// start of c or up to two words after it; 0 when none.
std::size_t replayedWords(const std::vector<std::string>& p, const std::vector<std::string>& c) {
    const std::size_t n = std::min({c.size(), p.size(), kMaxSegmentOverlapWords});
    for (std::size_t h = n; h >= kMinOverlapWords; --h)
        for (std::size_t skip = 0; skip <= 2 * kMaxFragmentWords; ++skip)
            for (std::size_t inP = std::min(skip, kMaxFragmentWords); inP + kMaxFragmentWords >= skip; --inP) {
                const std::size_t inC = skip - inP;
                if (inP + h <= p.size() && inC + h <= c.size() &&
                    std::equal(p.end() - static_cast<std::ptrdiff_t>(inP + h),
                               p.end() - static_cast<std::ptrdiff_t>(inP),
                               c.begin() + static_cast<std::ptrdiff_t>(inC)))
                    return inC + h;
                if (inP == 0) break;
            }
    return 0;
}

using TimedPiece = SegmentTextStitching::TimedPiece;

double middleOf(const TimedPiece& piece, const platform::TranscriptionSegment& word) {
    return piece.start + word.timestamp + word.duration / 2;
}

// Where the words of `a` give way to those of `b`, the piece after it.
double joinPoint(const TimedPiece& a, const TimedPiece& b) {
    const double overlapEnd = a.start + a.duration;
    const double quarter = std::max(0.0, overlapEnd - b.start) / 4;
    const double from = b.start + quarter;
    const double to = overlapEnd - quarter;
    std::vector<std::pair<double, double>> heard;
    for (const TimedPiece* piece : {&a, &b})
        for (const auto& word : piece->words) {
            const double start = piece->start + word.timestamp;
            const double end = start + word.duration;
            if (end > from && start < to) heard.emplace_back(std::max(start, from), std::min(end, to));
        }
    std::sort(heard.begin(), heard.end());
    double best = (from + to) / 2;
    double widest = -1;
    double freeFrom = from;
    heard.emplace_back(to, to);
    for (const auto& [start, end] : heard) {
        if (start - freeFrom > widest) {
            widest = start - freeFrom;
            best = (freeFrom + start) / 2;
        }
        freeFrom = std::max(freeFrom, end);
    }
    return best;
}

}  // namespace

std::string SegmentTextStitching::joinByWordTimes(const std::vector<TimedPiece>& pieces) {
    std::vector<double> joins;
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) joins.push_back(joinPoint(pieces[i], pieces[i + 1]));
    std::vector<std::string> words;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        for (const auto& word : pieces[i].words) {
            const double middle = middleOf(pieces[i], word);
            if ((i > 0 && middle < joins[i - 1]) || (i < joins.size() && middle >= joins[i])) continue;
            if (!word.substring.empty()) words.push_back(word.substring);
        }
    return text::join(words, " ");
}

std::string SegmentTextStitching::removeSegmentOverlap(std::string_view previous, std::string_view current) {
    const auto p = lowerWords(text::trimmedHorizontalWhitespace(previous));
    const auto c = lowerWords(text::trimmedHorizontalWhitespace(current));
    if (p.size() < 2 || c.size() < 2) return std::string(current);

    const std::size_t found = replayedWords(p, c);
    if (found == 0) return std::string(current);

    const auto written = text::spaceWords(text::trimmedHorizontalWhitespace(current));
    const std::size_t v = written.size();
    // A long segment that would lose most of its words is more likely a repeated phrase than a
    // replayed seam: keep it whole.
    if (v > kStripGuardMinWords && v - found < static_cast<std::size_t>(static_cast<double>(v) * 0.4)) {
        Logger::log("[WARNING] Overlap of " + std::to_string(found) + " words would strip >60% of segment (" +
                        std::to_string(v) + " words) — likely false positive, keeping both segments",
                    Logger::Category::transcription, Logger::Type::Default);
        return std::string(current);
    }
    return joinFrom(written, std::min(found, v), v);
}

std::string SegmentTextStitching::mergeSegmentTexts(const std::vector<std::string>& pieces) {
    // Empty pieces are skipped wherever they stand: an empty first piece never leaves a leading space.
    std::string result;
    for (const auto& raw : pieces) {
        const std::string piece = text::trimmedHorizontalWhitespace(raw);
        if (piece.empty()) continue;
        result = result.empty() ? piece : mergeOverlappingTexts(result, piece);
    }
    return result;
}

std::string SegmentTextStitching::mergeOverlappingTexts(std::string_view a, std::string_view b) {
    const auto la = lowerWords(a);
    const auto lb = lowerWords(b);
    const std::size_t m = std::min({la.size(), lb.size(), kMaxMergeOverlapWords});

    std::size_t bestLength = 0;
    std::size_t bestMatches = 0;
    for (std::size_t h = m; h >= kMinOverlapWords; --h) {
        std::size_t matches = 0;
        for (std::size_t j = 0; j < h; ++j)
            if (la[la.size() - h + j] == lb[j]) ++matches;
        const float ratio = static_cast<float>(matches) / static_cast<float>(h);
        const std::size_t minimum = h * 95 <= 499 ? 5 : h * 95 / 100;
        if (ratio >= kMergeMatchRatio && matches >= minimum && (bestLength == 0 || matches > bestMatches)) {
            bestLength = h;
            bestMatches = matches;
        }
    }
    if (bestLength == 0) return std::string(a) + " " + std::string(b);

    const auto wa = text::spaceWords(a);
    const auto wb = text::spaceWords(b);
    std::vector<std::string> merged(wa.begin(), wa.end() - static_cast<std::ptrdiff_t>(std::min(bestLength, wa.size())));
    merged.insert(merged.end(), wb.begin(), wb.end());
    return text::join(merged, " ");
}

}  // namespace vantrel
