/*
 * Walks the glossary row by row and either swaps a jargon term for plain words or adds its meaning
 * in brackets. Each row works on the text the rows before it left behind, so the glossary's order
 * counts, and the lower-cased copy is refreshed together with the text. A match is changed only
 * after shouldTransformJargon has accepted it, judging by the term itself and, for some terms, by
 * a small window of neighbouring words. Match offsets are UTF-16 positions in the text as it stood
 * when the row began.
 */
#include "polish/JargonHandler.h"

#include "polish/JargonGlossary.h"
#include "polish/PatternRule.h"
#include "polish/PolishUtilities.h"
#include "text/Unicode.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

namespace vantrel {
namespace {

// Compared for equality with the whole lower-cased term, so an entry must be lower case and does
// not cover longer terms that contain it.
constexpr std::array<std::string_view, 12> kNeverTransformed{
    "sprint", "agile", "kanban", "waterfall", "api", "sdk", "ui", "ux", "seo", "crm", "cms", "ci/cd",
};

// Unused slots of `words` hold empty strings, which windowHasWordStarting skips. A filled slot
// matches as the start of a word, so "flight" also covers "flights".
struct ContextExclusion {
    std::string_view term;  // lower case
    int window;             // words on each side
    std::array<std::string_view, 7> words;
};

// Where these words stand next to the term it has its ordinary or technical meaning, which plain
// words would change: "pivot table", "iterate over the list", "the plane on the runway", "ping the
// server".
constexpr std::array<ContextExclusion, 7> kTechnicalSenses{{
    {"pivot", 1, {"table", "tables", "point", "points", "", "", ""}},
    {"iterate", 1, {"over", "through", "", "", "", "", ""}},
    {"runway", 2, {"plane", "airport", "flight", "landing", "takeoff", "aircraft", "fashion"}},
    {"ping", 2, {"server", "host", "ip", "network", "localhost", "command", "address"}},
    {"double-click", 3, {"icon", "file", "folder", "button", "link", "mouse", "shortcut"}},
    {"bandwidth", 2, {"network", "internet", "connection", "mbps", "gbps", "server", "upload"}},
    // Already the plain words: "platform platform ecosystem" would say it twice.
    {"ecosystem", 1, {"platform", "", "", "", "", "", ""}},
}};

// Terms whose everyday meaning is the common one ("the runway at the airport", "the ecosystem of
// the forest"): the plain words replace them only when a word of the business sense stands near.
struct SenseEvidence {
    std::string_view term;  // lower case
    int window;             // words on each side
    std::array<std::string_view, 12> words;
};
// Both terms also have a row in kTechnicalSenses, which is asked first: with "airport" two words
// away "runway" stays, even if "cash" stands just as near.
constexpr std::array<SenseEvidence, 2> kBusinessSenses{{
    {"runway", 4,
     {"month", "weeks", "cash", "funding", "money", "burn", "startup", "investor", "capital", "revenue",
      "financial", "budget"}},
    {"ecosystem", 3,
     {"product", "app", "developer", "partner", "software", "tech", "digital", "business", "vendor", "customer",
      "service", "market"}},
}};

// " w" occurs in the lower-cased window: a word that starts with `w` ("months" for "month").
bool windowHasWordStarting(const icu::UnicodeString& text, std::int32_t start, std::int32_t end, int words,
                           std::span<const std::string_view> candidates) {
    // The blank put in front lets the window's first word match too. The window includes the term
    // itself, so a candidate that begins the term would always be found.
    const std::string window =
        " " + text::toUtf8(text::lowercased(text::fromUtf8(jargonContextWindow(text, start, end, words)))) + " ";
    // Without the empty test a padding slot would search for a single blank and match every
    // window.
    for (std::string_view w : candidates)
        if (!w.empty() && window.find(" " + std::string(w)) != std::string::npos) return true;
    return false;
}

// Splits at U+0020 alone: tabs and line breaks stay inside a piece, and a run of blanks yields no
// empty pieces.
std::vector<icu::UnicodeString> spacePieces(const icu::UnicodeString& s) {
    std::vector<icu::UnicodeString> pieces;
    std::int32_t i = 0;
    while (i < s.length()) {
        const std::int32_t space = s.indexOf(u' ', i);
        const std::int32_t end = space < 0 ? s.length() : space;
        if (end > i) pieces.emplace_back(s, i, end - i);
        i = end + 1;
    }
    return pieces;
}

// Plain substring search for a lower-case needle. A needle may span words, as "financial leverage"
// does, because the window joins its words by single blanks.
bool windowContains(const icu::UnicodeString& text, std::int32_t start, std::int32_t end, int words,
                    std::string_view needle) {
    return text::lowercased(text::fromUtf8(jargonContextWindow(text, start, end, words)))
               .indexOf(text::fromUtf8(needle)) >= 0;
}

// The ranges of the explanations already added, so a later row does not explain inside one.
std::vector<std::pair<std::int32_t, std::int32_t>> explanationSpans(const icu::UnicodeString& text) {
    std::vector<std::pair<std::int32_t, std::int32_t>> spans;
    const icu::UnicodeString open(u" (meaning: ");
    for (std::int32_t at = text.indexOf(open); at >= 0; at = text.indexOf(open, at + 1)) {
        const std::int32_t close = text.indexOf(u')', at + open.length());
        // The end is exclusive and takes in the bracket. An explanation that is never closed
        // reaches to the end of the text, so nothing after it gets explained.
        spans.emplace_back(at, close < 0 ? text.length() : close + 1);
    }
    return spans;
}

bool insideExplanation(const std::vector<std::pair<std::int32_t, std::int32_t>>& spans, std::int32_t at) {
    for (const auto& [s, e] : spans)
        if (at >= s && at < e) return true;
    return false;
}

}  // namespace

// Needs 0 <= start <= end <= length; a negative `words` counts as zero. Punctuation glued to the
// term is a piece of its own and uses up a word: after "runway" in "runway, cash is low" the first
// piece is "," and the second "cash".
std::string jargonContextWindow(const icu::UnicodeString& text, std::int32_t start, std::int32_t end, int words) {
    const auto before = spacePieces(icu::UnicodeString(text, 0, start));
    const auto after = spacePieces(icu::UnicodeString(text, end));
    icu::UnicodeString left;
    const std::size_t n = static_cast<std::size_t>(std::max(words, 0));
    // Starts so that the last n pieces remain: with 5 pieces and n = 2 it begins at index 3.
    for (std::size_t i = before.size() > n ? before.size() - n : 0; i < before.size(); ++i) {
        if (!left.isEmpty()) left.append(u' ');
        left.append(before[i]);
    }
    icu::UnicodeString right;
    for (std::size_t i = 0; i < after.size() && i < n; ++i) {
        if (!right.isEmpty()) right.append(u' ');
        right.append(after[i]);
    }
    const icu::UnicodeString occurrence(text, start, end - start);
    icu::UnicodeString out;
    for (const icu::UnicodeString* piece : std::initializer_list<const icu::UnicodeString*>{&left, &occurrence, &right}) {
        // Skipping empty parts avoids a stray blank when the occurrence opens or closes the text.
        if (piece->isEmpty()) continue;
        if (!out.isEmpty()) out.append(u' ');
        out.append(*piece);
    }
    return text::toUtf8(out);
}

bool shouldTransformJargon(std::string_view term, const icu::UnicodeString& text, std::int32_t start,
                           std::int32_t end) {
    const std::string lowerTerm = text::toUtf8(text::lowercased(text::fromUtf8(term)));
    // "leverage" and "pipeline" are settled completely in their own branches; the tables further
    // down are not consulted for them.
    if (lowerTerm == "leverage") {
        for (std::string_view w : {"ratio", "ratios", "margin", "margins"})
            if (windowContains(text, start, end, 1, w)) return false;
        // The window holds the occurrence as well as its neighbours, which is why a phrase
        // containing the term itself can be looked for.
        return !windowContains(text, start, end, 2, "financial leverage");
    }
    if (lowerTerm == "pipeline") {
        for (std::string_view w : {"data", "build", "deployment", "ci/cd", "oil", "gas"})
            if (windowContains(text, start, end, 1, w)) return false;
        return true;
    }
    for (std::string_view never : kNeverTransformed)
        if (lowerTerm == never) return false;
    for (const auto& sense : kTechnicalSenses)
        if (lowerTerm == sense.term && windowHasWordStarting(text, start, end, sense.window, sense.words)) return false;
    // The test is the reverse of the one above: here a missing word keeps the term. In "our runway
    // is six months" the window of 4 contains " months", which matches "month", so the term is
    // transformed.
    for (const auto& sense : kBusinessSenses)
        if (lowerTerm == sense.term && !windowHasWordStarting(text, start, end, sense.window, sense.words)) return false;
    return true;
}

std::string handleJargon(std::string_view input, JargonHandling mode) {
    if (mode == JargonHandling::preserve) return std::string(input);
    icu::UnicodeString text = text::fromUtf8(input);
    icu::UnicodeString lower = text::lowercased(text);
    for (const auto& row : kJargonGlossary) {
        // A cheap substring test that spares most rows the regex. `lower` serves only this test;
        // offsets are not taken from it, since lower-casing can change a text's length.
        if (lower.indexOf(text::lowercased(text::fromUtf8(row.term))) < 0) continue;
        auto regex = Regex::cached(wholePhrasePattern(row.term), kRegexCaseInsensitive);
        if (!regex) continue;
        // Changes go into a copy, so that the offsets and context windows of this row keep
        // referring to the unchanged `text`.
        icu::UnicodeString next = text;
        if (mode == JargonHandling::simplify) {
            const icu::UnicodeString plain = text::fromUtf8(row.plain);
            next = regex->replacingAll(
                text,
                [&](const RegexMatch& m) {
                    // A refused match is replaced by itself, which keeps its spelling and case.
                    if (!shouldTransformJargon(row.term, text, m.start, m.end)) return m.group(text, 0);
                    return plain;
                },
                SentenceStartCase::keep);
        } else {
            // Recomputed for each row, because an explanation added by an earlier row is new and
            // shifts what follows it.
            const auto spans = explanationSpans(text);
            for (const auto& m : regex->allMatches(text)) {
                if (insideExplanation(spans, m.start)) continue;
                if (shouldTransformJargon(row.term, text, m.start, m.end)) {
                    icu::UnicodeString explained = m.group(text, 0);
                    explained.append(u" (meaning: ").append(text::fromUtf8(row.meaning)).append(u')');
                    // The loop ends after this one change, so offsets found in `text` are still
                    // valid in `next`.
                    next.replace(m.start, m.end - m.start, explained);
                }
                break;  // only the first occurrence outside an explanation is considered
            }
        }
        if (next != text) {
            text = std::move(next);
            lower = text::lowercased(text);
        }
    }
    return text::toUtf8(text);
}

}  // namespace vantrel
