/*
 * Cleans a model's text with fixed phrase lists and two patterns, and screens text for assistant
 * replies, refusals and wording that signals a request or a correction. stripPreamble cuts the
 * opening first and passes what is left to removeTrailingSignOff, which compares a candidate
 * closing with the words of the source before cutting it. The screening functions bring the text
 * into lower-case or normalised form and then look for listed phrases, at the start or anywhere.
 * Between calls only compiled patterns are kept.
 */
#include "ai/output/LLMOutputSanitizer.h"

#include "text/Regex.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"
#include "text/Words.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

namespace vantrel::LLMOutputSanitizer {
namespace {

// Each phrase appears twice: with a colon, then without.
constexpr std::array<std::string_view, 30> kPreambleStems{
    "Certainly! Here's the polished version",
    "Certainly! Here's a polished version",
    "Certainly, here's the polished version",
    "Here's the polished version",
    "Here's a polished version",
    "Sure, here's the polished version",
    "Sure, here's the polished transcript",
    "Sure, here's a polished transcript",
    "Sure! Here's the polished transcript",
    "Sure, here is the polished transcript",
    "Sure, here is a polished transcript",
    "Sure! Here is the polished transcript",
    "Sure, here is the revised transcript",
    "Sure, here's the revised transcript",
    "Here is the polished transcript",
    "Here is the revised transcript",
    "Certainly! Here is the polished transcript",
    "Certainly, here's the polished transcript",
    "Certainly! Here's the polished transcript",
    "Here's the polished transcript",
    "Sure! Here's a warm, natural, conversational rewrite of your text",
    "Sure! Here's a warm, natural rewrite of your text",
    "Sure! Here's a conversational rewrite of your text",
    "Here's a warm, natural, conversational rewrite of your text",
    "Here's a warm, natural rewrite of your text",
    "Here's a conversational rewrite of your text",
    "Sure! Here's the rewritten text",
    "Sure! Here's a rewritten version",
    "Here's the rewritten text",
    "Here's a rewritten version",
};

constexpr std::array<std::string_view, 18> kSignOffSuffixes{
    "Let me know if you'd like it to be even more casual or formal!",
    "Let me know if you'd like it to be even more casual or formal.",
    "Let me know if you need anything else!",
    "Let me know if you need anything else.",
    "Let me know if you'd like me to adjust the tone further!",
    "Let me know if you'd like me to adjust the tone further.",
    "Let me know if you'd like any changes!",
    "Let me know if you'd like any changes.",
    "Let me know if you'd like me to make any adjustments!",
    "Let me know if you'd like me to make any adjustments.",
    "Let me know if you have any questions!",
    "Let me know if you have any questions.",
    "Let me know what you think!",
    "Let me know what you think.",
    "Hope this helps!",
    "Hope this helps.",
    "I hope this helps!",
    "I hope this helps.",
};

// These count only at the very start of a text. isAssistantReply and isRefusal lower-case the text
// but not their lists, so an entry with a capital letter would never match.
constexpr std::array<std::string_view, 12> kAssistantOpeners{
    "i can help you",  "here's how to",       "step 1:",           "in conclusion, i",
    "i'd be happy to", "i can help with",     "how can i help",    "what would you like",
    "certainly! please provide", "certainly! i can", "sure! please provide", "sure! i can",
};

// Found anywhere in the text, so an apology or greeting in front of the request does not hide it.
constexpr std::array<std::string_view, 25> kAssistantRequestPhrases{
    "please provide the transcribed text", "please provide the transcript", "please provide the dictation",
    "please provide your text", "please provide your transcript", "please provide your dictation",
    "please provide the text", "please provide dictation", "could you provide the text",
    "could you provide the transcript", "could you provide the dictation", "can you provide the text",
    "can you provide the transcript", "can you provide the dictation", "i need the transcribed text",
    "i need the transcript", "i need the dictation", "what text would you like", "what transcript would you",
    "what dictation would you", "let me know what text", "let me know what you'd like me to polish",
    "let me know what you'd like me to rewrite", "you would like me to polish", "you'd like me to polish",
};

// These are the beginnings of closings that removeTrailingSignOff cuts. Screening a text before it
// is cleaned can therefore give true where screening it afterwards gives false.
constexpr std::array<std::string_view, 5> kAssistantFollowUpPhrases{
    "let me know if you'd like it to be even more", "let me know if you'd like me to adjust",
    "let me know if you'd like any changes", "let me know if you'd like me to make any adjustments",
    "let me know if you need anything else",
};

constexpr std::array<std::string_view, 43> kRefusalPhrases{
    "i apologize, but i cannot", "i apologize, but i'm unable", "i apologize, but i can't",
    "i'm sorry, but i cannot", "i'm sorry, but i'm unable", "i'm sorry, but i can't", "i cannot assist with that",
    "i can't assist with that", "i cannot help with that", "i can't help with that", "i'm not able to assist",
    "i'm unable to assist", "i'm not able to help", "i'm unable to help", "i cannot complete this request",
    "i can't complete this request", "i cannot fulfill this request", "i can't fulfill this request",
    "i cannot process this request", "i can't process this request", "i must decline", "i will not",
    "i refuse to", "not something i can", "unable to process", "unable to assist", "unable to help",
    "against my guidelines", "against my policy", "i'm programmed to", "as an ai", "as a language model",
    "as an assistant", "i cannot generate", "i can't generate", "i cannot create", "i can't create",
    "i cannot provide", "i can't provide", "not appropriate", "inappropriate content", "violates my",
    "goes against my",
};

constexpr std::array<std::string_view, 8> kConciseRequestPhrases{
    " summarize ", " summarise ", " make this concise ", " make it concise ", " shorten this ", " condense this ",
    " tl dr ",     " tldr ",
};

constexpr std::array<std::string_view, 9> kSelfCorrectionPhrases{
    " actually ", " i mean ", " no wait ", "no, wait", " wait no ", "wait, no", " sorry ", " rather ", " instead ",
};

// Searched in the source as dictated, not in its normalised form, so "no wait" and "no, wait" both
// need an entry. The entries have no blanks around them because a marker may stand next to
// punctuation.
constexpr std::array<std::string_view, 9> kCorrectionMarkers{
    "actually", "i mean", "no wait", "no, wait", "wait no", "wait, no", "rather", "instead", "sorry",
};

// The trailing blank keeps "write " from matching "writer". These count only at the start of the
// source.
constexpr std::array<std::string_view, 11> kInstructionPrefixes{
    "act as ", "write ", "draft ", "respond ", "give ", "prioritize ", "prioritise ", "use ", "do not ", "don't ",
    "never ",
};

// The leading blank requires a word before the phrase. "do not", "don't" and "never" at the very
// start are covered by the prefix list instead.
constexpr std::array<std::string_view, 5> kInstructionPhrases{" do not ", " don't ", " never ", " not summaries",
                                                              " not summary"};

// A preamble ends in a colon or dash run, a line break or the end of the text. Without that
// anchor an output that merely begins with these words ("Final version of the contract is
// ready.") would lose them.
constexpr std::string_view kPreamblePattern =
    "^(?i:(?:certainly[!,.\\s]+|sure[!,.\\s\\-—]+)?(?:here(?:'s| is)\\s+)?(?:the\\s+)?(?:a\\s+)?"
    "(?:warm,?\\s+natural,?\\s+)?(?:conversational\\s+)?(?:polished|revised|clean|edited|final|rewritten|rewrite)"
    "\\s+(?:version\\s+of\\s+(?:the|this)\\s+)?(?:transcript|text|version|dictation)?"
    "[ \\t]*(?:[:\\-—]+[ \\t]*(?:\\n|\\r|$)?|\\n|\\r|$))";

// Takes everything from "Let me know" to the end of the last line, along with the white space
// before it. On an earlier line the words do not match, since [^\n]* cannot cross the break to
// reach the end.
constexpr std::string_view kSignOffPattern = "\\n?\\s*Let me know[^\\n]*$";

icu::UnicodeString u(std::string_view s) {
    return text::fromUtf8(s);
}

bool containsAny(const icu::UnicodeString& haystack, std::span<const std::string_view> needles) {
    for (auto n : needles)
        if (haystack.indexOf(u(n)) >= 0) return true;
    return false;
}

bool startsWithAny(const icu::UnicodeString& haystack, std::span<const std::string_view> prefixes) {
    for (auto p : prefixes)
        if (haystack.startsWith(u(p))) return true;
    return false;
}

// The added blanks let phrases written with blanks around them match as whole words at either end
// of the text too: a source of just "summarize" becomes " summarize " and is found.
icu::UnicodeString paddedNormalized(std::string_view text) {
    return u(" " + text::normalizedForComparison(text) + " ");
}

icu::UnicodeString withoutWrappingQuotes(const icu::UnicodeString& rest) {
    if (rest.isEmpty() || rest.charAt(0) != u'"' || rest.charAt(rest.length() - 1) != u'"') return rest;
    // A lone quote is both first and last character and so passes the test above. It gives an
    // empty text here, because taking off a pair would need a length of -1.
    if (rest.length() < 2) return {};
    return text::trimmed(icu::UnicodeString(rest, 1, rest.length() - 2));
}

}  // namespace

std::string stripPreamble(std::string_view input, std::string_view source) {
    icu::UnicodeString t = text::trimmed(u(input));
    // Computed once from the untouched text. That is enough because the loop stops as soon as t
    // changes.
    const icu::UnicodeString lower = text::lowercased(t);
    bool removed = false;
    for (std::size_t i = 0; i < kPreambleStems.size() * 2 && !removed; ++i) {
        std::string phrase(kPreambleStems[i / 2]);
        // The form with the colon has to be tried first. For "Here's the polished version: Hi" the
        // bare phrase would match as well and leave ": Hi".
        if (i % 2 == 0) phrase += ":";
        const icu::UnicodeString p = u(phrase);
        if (!lower.startsWith(text::lowercased(p))) continue;
        // Lower-casing can change the number of code units, so a length measured in the
        // lower-cased text may not fit t. Counting the phrase's graphemes finds the cut in t
        // itself.
        const int32_t cut = text::offsetAfterGraphemes(t, text::graphemeCount(p));
        icu::UnicodeString rest = text::trimmed(icu::UnicodeString(t, cut));
        rest = withoutWrappingQuotes(rest);
        // An empty remainder leaves t as it is and lets the loop go on to the next phrase.
        if (!rest.isEmpty()) {
            t = rest;
            removed = true;
        }
    }
    // Catches wordings that are not listed: "Final version: Ship it Monday." becomes "Ship it
    // Monday.". It also runs after a listed phrase was cut, so a second preamble line behind the
    // first goes too.
    static const auto preamble = Regex::cached(kPreamblePattern, kRegexCaseInsensitive);
    if (preamble) {
        // A match that reaches the end means this step would leave nothing, so the text stays.
        if (auto m = preamble->firstMatch(t); m && m->end < t.length()) {
            const icu::UnicodeString rest = text::trimmed(icu::UnicodeString(t, m->end));
            if (!rest.isEmpty()) t = rest;
        }
    }
    return removeTrailingSignOff(text::toUtf8(t), source);
}

std::string removeTrailingSignOff(std::string_view input, std::string_view source) {
    // An empty source gives no words, so no closing counts as the user's and each one found is
    // cut.
    const std::vector<std::string> sourceWords = wordTokens(source);
    // The user's own closing words ("... let me know if that works") are content, not a sign-off.
    const auto saidByUser = [&](const icu::UnicodeString& tail) {
        // Looks for the closing as an unbroken run of word tokens, so case and punctuation do not
        // matter. If the user dictated "let me know what you think", the output's "Let me know
        // what you think." stays.
        const std::vector<std::string> words = wordTokens(text::toUtf8(tail));
        return !words.empty() &&
               std::search(sourceWords.begin(), sourceWords.end(), words.begin(), words.end()) != sourceWords.end();
    };
    // Not trimmed here, so a listed closing matches only if nothing, not even a line break,
    // follows it. stripPreamble passes text that is already trimmed.
    icu::UnicodeString t = u(input);
    for (auto suffix : kSignOffSuffixes) {
        const icu::UnicodeString s = u(suffix);
        if (!t.endsWith(s)) continue;
        if (!saidByUser(s)) t = text::trimmed(icu::UnicodeString(t, 0, t.length() - s.length()));
        // At most one listed closing is handled, whether it was cut or kept as the user's. The
        // pattern below can still take a second one: "Done. Let me know what you think! Hope this
        // helps!" loses the last sentence here and the one before it there.
        break;
    }
    static const Regex signOff = Regex::constant(kSignOffPattern, kRegexCaseInsensitive);
    // Needs its own check against the source, or a closing kept by the loop above would be cut
    // here.
    if (auto m = signOff.firstMatch(t); m && !saidByUser(icu::UnicodeString(t, m->start)))
        t = text::trimmed(icu::UnicodeString(t, 0, m->start));
    return text::toUtf8(t);
}

bool isAssistantReply(std::string_view text) {
    const icu::UnicodeString s = text::lowercased(text::trimmedSpacesAndTabs(u(text)));
    return startsWithAny(s, kAssistantOpeners) || containsAny(s, kAssistantRequestPhrases) ||
           containsAny(s, kAssistantFollowUpPhrases);
}

bool isRefusal(std::string_view text) {
    const icu::UnicodeString s = text::lowercased(text::trimmed(u(text)));
    // Counted in graphemes after trimming: 199 are still judged, 200 are taken as content whatever
    // they say.
    if (text::graphemeCount(s) > 199) return false;
    return containsAny(s, kRefusalPhrases);
}

bool hasConciseRequest(std::string_view source) {
    return containsAny(paddedNormalized(source), kConciseRequestPhrases);
}

bool hasSelfCorrection(std::string_view source) {
    return containsAny(paddedNormalized(source), kSelfCorrectionPhrases);
}

std::string textAfterLastCorrection(std::string_view source) {
    const icu::UnicodeString text = u(source);
    int32_t furthestEnd = -1;
    for (auto marker : kCorrectionMarkers) {
        const auto regex = Regex::cached(marker, kRegexIgnoreMetacharacters | kRegexCaseInsensitive);
        if (!regex) continue;
        for (const auto& m : regex->allMatches(text)) furthestEnd = std::max(furthestEnd, m.end);
    }
    if (furthestEnd < 0) return std::string(source);
    const icu::UnicodeString rest = text::trimmed(icu::UnicodeString(text, furthestEnd));
    // A source that ends in a marker, such as "send the short one instead", has nothing after it,
    // so the whole source is returned.
    return rest.isEmpty() ? std::string(source) : text::toUtf8(rest);
}

bool hasInstructionMarker(std::string_view source) {
    // Not padded, unlike the two checks above, because the prefixes must match at the first
    // character.
    const icu::UnicodeString n = u(text::normalizedForComparison(source));
    return startsWithAny(n, kInstructionPrefixes) || containsAny(n, kInstructionPhrases);
}

}  // namespace vantrel::LLMOutputSanitizer
