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

CappedRewriteInput capRewriteInput(std::string_view text, int cap) {
    const icu::UnicodeString whole = text::fromUtf8(text);
    CappedRewriteInput result;
    result.totalCharacters = text::graphemeCount(whole);
    if (result.totalCharacters <= cap) {
        result.head = std::string(text);
        result.headCharacters = result.totalCharacters;
        return result;
    }
    std::int32_t split = text::offsetAfterGraphemes(whole, cap);
    // End the head at a word boundary when the cap falls inside a word, so no word is rewritten in
    // halves; a text without white space in its head is cut where the cap falls.
    if (!text::isWhitespaceOrNewline(whole.char32At(split))) {
        std::int32_t back = split;
        while (back > 0 && !text::isWhitespaceOrNewline(whole.char32At(back - 1))) --back;
        if (back > 0) split = back;
    }
    // White space at the cut belongs to the tail, which is put back verbatim.
    while (split > 0 && text::isWhitespaceOrNewline(whole.char32At(split - 1))) --split;
    if (split == 0) split = text::offsetAfterGraphemes(whole, cap);
    result.head = text::toUtf8(whole.tempSubString(0, split));
    result.tail = text::toUtf8(whole.tempSubString(split));
    result.headCharacters = text::graphemeCount(whole.tempSubString(0, split));
    return result;
}

}  // namespace vantrel
