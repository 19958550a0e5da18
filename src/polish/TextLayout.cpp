#include "polish/TextLayout.h"

#include "polish/PolishUtilities.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"

#include <unicode/uchar.h>

#include <array>

namespace vantrel {
namespace {

constexpr std::array<std::string_view, 29> kParagraphTransitions{
    // Summaries and openings.
    "in summary", "to summarize", "in conclusion", "to conclude", "to wrap up", "overall", "all in all", "to begin",
    "to start", "first of all",
    // Contrast.
    "however", "on the other hand", "in contrast", "conversely", "that said",
    // Time.
    "later that day", "the next morning", "after the meeting", "by Friday", "meanwhile", "next week",
    "the following day",
    // Reported speech.
    "he said", "she said", "they said", "i said",
};

icu::UnicodeString replacingText(const icu::UnicodeString& text, const char16_t* from, const char16_t* to) {
    return text::replacingEvery(text, icu::UnicodeString(from), icu::UnicodeString(to));
}

icu::UnicodeString collapsed(icu::UnicodeString text, const char16_t* run, const char16_t* by) {
    return text::collapsingRuns(std::move(text), icu::UnicodeString(run), icu::UnicodeString(by));
}

}  // namespace

std::string formatListsAndStructure(std::string_view input) {
    icu::UnicodeString text = text::fromUtf8(input);
    // An item ends at its comma or full stop and an "and" before the next ordinal word, so the
    // middle item is "build", not "build, and". The third item is taken lazily: one character, the
    // rest of it follows unchanged.
    if (auto ordinals = Regex::cached(
            R"(firstly?\s*,?\s*(.+?)(?:\.|,)?\s*(?:and\s+)?secondly?\s*,?\s*(.+?)(?:\.|,)?\s*(?:and\s+)?thirdly?\s*,?\s*(.+?)(?:\.|,)?)",
            kRegexCaseInsensitive))
        text = ordinals->replacingAll(text, icu::UnicodeString(u"\n1. $1\n2. $2\n3. $3"));
    if (auto needs = Regex::cached(R"(\bneed to (\w+),\s+(\w+),\s+and\s+(\w+))", kRegexCaseInsensitive))
        text = needs->replacingAll(text, icu::UnicodeString(u"need to:\n\u2022 $1\n\u2022 $2\n\u2022 $3"));
    if (auto following = Regex::cached(R"(\bthe following:\s+)", kRegexCaseInsensitive))
        text = following->replacingAll(text, icu::UnicodeString(u"the following:\n"));
    return text::toUtf8(text);
}

std::string insertParagraphBreaks(std::string_view input) {
    icu::UnicodeString text = text::fromUtf8(input);
    icu::UnicodeString lower = text::lowercased(text);
    for (std::string_view phrase : kParagraphTransitions) {
        const icu::UnicodeString phraseText = text::fromUtf8(phrase);
        if (lower.indexOf(text::lowercased(phraseText)) < 0) continue;
        auto regex = Regex::cached(std::string(R"((?<=\w[\.!?])\s+)") + Regex::escaped(phrase), kRegexCaseInsensitive);
        if (!regex) continue;
        icu::UnicodeString replacement(u"\n\n");
        replacement.append(text::uppercasedFirstCharacter(phraseText));
        // Literal text: the phrases hold no template characters, but escape them all the same.
        icu::UnicodeString next = regex->replacingAll(text, [&](const RegexMatch&) { return replacement; });
        if (next != text) {
            text = std::move(next);
            lower = text::lowercased(text);
        }
    }
    text = collapsed(std::move(text), u"\n\n\n", u"\n\n");
    return text::toUtf8(text);
}

std::string polishPunctuation(std::string_view input) {
    static const Regex fullStops = Regex::constant(R"(\.{2,})");
    icu::UnicodeString text = text::fromUtf8(input);
    text = fullStops.replacingAll(text, icu::UnicodeString(u"\u2026"));
    text = replacingText(std::move(text), u" \u2026", u"\u2026");
    text = replacingText(std::move(text), u"\u2026 ", u"\u2026");
    text = replacingText(std::move(text), u"--", u"\u2014");
    text = replacingText(std::move(text), u" - ", u"\u2014");
    for (const char16_t* mark : {u".", u",", u";", u":", u"?", u"!", u")", u"]", u"}"})
        text = replacingText(std::move(text), (std::u16string(u" ") + mark).c_str(), mark);
    for (const char16_t* mark : {u"(", u"[", u"{"})
        text = replacingText(std::move(text), (std::u16string(mark) + u" ").c_str(), mark);
    text = replacingText(std::move(text), u"??", u"?");
    text = replacingText(std::move(text), u"!!", u"!");
    text = replacingText(std::move(text), u",,", u",");
    text = replacingText(std::move(text), u"..", u".");
    text = replacingText(std::move(text), u".  ", u". ");
    text = replacingText(std::move(text), u"?  ", u"? ");
    text = replacingText(std::move(text), u"!  ", u"! ");
    return text::toUtf8(text);
}

bool isStructuredLine(std::string_view line) {
    const icu::UnicodeString u = text::fromUtf8(line);
    std::int32_t first = 0;
    std::int32_t before = 0;
    while (first < u.length() && text::isWhitespaceOrNewline(u.char32At(first))) {
        first += U16_LENGTH(u.char32At(first));
        ++before;
    }
    if (first >= u.length()) return false;
    if (u.startsWith(icu::UnicodeString(u"```"))) return true;
    const UChar32 c = u.char32At(first);
    if (c == u'>') return true;
    if (before >= 4) return true;
    const std::int32_t afterC = first + U16_LENGTH(c);
    const bool spaceOrEnd = afterC >= u.length() || u.charAt(afterC) == u' ';
    if ((c == u'-' || c == u'*' || c == u'+') && spaceOrEnd) return true;
    // A numbered item: a run of digits from the second character on, then "." or ")".
    if (u.length() < 2) return false;
    std::int32_t i = U16_LENGTH(u.char32At(0));
    bool sawDigit = u_isdigit(c) != 0;
    while (i < u.length() && u_isdigit(u.char32At(i))) {
        sawDigit = true;
        i += U16_LENGTH(u.char32At(i));
    }
    if (i >= u.length() || !sawDigit) return false;
    const UChar mark = u.charAt(i);
    if (mark != u'.' && mark != u')') return false;
    return i + 1 >= u.length() || u.charAt(i + 1) == u' ';
}

std::string finalWhitespaceCleanup(std::string_view input) {
    icu::UnicodeString text = text::fromUtf8(input);
    text = collapsed(std::move(text), u"  ", u" ");
    text = collapsed(std::move(text), u"\n\n\n", u"\n\n");
    icu::UnicodeString out;
    std::int32_t start = 0;
    while (true) {
        const std::int32_t nl = text.indexOf(u'\n', start);
        const std::int32_t end = nl < 0 ? text.length() : nl;
        const icu::UnicodeString line(text, start, end - start);
        if (start > 0) out.append(u'\n');
        out.append(isStructuredLine(text::toUtf8(line)) ? text::trimmedSpacesAndTabs(line)
                                                        : text::trimmedHorizontalWhitespace(line));
        if (nl < 0) break;
        start = nl + 1;
    }
    return text::toUtf8(text::trimmed(out));
}

}  // namespace vantrel
