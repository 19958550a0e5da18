/*
 * Converts between UTF-8 and ICU's UTF-16 strings, and counts, cuts, re-cases and tests text by
 * the characters a user sees. The grapheme functions try a plain ASCII shortcut first, then walk a
 * break iterator, and fall back to code points if ICU gives no iterator. The offsets they return
 * are in UTF-16 units, which the cutting functions hand straight to UnicodeString. The case
 * functions for UTF-8 convert, use the UnicodeString version and convert back, while the last few
 * tests read UTF-8 directly. No state is kept between calls.
 */
#include "text/Unicode.h"

#include "text/Utf8.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <memory>

namespace vantrel::text {
namespace {

// A character iterator for the root locale. Creating one goes through ICU's service cache, which
// is thread-safe; each call gets its own iterator because iterators are not.
std::unique_ptr<icu::BreakIterator> characterIterator(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) return nullptr;
    // The iterator refers to the string instead of copying it, so the string must stay alive and
    // unchanged while the iterator is used.
    it->setText(text);
    return it;
}

// ASCII without CR: one character per code unit, no iterator needed ("\r\n" is one character).
bool isSimpleAscii(const icu::UnicodeString& text) {
    for (int32_t i = 0; i < text.length(); ++i)
        if (text.charAt(i) >= 0x80 || text.charAt(i) == u'\r') return false;
    return true;
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

icu::UnicodeString fromUtf8(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::int32_t graphemeCount(const icu::UnicodeString& text) {
    if (isSimpleAscii(text)) return text.length();
    auto it = characterIterator(text);
    // Without an iterator this counts code points, so "e" plus a combining accent gives 2 instead
    // of 1.
    if (!it) return text.countChar32();
    std::int32_t count = 0;
    // The iterator starts at offset 0 and each next() lands on the end of one character, so the
    // number of steps is the count.
    for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next()) ++count;
    return count;
}

std::size_t characterCount(std::string_view utf8) {
    return static_cast<std::size_t>(graphemeCount(fromUtf8(utf8)));
}

std::int32_t offsetAfterGraphemes(const icu::UnicodeString& text, std::int32_t count) {
    if (count <= 0) return 0;
    if (isSimpleAscii(text)) return std::min(count, text.length());
    auto it = characterIterator(text);
    if (!it) return text.moveIndex32(0, count);
    int32_t p = 0;
    for (int32_t i = 0; i < count; ++i) {
        // For "e", a combining accent and "x", the steps give 2, then 3, then DONE: a count of 1
        // returns 2, and a count of 5 returns the length, 3.
        const int32_t next = it->next();
        if (next == icu::BreakIterator::DONE) return text.length();
        p = next;
    }
    return p;
}

std::int32_t offsetOfLastGraphemes(const icu::UnicodeString& text, std::int32_t count) {
    if (count <= 0) return text.length();
    if (isSimpleAscii(text)) return std::max(0, text.length() - count);
    auto it = characterIterator(text);
    if (!it) return text.moveIndex32(text.length(), -count);
    // last() stands at the end of the text, so each previous() gives the start of one more
    // character: for "x", "e" and a combining accent it goes from 3 to 1.
    int32_t p = it->last();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t prev = it->previous();
        if (prev == icu::BreakIterator::DONE) return 0;
        p = prev;
    }
    return p;
}

icu::UnicodeString firstGrapheme(const icu::UnicodeString& text) {
    return icu::UnicodeString(text, 0, offsetAfterGraphemes(text, 1));
}

icu::UnicodeString lastGrapheme(const icu::UnicodeString& text) {
    return icu::UnicodeString(text, offsetOfLastGraphemes(text, 1));
}

std::string prefix(std::string_view utf8, std::size_t count) {
    if (isAscii(utf8) && utf8.find('\r') == std::string_view::npos) return std::string(utf8.substr(0, count));
    const icu::UnicodeString u = fromUtf8(utf8);
    // A character takes at least one UTF-16 unit, so capping at the length loses nothing and keeps
    // a huge `count` within the 32-bit cast.
    const auto n = static_cast<std::int32_t>(std::min<std::size_t>(count, static_cast<std::size_t>(u.length())));
    return toUtf8(icu::UnicodeString(u, 0, offsetAfterGraphemes(u, n)));
}

icu::UnicodeString lowercased(const icu::UnicodeString& text) {
    return icu::UnicodeString(text).toLower(icu::Locale::getRoot());
}

std::string lowercased(std::string_view utf8) {
    return toUtf8(lowercased(fromUtf8(utf8)));
}

icu::UnicodeString uppercased(const icu::UnicodeString& text) {
    return icu::UnicodeString(text).toUpper(icu::Locale::getRoot());
}

std::string uppercased(std::string_view utf8) {
    return toUtf8(uppercased(fromUtf8(utf8)));
}

icu::UnicodeString uppercasedFirstCharacter(const icu::UnicodeString& text) {
    if (text.isEmpty()) return text;
    // The split is taken before the case change because upper-casing can lengthen the head: "ßa"
    // splits at 1 and becomes "SSa", with the tail still cut from the unchanged text.
    const int32_t split = offsetAfterGraphemes(text, 1);
    icu::UnicodeString head(text, 0, split);
    head.toUpper(icu::Locale::getRoot());
    return head + icu::UnicodeString(text, split);
}

std::string lowercasedComposed(std::string_view utf8) {
    if (isAscii(utf8)) {
        // The common case (spoken English) without a round trip through UTF-16.
        std::string out(utf8);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    icu::UnicodeString u = lowercased(fromUtf8(utf8));
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_SUCCESS(status)) {
        icu::UnicodeString composed = nfc->normalize(u, status);
        // If ICU cannot compose, the lower-cased text is returned as it is.
        if (U_SUCCESS(status)) u = composed;
    }
    return toUtf8(u);
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) return false;
    // ICU calls do nothing once `status` holds a failure, so the one check after both calls covers
    // them; a failure counts as not equal.
    const auto left = nfd->normalize(fromUtf8(a), status);
    const auto right = nfd->normalize(fromUtf8(b), status);
    return U_SUCCESS(status) && left == right;
}

bool hasWordCharacter(const icu::UnicodeString& text) {
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        if (u_hasBinaryProperty(c, UCHAR_POSIX_ALNUM) || u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
        i += U16_LENGTH(c);
    }
    return false;
}

bool endsWithLetter(std::string_view utf8) {
    if (utf8.empty()) return false;
    std::size_t end = utf8.size();
    // The base of the last character: skip trailing combining marks.
    for (;;) {
        const UChar32 c = previousCodePoint(utf8, end);
        const auto gc = u_charType(c);
        // Each call moves `end` back, so "e" plus an accent is judged by the "e". The test on
        // `end` stops a text made only of marks at its first one, which is no letter.
        if ((gc == U_NON_SPACING_MARK || gc == U_COMBINING_SPACING_MARK || gc == U_ENCLOSING_MARK) && end > 0) continue;
        return u_isalpha(c);
    }
}

bool containsDecimalDigit(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();)
        if (u_isdigit(nextCodePoint(utf8, i))) return true;
    return false;
}

bool isReadableText(std::string_view bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    // A size beyond 32 bits does not survive the cast and is refused here; otherwise only a part
    // of the bytes might be checked.
    if (static_cast<std::size_t>(length) != bytes.size()) return false;
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(data, i, length, c);
        if (c < 0) return false;
        if (u_iscntrl(c) && c != u'\t' && c != u'\n' && c != u'\r') return false;
    }
    return true;
}

}  // namespace vantrel::text
