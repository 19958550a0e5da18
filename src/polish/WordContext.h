#pragma once

#include <unicode/unistr.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vantrel {

// What surrounds a match: the rule tables use it to fire only where the words around a phrase show
// that the phrase means what the rule assumes ("advice you" is a verb after "I", a noun after "the").
// Offsets are UTF-16 positions in the text the pattern ran on.
class WordContext {
public:
    // ICU's `\w`: letters, marks, decimal digits, connector punctuation, the joiners.
    static bool isWordCharacter(UChar32 c);
    static bool isApostrophe(UChar32 c);

    // The word that ends at `offset`, lower-cased, when only spaces and tabs lie between; empty at
    // the start of the text or after punctuation, which ends the clause the word would belong to.
    // Apostrophes between letters belong to the word ("it's").
    static std::string previousWord(const icu::UnicodeString& text, std::int32_t offset);
    // The word before the previous one, under the same rules.
    static std::string secondPreviousWord(const icu::UnicodeString& text, std::int32_t offset);
    // The word that starts after `offset` (spaces and tabs skipped), lower-cased; empty when
    // punctuation, a line break or the end comes first.
    static std::string nextWord(const icu::UnicodeString& text, std::int32_t offset);
    // The word after the next one.
    static std::string secondNextWord(const icu::UnicodeString& text, std::int32_t offset);

    // Only spaces and tabs, then the end of the text, a line break or punctuation that closes a
    // clause (. , ; : ! ? … — ) ").
    static bool closesClause(const icu::UnicodeString& text, std::int32_t offset);
    // Only spaces and tabs back to the start of the text, a line break or a sentence end.
    static bool opensSentence(const icu::UnicodeString& text, std::int32_t offset);

    static bool isOneOf(std::string_view word, std::span<const std::string_view> words);
    // "it's", "that’s": the word ends in a contracted "is" / "are" / "am".
    static bool endsInContractedBe(std::string_view word);
};

// The rule tables' guards read as `isOneOf(previous, kPronouns)`.
inline bool isOneOf(std::string_view word, std::span<const std::string_view> words) {
    return WordContext::isOneOf(word, words);
}

}  // namespace vantrel
