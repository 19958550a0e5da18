/*
 * Gives the polishing stages their shared string work: placeholder tokens, sentence splitting and
 * joining, the closing period, and checks on negations, names and emptied output. splitSentences()
 * cuts the text at end marks and hands each chunk to appendLines(), which cuts it again at line
 * breaks and builds the pieces with makeSentence(). joinSentences() writes the parts of each
 * sentence back in the same order, so a stage can change the words and leave the spacing alone.
 */
#include "polish/PolishUtilities.h"

#include "text/Structure.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>

namespace vantrel {
namespace {

// Capitalised words that open sentences, name days and months or greet: never taken for names.
constexpr std::array<std::string_view, 80> kLikelyNameExclusions{
    "I",         "We",       "You",     "He",        "She",       "They",     "It",       "This",  "That",   "The",
    "A",         "An",       "These",   "Those",     "After",     "Before",   "During",   "If",    "When",   "While",
    "Then",      "Now",      "Today",   "Tomorrow",  "Yesterday", "Morning",  "Evening",  "Night", "Monday", "Tuesday",
    "Wednesday", "Thursday", "Friday",  "Saturday",  "Sunday",    "January",  "February", "March", "April",  "May",
    "June",      "July",     "August",  "September", "October",   "November", "December", "First", "Second", "Third",
    "Fourth",    "Fifth",    "Last",    "Next",      "Also",      "And",      "But",      "Or",    "So",     "Yet",
    "However",   "Although", "Because", "Subject",   "Hi",        "Hello",    "Hey",      "Dear",  "Thanks", "Thank",
    "Please",    "Regards",  "Best",    "Sincerely", "Cheers",    "Sorry",    "From",     "To",    "Cc",     "Bcc",
};

constexpr UChar kTokenOpen = 0xE000;
constexpr UChar kTokenClose = 0xE001;

bool isPrivateUse(UChar32 c) { return c >= 0xE000 && c <= 0xF8FF; }

// The blanks in front of the chunk are kept apart from its words; those at its end, before the
// delimiter, are dropped. The chunk " Hello " with "." gives the lead " ", the text "Hello" and
// the delimiter ".".
Sentence makeSentence(const icu::UnicodeString& chunk, const icu::UnicodeString& delimiter,
                      const icu::UnicodeString& trailing) {
    int32_t lead = 0;
    while (lead < chunk.length() && text::isHorizontalWhitespace(chunk.char32At(lead)))
        lead += U16_LENGTH(chunk.char32At(lead));
    Sentence s;
    s.leadingWhitespace = text::toUtf8(icu::UnicodeString(chunk, 0, lead));
    s.text = text::toUtf8(text::trimmedHorizontalWhitespace(chunk));
    s.delimiter = text::toUtf8(delimiter);
    s.trailingWhitespace = text::toUtf8(trailing);
    return s;
}

// A line break ends a sentence as a full stop does: the words after a new line or paragraph start a
// sentence of their own, and a question's mark goes before the break, not after it. White space
// before the first words of `chunk` is kept with the sentence before, or as the next one's lead.
void appendLines(std::vector<Sentence>& sentences, const icu::UnicodeString& chunk, const icu::UnicodeString& delimiter,
                 const icu::UnicodeString& trailing) {
    // Holds blank pieces met before there is a sentence to attach them to; the first real sentence
    // takes them in front of its own lead.
    icu::UnicodeString lead;
    auto keepBlank = [&](const icu::UnicodeString& blank) {
        if (sentences.empty())
            lead += blank;
        else
            sentences.back().trailingWhitespace += text::toUtf8(blank);
    };
    auto append = [&](const icu::UnicodeString& piece, const icu::UnicodeString& mark,
                      const icu::UnicodeString& after) {
        // A piece without words makes no sentence, but its mark and break are kept. In "Hello\n."
        // the break ends "Hello", and the "." left over joins that sentence's trailing white
        // space.
        if (text::trimmedHorizontalWhitespace(piece).isEmpty()) return keepBlank(piece + mark + after);
        Sentence s = makeSentence(piece, mark, after);
        s.leadingWhitespace = text::toUtf8(lead) + s.leadingWhitespace;
        lead.remove();
        sentences.push_back(std::move(s));
    };
    int32_t start = 0;
    int32_t i = 0;
    while (i < chunk.length()) {
        if (!text::isLineBreak(chunk.char32At(i))) {
            i = chunk.moveIndex32(i, 1);
            continue;
        }
        // Blanks before the break go with the break; left in the piece they would be lost to
        // trimming.
        int32_t breakStart = i;
        while (breakStart > start && text::isHorizontalWhitespace(chunk.charAt(breakStart - 1))) --breakStart;
        // All white space after the break belongs to it, so blank lines make no empty sentences:
        // "one \n\n two" gives "one" with " \n\n " after it, then "two".
        int32_t end = i;
        while (end < chunk.length() && text::isWhitespaceOrNewline(chunk.char32At(end)))
            end = chunk.moveIndex32(end, 1);
        append(icu::UnicodeString(chunk, start, breakStart - start), {},
               icu::UnicodeString(chunk, breakStart, end - breakStart));
        start = i = end;
    }
    append(icu::UnicodeString(chunk, start), delimiter, trailing);
    // Only blanks and marks came and no sentence took them: a sentence with nothing but a lead
    // keeps them for joining.
    if (!lead.isEmpty()) sentences.push_back(Sentence{.leadingWhitespace = text::toUtf8(lead)});
}

}  // namespace

// Each of the five positions draws from its own range, so a token's start, kind, index and end
// cannot be mistaken for one another. Kind 2 with index 1234 gives U+E102, U+E20C (12) and U+E322
// (34) between the two marks. A negative index counts as 0, and the kind is held to 0 to 255.
icu::UnicodeString placeholderTokenUnicode(int kindCode, int index) {
    index = std::max(index, 0);
    icu::UnicodeString token;
    token.append(kTokenOpen);
    token.append(static_cast<UChar>(0xE100 + std::clamp(kindCode, 0, 0xFF)));
    token.append(static_cast<UChar>(0xE200 + std::min(index / 100, 99)));
    token.append(static_cast<UChar>(0xE300 + index % 100));
    token.append(kTokenClose);
    return token;
}

std::string placeholderToken(int kindCode, int index) { return text::toUtf8(placeholderTokenUnicode(kindCode, index)); }

bool containsPlaceholder(const icu::UnicodeString& text) {
    for (int32_t i = 0; i < text.length(); ++i)
        if (isPrivateUse(text.charAt(i))) return true;  // the area lies in the BMP: no surrogates
    return false;
}

bool containsPlaceholder(std::string_view text) {
    // U+E000..U+F8FF is EE 80 80 .. EF A3 BF in UTF-8.
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        const auto b1 = static_cast<unsigned char>(text[i + 1]);
        // EE with any second byte covers U+E000 to U+EFFF. EF goes on only to A3, which ends at
        // U+F8FF; A4 would begin U+F900, outside the area. The loop adds to i instead of
        // subtracting from size(), which would wrap around on a text shorter than two bytes.
        if (b0 == 0xEE && b1 >= 0x80 && b1 <= 0xBF) return true;
        if (b0 == 0xEF && b1 >= 0x80 && b1 <= 0xA3) return true;
    }
    return false;
}

// Punctuation by its Unicode category that belongs to the word before it and closes no sentence:
// "by 12%", "in C#", "6′".
constexpr std::array<UChar32, 7> kUnclosingPunctuation{u'%', 0x2030, 0x2031, u'#', 0x2032, 0x2033, 0x2034};

std::string ensureTerminalPeriod(std::string_view text) {
    if (text.empty()) return std::string(text);
    const icu::UnicodeString last = text::lastGrapheme(text::fromUtf8(text));
    // The first character of the last grapheme decides, so a variation selector or combining mark
    // after "!" does not hide the "!".
    const UChar32 c = last.char32At(0);
    const bool closes =
        std::find(kUnclosingPunctuation.begin(), kUnclosingPunctuation.end(), c) == kUnclosingPunctuation.end();
    // Unicode counts "%" and "#" as punctuation too, hence the second condition: "up 12%" gets its
    // period, while "(see below)" stays as it is.
    if ((U_GET_GC_MASK(c) & U_GC_P_MASK) && closes) return std::string(text);
    // "|" is a mathematical symbol by category, so the punctuation test above misses it.
    if (c == u']' || c == u'|') return std::string(text);
    if (text::looksStructured(text)) return std::string(text);
    return std::string(text) + ".";
}

bool isNegationRephrase(std::string_view source, std::string_view candidate) {
    static const Regex absolute = Regex::constant("\\b(?:nothing|nobody|none|nowhere)\\b");
    static const Regex indefinite = Regex::constant("\\b(?:anything|anybody|anyone|anywhere)\\b");
    static const Regex negation = Regex::constant(kNegationPattern);
    const icu::UnicodeString src = text::lowercased(text::fromUtf8(source));
    if (!absolute.matchesIn(src)) return false;
    const icu::UnicodeString cand = text::lowercased(text::fromUtf8(candidate));
    if (!indefinite.matchesIn(cand)) return false;
    return negation.matchesIn(cand);
}

std::vector<std::string> likelyNames(std::string_view text) {
    std::vector<std::string> names;
    // One ASCII capital and at least two small letters make a candidate, so "Al" and "NASA" do not
    // match. "Anna met Anna on Monday" gives "Anna" twice, and "Monday" falls to the exclusions.
    for (auto& word : regexMatches(text, "\\b[A-Z][a-z]{2,}\\b"))
        if (std::find(kLikelyNameExclusions.begin(), kLikelyNameExclusions.end(), word) == kLikelyNameExclusions.end())
            names.push_back(std::move(word));
    return names;
}

icu::UnicodeString nonEmptyStageOutput(const icu::UnicodeString& input, const icu::UnicodeString& output) {
    // An input that had no word itself is not brought back: the output then stands, even when
    // empty.
    if (!text::hasWordCharacter(output) && text::hasWordCharacter(input)) return input;
    return output;
}

std::string nonEmptyStageOutput(std::string_view input, std::string output) {
    if (!text::hasWordCharacter(text::fromUtf8(output)) && text::hasWordCharacter(text::fromUtf8(input)))
        return std::string(input);
    return output;
}

std::vector<Sentence> splitSentences(std::string_view input) {
    std::vector<Sentence> sentences;
    if (input.empty()) return sentences;
    const icu::UnicodeString text = text::fromUtf8(input);
    // Every run of marks splits, also inside a number: "3.5" becomes "3" with "." and then "5".
    // Nothing stands between them, so joining restores it, but a stage must not take each piece
    // for a whole sentence.
    auto delimiters = Regex::cached("([.!?]+|\\.{2,}|…+)");
    if (!delimiters) {
        Sentence whole;
        whole.text = text::toUtf8(text::trimmedHorizontalWhitespace(text));
        return {whole};
    }

    int32_t cursor = 0;
    for (const auto& m : delimiters->allMatches(text)) {
        const icu::UnicodeString chunk(text, cursor, m.start - cursor);
        int32_t after = m.end;
        while (after < text.length()) {
            const UChar32 c = text.char32At(after);
            // Stops at a line break, which stays for the next chunk. In "Hi. \nBye" the blank
            // trails "Hi", and appendLines() then adds the break to that same sentence before it
            // begins "Bye".
            if (text::isLineBreak(c) || !text::isWhitespaceOrNewline(c)) break;
            after += U16_LENGTH(c);
        }
        const icu::UnicodeString trailing(text, m.end, after - m.end);
        cursor = after;
        // The cursor has already moved on, so a mark with no words before it is dropped along with
        // the blanks after it: "Hi. . Bye" joins again as "Hi. Bye".
        if (text::trimmedHorizontalWhitespace(chunk).isEmpty()) continue;
        appendLines(sentences, chunk, m.group(text, 0), trailing);
    }
    if (cursor < text.length()) {
        const icu::UnicodeString rest(text, cursor);
        if (!text::trimmedHorizontalWhitespace(rest).isEmpty()) appendLines(sentences, rest, {}, {});
    }
    // A text of marks alone, such as "...", ends up here as one sentence without a delimiter, so a
    // text that is not empty gives at least one sentence.
    if (sentences.empty()) {
        Sentence whole;
        whole.text = text::toUtf8(text::trimmedHorizontalWhitespace(text));
        sentences.push_back(std::move(whole));
    }
    return sentences;
}

std::string joinSentences(const std::vector<Sentence>& sentences) {
    std::string out;
    for (const auto& s : sentences) {
        out += s.leadingWhitespace;
        out += s.text;
        out += s.delimiter;
        out += s.trailingWhitespace;
    }
    return out;
}

}  // namespace vantrel
