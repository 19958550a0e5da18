#include "dictation/QuestionForm.h"

#include "app/Logger.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"
#include "text/Words.h"

#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace vantrel {
namespace {

constexpr std::array<std::string_view, 6> kQuestionWords{"who", "what", "when", "where", "why", "how"};

// Openers of a transcript (auxiliaries and question words, including negative contractions).
constexpr std::array<std::string_view, 37> kTranscriptOpeners{
    "who",   "what",     "when",     "where",     "why",     "how",    "is",    "are",    "am",     "was",
    "were",  "do",       "does",     "did",       "can",     "could",  "would", "should", "will",   "won't",
    "have",  "has",      "had",      "may",       "might",   "didn't", "isn't", "aren't", "wasn't", "weren't",
    "can't", "couldn't", "wouldn't", "shouldn't", "haven't", "hasn't", "hadn't"};

// Openers of polished output: no negative contractions and no "won't".
constexpr std::array<std::string_view, 24> kPolishedOpeners{
    "who",  "what", "when", "where", "why",   "how",    "is",   "are",  "am",  "was", "were", "do",
    "does", "did",  "can",  "could", "would", "should", "will", "have", "has", "had", "may",  "might"};

// A question word followed by one of these opens a clause, not a question ("when I get home").
constexpr std::array<std::string_view, 7> kClauseSubjects{"i", "you", "we", "they", "he", "she", "it"};

// After an auxiliary, these make the inversion of a question ("did you", "is there").
constexpr std::array<std::string_view, 22> kPronounSubjects{
    "i",        "you",       "we",        "they",     "he",      "she",      "it",     "there",
    "this",     "that",      "these",     "those",    "someone", "somebody", "anyone", "anybody",
    "everyone", "everybody", "something", "anything", "y'all",   "ya"};

// ...and these a noun phrase subject ("is the meeting", "did your flight").
constexpr std::array<std::string_view, 10> kDeterminerSubjects{"the", "a",   "an",  "my",    "your",
                                                               "our", "his", "her", "their", "its"};

// Openers that also begin ordinary statements (imperatives "do it", "have a nice day"; "May is",
// "Will called"): only a personal pronoun after them makes a question.
constexpr std::array<std::string_view, 4> kAmbiguousOpeners{"do", "have", "may", "will"};
constexpr std::array<std::string_view, 7> kPersonalSubjects{"i", "you", "we", "they", "he", "she", "y'all"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

// The word with any trailing punctuation (comma, quote...) removed.
std::string bareWord(const std::string& word) {
    std::string w = word;
    while (!w.empty() && (w.back() == ',' || w.back() == ';' || w.back() == ':' || w.back() == '"' || w.back() == ')' ||
                          w.back() == '.'))
        w.pop_back();
    return w;
}

template <std::size_t N>
bool opensQuestion(std::string_view text, const std::array<std::string_view, N>& openers) {
    const std::string t = text::trimmed(text);
    if (t.empty()) return false;
    if (t.back() == '?') return true;
    const auto original = text::whitespaceWords(t);
    const auto words = text::whitespaceWords(text::lowercased(t));
    // A lone opening word is not an opening: the opener must be followed by more words.
    if (words.size() < 2 || words.size() != original.size()) return false;
    const std::string& first = words[0];
    if (!contains(openers, first)) return false;
    const std::string second = bareWord(words[1]);
    if (contains(kQuestionWords, first)) return !contains(kClauseSubjects, second);
    if (contains(kAmbiguousOpeners, first)) return contains(kPersonalSubjects, second);
    if (contains(kPronounSubjects, second) || contains(kDeterminerSubjects, second)) return true;
    // A name after the auxiliary ("Is John coming"), when the recognizer capitalised it.
    const std::string& secondOriginal = original[1];
    return !secondOriginal.empty() && secondOriginal[0] >= 'A' && secondOriginal[0] <= 'Z';
}

void replaceAll(icu::UnicodeString& text, const char* pattern, const char* replacement) {
    UErrorCode status = U_ZERO_ERROR;
    icu::RegexMatcher matcher(icu::UnicodeString(pattern), text, 0, status);
    if (U_FAILURE(status)) return;
    icu::UnicodeString out = matcher.replaceAll(icu::UnicodeString(replacement), status);
    if (U_SUCCESS(status)) text = out;
}

// The text cut after each ".", "!" or "?" that white space follows, and after each line break (a
// spoken "new line" or "new paragraph" ends what was said before it, punctuated or not); the
// white space stays with the sentence before it, so the pieces join back into the text.
std::vector<std::string> sentences(const std::string& text) {
    std::vector<std::string> out;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool lineBreak = text[i] == '\n' && i > begin;
        if (text[i] != '.' && text[i] != '!' && text[i] != '?' && !lineBreak) continue;
        const std::size_t gap = text::leadingWhitespace(std::string_view(text).substr(i + 1)).size();
        if (gap == 0 && !lineBreak) continue;
        const std::size_t j = i + 1 + gap;
        out.push_back(text.substr(begin, j - begin));
        begin = j;
        i = j - 1;
    }
    if (begin < text.size()) out.push_back(text.substr(begin));
    return out;
}

// The question mark goes on the sentences that ask, and only on them ("Can you send it. I need it
// today." asks once). Nothing when no sentence of a longer text reads as a question.
std::optional<std::string> markQuestions(const std::string& text, bool (*asks)(std::string_view)) {
    const auto pieces = sentences(text);
    if (pieces.size() <= 1) {
        if (!asks(text)) return std::nullopt;
        return QuestionForm::ensureQuestionMark(text);
    }
    std::string out;
    bool asked = false;
    for (const auto& piece : pieces) {
        const std::string sentence = text::trimmed(piece);
        if (!asks(sentence)) {
            out += piece;
            continue;
        }
        asked = true;
        out += QuestionForm::ensureQuestionMark(sentence);
        out += text::trailingWhitespace(piece);
    }
    if (!asked) return std::nullopt;
    return out;
}

}  // namespace

bool QuestionForm::isQuestion(std::string_view text) { return opensQuestion(text, kTranscriptOpeners); }

bool QuestionForm::looksLikeQuestion(std::string_view text) { return opensQuestion(text, kPolishedOpeners); }

std::string QuestionForm::ensureQuestionMark(std::string_view text) {
    std::string t = text::trimmed(text);
    if (t.empty()) return std::string(text);
    while (!t.empty() && (t.back() == '.' || t.back() == '!' || t.back() == '?')) t.pop_back();
    return t + "?";
}

std::string QuestionForm::fixAllCaps(std::string_view text) {
    const std::string t = text::trimmed(text);
    if (t.empty()) return std::string(text);
    const icu::UnicodeString u = text::fromUtf8(t);
    int letters = 0;
    int upper = 0;
    for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
        const UChar32 c = u.char32At(i);
        if (!u_isalpha(c)) continue;
        ++letters;
        if (u_islower(c)) return std::string(text);
        if (u_isupper(c)) ++upper;
    }
    if (letters < 4) return std::string(text);
    // Letters without case (ideographs) keep the share low, so such text is left alone.
    if (static_cast<double>(upper) / letters > 0.9) return sentenceCased(text::lowercased(t));
    return std::string(text);
}

std::string QuestionForm::sentenceCased(std::string_view text) {
    const icu::UnicodeString u = text::fromUtf8(text);
    icu::UnicodeString out;
    bool capitalise = true;
    for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
        const UChar32 c = u.char32At(i);
        if (capitalise && u_isalpha(c)) {
            icu::UnicodeString letter(c);
            out.append(letter.toUpper(icu::Locale::getRoot()));
            capitalise = false;
            continue;
        }
        out.append(c);
        if (c == '.' || c == '!' || c == '?' || c == '\n') capitalise = true;
    }
    replaceAll(out, "\\bi\\b", "I");
    replaceAll(out, "\\bi'", "I'");
    return text::toUtf8(out);
}

std::string QuestionForm::restoreQuestionForm(std::string_view polished, std::string_view transcript) {
    std::string result = fixAllCaps(polished);
    if (!isQuestion(transcript) && !markQuestions(std::string(transcript), &QuestionForm::isQuestion)) return result;
    if (auto marked = markQuestions(result, &QuestionForm::looksLikeQuestion)) return *marked;
    Logger::log("[WARNING] Polished output lost question form; restoring question-preserving fallback",
                Logger::Category::transcription, Logger::Type::Default);
    result = fixAllCaps(transcript);
    return markQuestions(result, &QuestionForm::isQuestion).value_or(ensureQuestionMark(result));
}

}  // namespace vantrel
