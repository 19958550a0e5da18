#include "text/Whitespace.h"

#include "text/Utf8.h"

#include <unicode/uchar.h>

namespace vantrel::text {
namespace {

template <typename Predicate>
icu::UnicodeString trimmedBy(const icu::UnicodeString& text, Predicate drop) {
    int32_t start = 0;
    int32_t end = text.length();
    while (start < end) {
        const UChar32 c = text.char32At(start);
        if (!drop(c)) break;
        start += U16_LENGTH(c);
    }
    while (end > start) {
        const int32_t prev = text.moveIndex32(end, -1);
        if (!drop(text.char32At(prev))) break;
        end = prev;
    }
    return icu::UnicodeString(text, start, end - start);
}

}  // namespace

bool isWhitespaceOrNewline(UChar32 c) {
    return u_isUWhiteSpace(c) != 0;
}

bool isLineBreak(UChar32 c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isHorizontalWhitespace(UChar32 c) {
    return c == u'\t' || u_charType(c) == U_SPACE_SEPARATOR;
}

bool isSpaceOrTab(UChar32 c) {
    return c == u' ' || c == u'\t';
}

icu::UnicodeString trimmed(const icu::UnicodeString& text) {
    return trimmedBy(text, isWhitespaceOrNewline);
}

std::string trimmed(std::string_view utf8) {
    return std::string(trimmedWhere(utf8, isWhitespaceOrNewline));
}

icu::UnicodeString trimmedHorizontalWhitespace(const icu::UnicodeString& text) {
    return trimmedBy(text, isHorizontalWhitespace);
}

std::string trimmedHorizontalWhitespace(std::string_view utf8) {
    return std::string(trimmedWhere(utf8, isHorizontalWhitespace));
}

icu::UnicodeString trimmedSpacesAndTabs(const icu::UnicodeString& text) {
    return trimmedBy(text, isSpaceOrTab);
}

bool isBlank(std::string_view utf8) {
    return trimmedWhere(utf8, isWhitespaceOrNewline).empty();
}

std::string_view leadingWhitespace(std::string_view utf8) {
    const auto rest = trimmedWhere(utf8, isWhitespaceOrNewline);
    return rest.empty() ? utf8 : utf8.substr(0, static_cast<std::size_t>(rest.data() - utf8.data()));
}

std::string_view trailingWhitespace(std::string_view utf8) {
    const auto rest = trimmedWhere(utf8, isWhitespaceOrNewline);
    return rest.empty() ? std::string_view() : utf8.substr(static_cast<std::size_t>(rest.data() - utf8.data()) + rest.size());
}

std::string normalizedWhitespace(std::string_view utf8) {
    std::string t = trimmed(utf8);
    for (char& c : t)
        if (c == '\n') c = ' ';
    std::string out;
    out.reserve(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        out.push_back(t[i]);
        if (t[i] == ' ' && i + 1 < t.size() && t[i + 1] == ' ') ++i;  // the pair becomes one blank
    }
    return out;
}

std::string collapsedBlankRuns(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    return out;
}

icu::UnicodeString collapsingRuns(icu::UnicodeString text, const icu::UnicodeString& run,
                                  const icu::UnicodeString& replacement) {
    if (run.isEmpty() || replacement.length() >= run.length() || text.indexOf(run) < 0) return text;
    // One pass, rewriting the end of what is kept as soon as it ends on the run: replacing in place
    // moved the rest of the text at every run, which on a long text full of removed words cost
    // the square of its length. For the runs of one repeated character the callers collapse, the
    // result is the one repeated replacing reaches.
    icu::UnicodeString out;
    out.getBuffer(text.length());
    out.releaseBuffer(0);
    for (int32_t i = 0; i < text.length(); ++i) {
        out.append(text.charAt(i));
        while (out.endsWith(run)) {
            out.truncate(out.length() - run.length());
            out.append(replacement);
        }
    }
    return out;
}

icu::UnicodeString replacingEvery(const icu::UnicodeString& text, const icu::UnicodeString& from,
                                  const icu::UnicodeString& to) {
    // ICU's findAndReplace moves the rest of the text at every occurrence.
    int32_t at = from.isEmpty() ? -1 : text.indexOf(from);
    if (at < 0) return text;
    icu::UnicodeString out;
    int32_t copied = 0;
    for (; at >= 0; at = text.indexOf(from, copied)) {
        out.append(text, copied, at - copied).append(to);
        copied = at + from.length();
    }
    return out.append(text, copied, text.length() - copied);
}

}  // namespace vantrel::text
