/*
 * Cuts a text into runs of ASCII letters and tells whether two neighbouring runs can be read as
 * one phrase. Positions are UTF-16 offsets, and the second function relies on the order and the
 * cleared `lower` fields the first one produces.
 */
#include "polish/LetterTokens.h"

#include "polish/WordContext.h"

namespace vantrel {

std::vector<LetterToken> letterTokens(const icu::UnicodeString& text) {
    std::vector<LetterToken> tokens;
    std::int32_t i = 0;
    auto isLetter = [](UChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    while (i < text.length()) {
        if (!isLetter(text.charAt(i))) {
            ++i;
            continue;
        }
        LetterToken t{i, i, {}};
        while (t.end < text.length() && isLetter(text.charAt(t.end))) {
            const UChar c = text.charAt(t.end);
            t.lower.push_back(static_cast<char>(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c));
            ++t.end;
        }
        const bool gluedBefore = t.start > 0 && WordContext::isWordCharacter(text.char32At(t.start - 1));
        const bool gluedAfter = t.end < text.length() && WordContext::isWordCharacter(text.char32At(t.end));
        // In "abc1" the run keeps its range but loses its text. It stays in the list, so the words
        // around it do not become neighbours.
        if (gluedBefore || gluedAfter) t.lower.clear();
        tokens.push_back(std::move(t));
        i = tokens.back().end;
    }
    return tokens;
}

bool followsWithBlanks(const icu::UnicodeString& text, const std::vector<LetterToken>& tokens, std::size_t k,
                       bool hyphenAllowed) {
    // Only token k must be a whole word; token k - 1 is not checked, so callers must look at its
    // `lower` themselves.
    if (k == 0 || k >= tokens.size() || tokens[k].lower.empty()) return false;
    const std::int32_t from = tokens[k - 1].end;
    const std::int32_t to = tokens[k].start;
    if (to <= from) return false;
    if (hyphenAllowed && to - from == 1 && text.charAt(from) == u'-') return true;
    for (std::int32_t c = from; c < to; ++c)
        if (text.charAt(c) != u' ' && text.charAt(c) != u'\t') return false;
    return true;
}

}  // namespace vantrel
