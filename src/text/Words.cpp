/*
 * Splits UTF-8 text into words, counts them, and prepares or searches text for comparison.
 * Splitting and counting share one walk, forEachWord, and differ only in the separator test (the
 * blank alone, or all white space) and in what they do with each word. The comparison functions
 * lower-case the text before that walk, whereas containsWholeWords searches the bytes as given, so
 * its callers settle the case beforehand.
 */
#include "text/Words.h"

#include "text/Unicode.h"
#include "text/Utf8.h"
#include "text/Whitespace.h"

#include <unicode/uchar.h>

namespace vantrel::text {
namespace {

// Letters, marks and numbers.
bool isAlphanumeric(UChar32 c) {
    // Marks count too, so trimming keeps a combining accent at the end of a word.
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool isBlankCharacter(UChar32 c) {
    return c == u' ';
}

// Calls `onWord` with every maximal run of code points that are not separators.
template <typename IsSeparator, typename OnWord>
void forEachWord(std::string_view text, IsSeparator isSeparator, OnWord onWord) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t at = i;
        if (isSeparator(nextCodePoint(text, i))) {
            // `start` is just past the last separator, so two separators in a row give no empty
            // word: "a  b" reports "a" at 0, skips the second blank and leaves "b" for the line
            // after the loop. The words are views into `text`, so `onWord` must copy what it
            // keeps.
            if (at > start) onWord(text.substr(start, at - start));
            start = i;
        }
    }
    if (text.size() > start) onWord(text.substr(start));
}

template <typename IsSeparator>
std::vector<std::string> wordsBetween(std::string_view text, IsSeparator isSeparator) {
    std::vector<std::string> out;
    forEachWord(text, isSeparator, [&](std::string_view word) { out.emplace_back(word); });
    return out;
}

template <typename IsSeparator>
std::size_t countWordsBetween(std::string_view text, IsSeparator isSeparator) {
    std::size_t n = 0;
    forEachWord(text, isSeparator, [&](std::string_view) { ++n; });
    return n;
}

}  // namespace

std::vector<std::string> spaceWords(std::string_view utf8) {
    return wordsBetween(utf8, isBlankCharacter);
}

std::size_t spaceWordCount(std::string_view utf8) {
    return countWordsBetween(utf8, isBlankCharacter);
}

std::vector<std::string> whitespaceWords(std::string_view utf8) {
    return wordsBetween(utf8, isWhitespaceOrNewline);
}

std::size_t whitespaceWordCount(std::string_view utf8) {
    return countWordsBetween(utf8, isWhitespaceOrNewline);
}

std::string trimmedToAlphanumerics(std::string_view utf8) {
    return std::string(trimmedWhere(utf8, [](UChar32 c) { return !isAlphanumeric(c); }));
}

std::vector<std::string> comparisonTokens(std::string_view utf8) {
    std::vector<std::string> out;
    forEachWord(lowercased(utf8), isWhitespaceOrNewline, [&](std::string_view word) {
        std::string token = trimmedToAlphanumerics(word);
        // A word of punctuation alone trims to nothing and is dropped: "Well - yes!" gives "well"
        // and "yes".
        if (!token.empty()) out.push_back(std::move(token));
    });
    return out;
}

std::string normalizedForComparison(std::string_view utf8) {
    std::string out;
    forEachWord(lowercased(utf8), isWhitespaceOrNewline, [&](std::string_view word) {
        // Only case and spacing are evened out, and punctuation stays: " Well,  YES" becomes
        // "well, yes".
        if (!out.empty()) out.push_back(' ');
        out.append(word);
    });
    return out;
}

namespace {

// What joins onto a word: letters, marks, digits, and the apostrophes inside "don't".
bool joinsWord(UChar32 c) { return isAlphanumeric(c) || c == u'\'' || c == 0x2019; }

}  // namespace

bool containsWholeWords(std::string_view text, std::string_view phrase) {
    if (phrase.empty()) return false;
    std::size_t probe = 0;
    // An end of the phrase that is not alphanumeric needs no boundary, so "c++" is found in
    // "c++11".
    const bool wordAtStart = isAlphanumeric(nextCodePoint(phrase, probe));
    probe = phrase.size();
    const bool wordAtEnd = isAlphanumeric(previousCodePoint(phrase, probe));
    for (std::size_t at = text.find(phrase); at != std::string_view::npos; at = text.find(phrase, at + 1)) {
        std::size_t before = at;
        // A refused match only moves the search on: in "start art", "art" at 2 follows a "t" and
        // fails, while the one at 6 follows a blank and counts. `before` is a copy because
        // previousCodePoint moves its argument and the search still needs `at`.
        if (wordAtStart && before > 0 && joinsWord(previousCodePoint(text, before))) continue;
        std::size_t after = at + phrase.size();
        if (wordAtEnd && after < text.size() && joinsWord(nextCodePoint(text, after))) continue;
        return true;
    }
    return false;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The separator depends on the position, so empty parts keep theirs: "a", "" and "b"
        // joined by "," give "a,,b".
        if (i) out.append(separator);
        out.append(parts[i]);
    }
    return out;
}

}  // namespace vantrel::text
