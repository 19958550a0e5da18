#include "rewrite/RewriteRequests.h"

#include "text/Unicode.h"
#include "text/Whitespace.h"

#include <algorithm>
#include <array>

namespace vantrel {

namespace {

struct ActionRequest {
    RewriteAction action;
    RewriteRequest request;
};

constexpr std::array<ActionRequest, 8> kActionRequests{{
    {RewriteAction::fixWriting,
     {"Fix spelling, grammar, word order, capitalization, and punctuation. Preserve all facts, names, numbers, "
      "and dates.",
      3.0, 0.2}},
    {RewriteAction::makeShorter,
     {"Shorten by 30-60%. Remove filler and repetition. Preserve facts, names, numbers, dates, commitments, and "
      "asks.",
      2.0, 0.12}},
    {RewriteAction::makeLonger,
     {"Expand into a clearer, fuller version. Add only connective phrasing implied by the text. Do not invent "
      "facts, names, numbers, dates, or commitments.",
      4.0, 0.8}},
    {RewriteAction::soundProfessional,
     {"Make this clear, polished, and work-appropriate. Use direct language. Avoid corporate filler. Preserve "
      "facts, names, numbers, and dates.",
      2.5, 0.35}},
    {RewriteAction::soundFriendly,
     {"Make this warm, natural, and conversational. Sound like a friendly colleague. Preserve meaning, facts, "
      "names, numbers, and dates.",
      2.5, 0.35}},
    {RewriteAction::soundConfident,
     {"Make this confident and direct. Remove hedging where safe. Do not overstate claims. Preserve facts, "
      "names, numbers, and dates.",
      2.0, 0.35}},
    {RewriteAction::bulletPoints,
     {"Convert to concise bullet points. Use \"- \" at the start of each line. Preserve facts, names, numbers, "
      "dates, commitments, and asks.",
      3.0, 0.12}},
    {RewriteAction::keyTakeaways,
     {"Extract the key takeaways as short bullets. Use \"- \" at the start of each line. Preserve decisions, "
      "next steps, names, dates, and numbers.",
      3.0, 0.08}},
}};

constexpr int kDefaultSystemContextTokens = 4096;
constexpr int kSystemReserveTokens = 700;
constexpr int kMinimumHalfBudget = 600;
constexpr int kSystemCapCeiling = 8000;
constexpr int kLocalModelCap = 80000;
constexpr int kNoModelCap = 8000;

}  // namespace

std::optional<RewriteRequest> rewriteRequest(RewriteAction action) {
    for (const auto& entry : kActionRequests)
        if (entry.action == action) return entry.request;
    return std::nullopt;
}

int maxRewriteInputLength(bool systemModelAvailable, int systemContextTokens, bool localModelUsable) {
    if (systemModelAvailable) {
        const int context = systemContextTokens > 0 ? systemContextTokens : kDefaultSystemContextTokens;
        const int d = context - kSystemReserveTokens;
        const int half = d > 1199 ? d / 2 : kMinimumHalfBudget;
        return std::min(4 * half, kSystemCapCeiling);
    }
    return localModelUsable ? kLocalModelCap : kNoModelCap;
}

std::string rewriteComparisonKey(std::string_view text) {
    icu::UnicodeString key = text::trimmed(text::lowercased(text::fromUtf8(text)));
    while (key.length() > 0) {
        const UChar last = key.charAt(key.length() - 1);
        if (last != u'.' && last != u'!' && last != u'?') break;
        key.truncate(key.length() - 1);
    }
    return text::toUtf8(key);
}

int characterCount(std::string_view text) { return text::graphemeCount(text::fromUtf8(text)); }

namespace {

bool isSentenceEnd(UChar32 c) { return c == u'.' || c == u'!' || c == u'?' || c == 0x2026; }
bool isClosing(UChar32 c) { return c == u'"' || c == u'\'' || c == u')' || c == u']' || c == 0x201D || c == 0x2019; }

// Whether the text before `end` finishes a sentence ("done." or "done.\"" but not "e.g" or "3.5").
bool endsSentence(const icu::UnicodeString& text, std::int32_t end) {
    while (end > 0 && isClosing(text.char32At(end - 1))) --end;
    return end > 0 && isSentenceEnd(text.char32At(end - 1));
}

struct Cut {
    std::int32_t paragraph = 0;  // last cut before a blank line
    std::int32_t sentence = 0;   // last cut after a sentence end or before a line break
    std::int32_t word = 0;       // last cut between words
};

// The places at or before `limit` where the head may end: each is the start of a run of white
// space that follows visible text.
Cut cutsBefore(const icu::UnicodeString& text, std::int32_t limit) {
    Cut cut;
    for (std::int32_t i = 1; i <= limit && i < text.length(); ++i) {
        if (!text::isWhitespaceOrNewline(text.char32At(i)) || text::isWhitespaceOrNewline(text.char32At(i - 1)))
            continue;
        int lineBreaks = 0;
        for (std::int32_t j = i; j < text.length() && text::isWhitespaceOrNewline(text.char32At(j)); ++j) {
            const bool crBeforeLf = text.charAt(j) == u'\r' && j + 1 < text.length() && text.charAt(j + 1) == u'\n';
            lineBreaks += text::isLineBreak(text.char32At(j)) && !crBeforeLf;  // CR LF is one break
        }
        cut.word = i;
        if (lineBreaks > 0 || endsSentence(text, i)) cut.sentence = i;
        if (lineBreaks > 1) cut.paragraph = i;
    }
    return cut;
}

// Whether the last line of `text` is a list item ("- ", "* ", "\u2022 " or "1. ").
bool lastLineIsListItem(const std::string& text) {
    const auto start = text.find_last_of('\n');
    std::string_view line(text);
    if (start != std::string::npos) line.remove_prefix(start + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.rfind("- ", 0) == 0 || line.rfind("* ", 0) == 0 || line.rfind("\u2022 ", 0) == 0) return true;
    std::size_t digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
    return digits > 0 && line.size() > digits + 1 && (line[digits] == '.' || line[digits] == ')') &&
           line[digits + 1] == ' ';
}

}  // namespace

CappedRewriteInput capRewriteInput(std::string_view text, int cap) {
    const icu::UnicodeString whole = text::fromUtf8(text);
    CappedRewriteInput result;
    result.totalCharacters = text::graphemeCount(whole);
    if (result.totalCharacters <= cap) {
        result.head = std::string(text);
        result.headCharacters = result.totalCharacters;
        return result;
    }
    const std::int32_t limit = text::offsetAfterGraphemes(whole, cap);
    // A paragraph break keeps the rewritten part whole in meaning; it is worth losing up to half
    // the allowance for. A sentence end or line break is next best; a cut between words leaves a
    // sentence in halves, and a text without white space is cut where the cap falls.
    const Cut cut = cutsBefore(whole, limit);
    std::int32_t split = limit;
    if (cut.paragraph > 0 && cut.paragraph >= limit / 2)
        split = cut.paragraph;
    else if (cut.sentence > 0)
        split = cut.sentence;
    else if (cut.word > 0)
        split = cut.word;
    result.midSentence = split != cut.paragraph && split != cut.sentence;
    result.head = text::toUtf8(whole.tempSubString(0, split));
    result.tail = text::toUtf8(whole.tempSubString(split));
    result.headCharacters = text::graphemeCount(whole.tempSubString(0, split));
    return result;
}

std::string joinRewrittenHead(std::string rewrittenHead, const CappedRewriteInput& capped) {
    if (!capped.isCapped()) return rewrittenHead;
    const auto visible = capped.tail.find_first_not_of(" \t\r\n");
    std::string separator = capped.tail.substr(0, visible);
    const std::string rest = visible == std::string::npos ? std::string() : capped.tail.substr(visible);
    if (capped.midSentence && !rewrittenHead.empty() && rewrittenHead.back() == '.' &&
        !endsSentence(text::fromUtf8(capped.head), text::fromUtf8(capped.head).length()))
        rewrittenHead.pop_back();
    if (lastLineIsListItem(rewrittenHead) && separator.find('\n') == std::string::npos) separator = "\n";
    return rewrittenHead + separator + rest;
}

}  // namespace vantrel
