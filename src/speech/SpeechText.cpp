/*
 * Edits UTF-8 text without keeping any state. Trimming decodes code points inward from both ends
 * and copies what is left. Lower-casing and prefix cutting go through a UTF-16 ICU string and
 * back, because case mapping and grapheme clusters need whole characters. The word functions
 * compare single bytes with the space, which works on UTF-8 since the bytes of multi-byte
 * characters are all 0x80 or higher.
 */
#include "speech/SpeechText.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdio>
#include <memory>

namespace vantrel {
namespace {

bool isWhitespace(UChar32 c) { return c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR; }
bool isNewline(UChar32 c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

// Drops code points from both ends for as long as drop accepts them. A malformed sequence decodes
// to a negative value and stops the scan, so broken bytes are kept and never reach drop.
template <typename Pred>
std::string trimWith(std::string_view text, Pred drop) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 c;
        U8_NEXT(s, next, length, c);
        if (c < 0 || !drop(c)) break;
        begin = next;
    }
    int32_t end = length;
    // The backward scan stops at begin, so a text made up wholly of dropped characters gives an
    // empty string.
    while (end > begin) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(s, begin, previous, c);
        if (c < 0 || !drop(c)) break;
        end = previous;
    }
    return std::string(text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

}  // namespace

std::string SpeechText::trimWhitespace(std::string_view text) { return trimWith(text, isWhitespace); }

std::string SpeechText::trimWhitespaceAndNewlines(std::string_view text) {
    return trimWith(text, [](UChar32 c) { return isWhitespace(c) || isNewline(c); });
}

std::vector<std::string> SpeechText::words(std::string_view text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ') ++i;
        // The check keeps trailing spaces from adding an empty word: "a  b " gives "a" and "b".
        if (i > start) out.emplace_back(text.substr(start, i - start));
    }
    return out;
}

// Counts the changes from space to non-space, which equals words(text).size() without building the
// strings.
std::size_t SpeechText::wordCount(std::string_view text) {
    std::size_t count = 0;
    bool inWord = false;
    for (char c : text) {
        if (c == ' ') {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++count;
        }
    }
    return count;
}

std::string SpeechText::lowercased(std::string_view text) {
    auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The root locale keeps the result the same for every user; under Turkish rules "I" would
    // become a dotless i.
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

std::string SpeechText::prefix(std::string_view text, std::size_t count) {
    auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return std::string(text);
    it->setText(u);
    // Boundaries are UTF-16 offsets. end stays at the last one found, so a text shorter than count
    // comes back whole, and a count of 0 gives "".
    int32_t end = it->first();
    for (std::size_t n = 0; n < count; ++n) {
        const int32_t next = it->next();
        if (next == icu::BreakIterator::DONE) break;
        end = next;
    }
    std::string out;
    u.tempSubString(0, end).toUTF8String(out);
    return out;
}

std::string SpeechText::quotedPrefix(std::string_view text, std::size_t count) {
    return "\"" + prefix(text, count) + "\"";
}

std::string SpeechText::join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out.append(separator);
        out.append(parts[i]);
    }
    return out;
}

std::string SpeechText::fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

std::string SpeechText::decimal(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    std::string out = buffer;
    // 16000 prints as "16000" and gets ".0", while "0.5" and "1e+20" stay as they are. The "n" in
    // the set catches "nan" and "inf", which must not get a decimal point either.
    if (out.find_first_of(".eEn") == std::string::npos) out += ".0";
    return out;
}

}  // namespace vantrel
