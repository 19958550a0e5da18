/*
 * Rewrites text by fixed rules, without a language model. ruleBasedRewrite picks the polishing
 * settings for an action, runs the supplied polisher and, for some actions, reshapes its output:
 * dropping hedges, adding a key point, or listing sentences as bullets. The sentence-based actions
 * share one path, which splits the polished text, drops courtesy sentences and falls back when
 * none remain. Keep Original bypasses the polisher and uses localFormat alone. There is no
 * changing state here, only constant word lists whose spelling and spacing must suit the way each
 * is matched.
 */
#include "rewrite/RuleBasedRewrite.h"

#include "ai/output/LLMOutputSanitizer.h"
#include "polish/Capitalization.h"
#include "text/Regex.h"
#include "text/Structure.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"
#include "text/Words.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace vantrel {

namespace {

using namespace std::string_view_literals;

// Compared with a whole sentence after lowercasing and trimming, so entries must be lower case and
// carry no end punctuation.
constexpr std::array kCourtesyPhrases = {
    "ok"sv,        "okay"sv,      "thanks"sv,         "thank you"sv,      "thanks very much"sv, "thank you very much"sv,
    "yes"sv,       "no"sv,        "hello"sv,          "hi"sv,             "hey"sv,              "got it"sv,
    "sure"sv,      "alright"sv,   "perfect"sv,        "good morning"sv,   "good afternoon"sv,   "best"sv,
    "regards"sv,   "kind regards"sv, "sincerely"sv,   "cheers"sv,
};

// Words that localFormat may capitalize at the start of a text. Other lower-case openings stay as
// typed, so "iPhone sales rose" keeps its small "i".
constexpr std::array kCommonSentenceStarters = {
    "i"sv,    "im"sv,   "i'm"sv,   "ill"sv,   "i'll"sv,  "ive"sv,  "i've"sv,   "um"sv,    "uh"sv,
    "so"sv,   "well"sv, "okay"sv,  "ok"sv,    "yeah"sv,  "yes"sv,  "no"sv,     "hey"sv,   "hi"sv,
    "hello"sv, "please"sv, "can"sv, "could"sv, "would"sv, "we"sv,  "were"sv,   "we're"sv, "we'll"sv,
    "they"sv, "it"sv,   "its"sv,   "it's"sv,  "this"sv,  "that"sv, "the"sv,    "there"sv, "let"sv,
    "lets"sv, "let's"sv, "my"sv,   "our"sv,   "your"sv,  "he"sv,   "she"sv,
};

// The spaces around each entry make it match whole words only, and they work together with
// padded(), which supplies them at the ends of the sentence.
constexpr std::array kActionItemPhrases = {
    " please "sv, " can you "sv, " could you "sv, " need to "sv,    " needs to "sv,   " should "sv,   " let's "sv,
    " lets "sv,   " follow up "sv, " action item "sv, " by "sv,     " tomorrow "sv,   " next week "sv,
};

// Compared with the first word of a sentence only, so an entry of two words could never match.
constexpr std::array kActionVerbs = {
    "send"sv,  "review"sv, "schedule"sv, "finish"sv, "fix"sv,   "update"sv, "prepare"sv,
    "confirm"sv, "share"sv, "call"sv,    "email"sv,  "check"sv, "draft"sv,  "assign"sv,
};

constexpr std::array kPriorityTopicPhrases = {
    " important "sv, " key "sv,      " risk "sv,   " blocker "sv, " launch "sv,  " deadline "sv,
    " priority "sv,  " update "sv,   " result "sv, " outcome "sv, " customer "sv, " revenue "sv,
};

// Tested in this order.
constexpr std::array kDecisionKeywords = {
    "decided"sv, "decision"sv, "agreed"sv, "approved"sv, "confirmed"sv, "chose"sv, "go with"sv, "move forward"sv,
    "signed off"sv,
};

struct HedgeRewrite {
    std::string_view pattern;
    std::string_view replacement;
};
// Applied in this order, case-insensitively.
constexpr std::array<HedgeRewrite, 6> kHedgeRewrites{{
    {"\\bI think\\s+", ""},
    {"\\bI just wanted to\\s+", "I "},
    {"\\bI wanted to\\s+", "I "},
    {"\\bkind of\\b", ""},
    {"\\bsort of\\b", ""},
    {"\\bjust\\b", ""},
}};

constexpr std::string_view kBullet = "\u2022 ";
constexpr std::size_t kKeyTakeawayLimit = 5;
constexpr std::size_t kMakeLongerWordLimit = 17;

template <std::size_t N>
bool isOneOf(const std::array<std::string_view, N>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

template <std::size_t N>
bool containsAny(std::string_view text, const std::array<std::string_view, N>& phrases) {
    return std::any_of(phrases.begin(), phrases.end(),
                       [&](std::string_view p) { return text.find(p) != std::string_view::npos; });
}

icu::UnicodeString trimmedOf(const icu::UnicodeString& s, std::u16string_view chars) {
    std::int32_t start = 0, end = s.length();
    auto in = [&](UChar c) { return chars.find(c) != std::u16string_view::npos; };
    while (start < end && in(s.charAt(start))) ++start;
    while (end > start && in(s.charAt(end - 1))) --end;
    return s.tempSubString(start, end - start);
}

// Splits at the space character only and drops empty pieces, so "a  b" gives two pieces while
// "a\nb" stays one. A trailing space is harmless, since taking a substring at the very end yields
// an empty piece.
std::vector<std::string> spaceSplit(std::string_view s) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= s.size()) {
        const auto end = s.find(' ', start);
        const auto piece = s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!piece.empty()) pieces.emplace_back(piece);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return pieces;
}

// Lets the space-delimited phrases match at either end: "By Friday" becomes " by friday ", which
// contains " by ".
std::string padded(std::string_view sentence) { return " " + text::lowercased(sentence) + " "; }

std::vector<std::string> keptSentences(std::string_view polished) {
    std::vector<std::string> kept;
    for (auto& s : rewrite_rules::splitIntoRewriteSentences(polished))
        if (!rewrite_rules::isCourtesySentence(s)) kept.push_back(std::move(s));
    return kept;
}

std::string bulletLines(const std::vector<std::string>& sentences) {
    std::string out;
    for (const auto& s : sentences) {
        if (!out.empty()) out += '\n';
        out += kBullet;
        out += s;
    }
    return out;
}

// Works on a copy, so the caller's context keeps its action id and toggles. Actions that change no
// setting pass their context on without this step.
IntelligenceContext adjusted(IntelligenceContext context) {
    context.polishRewriteActionId.reset();
    context.polishToggles.reset();
    return context;
}

std::string makeLonger(const std::string& polished) {
    const auto kept = keptSentences(polished);
    if (kept.empty()) return polished;
    // Text of up to 17 space-separated pieces is extended; from 18 on it is returned as polished.
    if (spaceSplit(polished).size() > kMakeLongerWordLimit) return polished;
    const auto core = trimmedOf(text::fromUtf8(kept.front()), u".!? \n\t");
    const std::string keyPoint = "The key point: " + text::toUtf8(core) + ".";
    // Keeps the addition from being repeated when the polished text already contains the same key
    // point.
    if (text::normalizedForComparison(polished).find(
            text::normalizedForComparison(keyPoint)) != std::string::npos)
        return polished;
    return polished + "\n\n" + keyPoint;
}

std::string soundConfident(const std::string& polished) {
    icu::UnicodeString text = text::fromUtf8(polished);
    for (const auto& hedge : kHedgeRewrites)
        text = Regex::constant(hedge.pattern, kRegexCaseInsensitive).replacingAll(text, text::fromUtf8(hedge.replacement));
    return capitalizingFirstLetter(text::trimmed(text::collapsedBlankRuns(text::toUtf8(text))));
}

std::string bulletPoints(const std::string& polished, std::string_view input) {
    const auto kept = keptSentences(polished);
    // When every sentence was a courtesy, the original input is used instead, so "Thanks." gives
    // one bullet rather than an empty result.
    if (kept.empty()) return std::string(kBullet) + rewrite_rules::localFormat(input);
    return bulletLines(kept);
}

// Decision keywords are searched without surrounding spaces, so they also match next to
// punctuation, as in "Approved."; the other two tests need the padded form.
bool isPrioritized(const std::string& sentence) {
    const std::string lowered = text::lowercased(sentence);
    return containsAny(lowered, kDecisionKeywords) || rewrite_rules::isActionItemSentence(sentence) ||
           rewrite_rules::mentionsPriorityTopic(sentence);
}

std::string keyTakeaways(const std::string& polished, std::string_view input) {
    const auto kept = keptSentences(polished);
    if (kept.empty()) return std::string(kBullet) + rewrite_rules::localFormat(input);
    std::vector<std::string> candidates;
    for (const auto& s : kept)
        if (isPrioritized(s)) candidates.push_back(s);
    // Appending all kept sentences after the prioritized ones fills the free places in text order.
    // With seven distinct sentences of which the third and sixth are prioritized, the result is 3,
    // 6, 1, 2, 4.
    candidates.insert(candidates.end(), kept.begin(), kept.end());
    std::vector<std::string> collected;
    for (const auto& s : candidates) {
        if (collected.size() == kKeyTakeawayLimit) break;
        // Prioritized sentences are in the candidate list twice, so this check is needed; it also
        // drops sentences that the text itself repeats.
        if (std::find(collected.begin(), collected.end(), s) == collected.end()) collected.push_back(s);
    }
    return bulletLines(collected);
}

}  // namespace

namespace rewrite_rules {

std::vector<std::string> splitIntoRewriteSentences(std::string_view text) {
    std::vector<std::string> sentences;
    const icu::UnicodeString whole = text::fromUtf8(text);
    auto append = [&](const icu::UnicodeString& piece) {
        auto t = text::trimmed(piece);
        if (t.length() > 0) sentences.push_back(text::toUtf8(t));
    };
    std::int32_t cursor = 0;
    // The lookbehind leaves the end mark with its sentence and consumes only the white space.
    // "Ship v1.2 now. Done!" gives two sentences, as no white space follows the dot in "1.2".
    for (const auto& match : Regex::constant("(?<=[.!?])\\s+").allMatches(whole)) {
        append(whole.tempSubString(cursor, match.start - cursor));
        cursor = match.end;
    }
    if (cursor < whole.length()) append(whole.tempSubString(cursor));
    return sentences;
}

// The whole sentence has to be a courtesy: "Thanks!" is one, while "Thanks for the report." is
// kept as content.
bool isCourtesySentence(std::string_view sentence) {
    const auto key = text::toUtf8(trimmedOf(text::lowercased(text::fromUtf8(sentence)), u".!? "));
    return isOneOf(kCourtesyPhrases, key);
}

bool isActionItemSentence(std::string_view sentence) {
    if (containsAny(padded(sentence), kActionItemPhrases)) return true;
    const auto pieces = spaceSplit(sentence);
    if (pieces.empty()) return false;
    const auto first = text::toUtf8(trimmedOf(text::lowercased(text::fromUtf8(pieces.front())), u",.!?"));
    return isOneOf(kActionVerbs, first);
}

bool mentionsPriorityTopic(std::string_view sentence) { return containsAny(padded(sentence), kPriorityTopicPhrases); }

// Reads letters and straight apostrophes, so "i'll go" gives "i'll", and a text that opens with a
// digit gives an empty string. A curly apostrophe ends the word, which leaves "it" for "it’s".
std::string leadingWord(std::string_view text) {
    const icu::UnicodeString s = text::fromUtf8(text);
    std::int32_t end = 0;
    while (end < s.length()) {
        const UChar32 c = s.char32At(end);
        if (!u_isalpha(c) && c != U'\'') break;
        // Advances by one or two UTF-16 units so that a letter outside the basic plane is not cut
        // in half.
        end += U16_LENGTH(c);
    }
    return text::toUtf8(s.tempSubString(0, end));
}

std::string localFormat(std::string_view input) {
    std::string text = text::collapsedBlankRuns(text::trimmed(input));
    if (!text.empty()) {
        const icu::UnicodeString u = text::fromUtf8(text);
        const UChar32 first = u.char32At(0);
        if (u_islower(first) && isOneOf(kCommonSentenceStarters, text::lowercased(leadingWord(text))))
            text = text::toUtf8(text::uppercasedFirstCharacter(u));
        const UChar32 last = u.char32At(u.length() - 1);
        // Any punctuation category counts, not just sentence ends, so a text closing with a
        // bracket or a quotation mark gets no period.
        const bool endsInPunctuation = (U_GET_GC_MASK(last) & U_GC_P_MASK) != 0;
        if (!endsInPunctuation && !text::looksStructured(text)) text += ".";
    }
    return text::trimmed(text);
}

}  // namespace rewrite_rules

// The polisher must be callable, since each action except keepOriginal invokes it unchecked;
// RewriteService guarantees this in its constructor.
std::string ruleBasedRewrite(RewriteAction action, std::string_view text, const IntelligenceContext& context,
                             const RewritePolisher& polish) {
    switch (action) {
        case RewriteAction::fixWriting: return polish(text, context);
        case RewriteAction::makeShorter: {
            auto c = adjusted(context);
            c.conciseness = Conciseness::brief;
            return polish(text, c);
        }
        case RewriteAction::makeLonger: {
            auto c = adjusted(context);
            c.conciseness = Conciseness::elaborate;
            return makeLonger(polish(text, c));
        }
        case RewriteAction::soundProfessional: {
            auto c = adjusted(context);
            c.tone = RefinementTone::professional;
            return polish(text, c);
        }
        case RewriteAction::soundFriendly: {
            auto c = adjusted(context);
            c.tone = RefinementTone::casual;
            c.autoCorrectHesitations = true;
            return polish(text, c);
        }
        case RewriteAction::soundConfident: {
            auto c = adjusted(context);
            c.tone = RefinementTone::professional;
            c.autoCorrectHesitations = true;
            return soundConfident(polish(text, c));
        }
        // The unpolished text is passed along too, for the fallback when no sentence is left to
        // list.
        case RewriteAction::bulletPoints: return bulletPoints(polish(text, context), text);
        case RewriteAction::keyTakeaways: return keyTakeaways(polish(text, context), text);
        case RewriteAction::keepOriginal: return rewrite_rules::localFormat(text);
    }
    // Reached only by a value outside the enumeration, which gets its text back unchanged. Without
    // a default case, compilers can warn when a new action is not handled above.
    return std::string(text);
}

}  // namespace vantrel
