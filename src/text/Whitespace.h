#pragma once

#include <unicode/unistr.h>

#include <string>
#include <string_view>

namespace vantrel::text {

// White space is Unicode's White_Space: the space separators (the blank, the no-break space,
// U+3000 and the other Zs characters), tab, and the line breaks U+000A to U+000D, U+0085, U+2028
// and U+2029. Every trim, split and blank test of the program uses this one rule, so the recogniser,
// the session and the scoring agree on what an empty or equal text is.
bool isWhitespaceOrNewline(UChar32 c);
bool isLineBreak(UChar32 c);
// Horizontal white space: tab and the space separators.
bool isHorizontalWhitespace(UChar32 c);
bool isSpaceOrTab(UChar32 c);

icu::UnicodeString trimmed(const icu::UnicodeString& text);
std::string trimmed(std::string_view utf8);
inline std::string trimmed(const char* utf8) { return trimmed(std::string_view(utf8)); }
icu::UnicodeString trimmedHorizontalWhitespace(const icu::UnicodeString& text);
std::string trimmedHorizontalWhitespace(std::string_view utf8);
inline std::string trimmedHorizontalWhitespace(const char* utf8) {
    return trimmedHorizontalWhitespace(std::string_view(utf8));
}
icu::UnicodeString trimmedSpacesAndTabs(const icu::UnicodeString& text);

// Empty or only white space.
bool isBlank(std::string_view utf8);

// The white space `utf8` starts with, and the white space after its last other character: the
// two around trimmed() make up the text again (a blank text is all leading white space).
std::string_view leadingWhitespace(std::string_view utf8);
std::string_view trailingWhitespace(std::string_view utf8);

// Trimmed, every line feed a space, then every pair of blanks one blank in a single pass (a run of
// four blanks leaves two).
std::string normalizedWhitespace(std::string_view utf8);

// Every run of blanks (U+0020) made one blank.
std::string collapsedBlankRuns(std::string_view utf8);

// Repeatedly replaces `run` by the shorter `replacement` until none is left ("  " -> " ").
icu::UnicodeString collapsingRuns(icu::UnicodeString text, const icu::UnicodeString& run,
                                  const icu::UnicodeString& replacement);

// Every occurrence of `from`, left to right and not overlapping, replaced by `to` in one pass.
icu::UnicodeString replacingEvery(const icu::UnicodeString& text, const icu::UnicodeString& from,
                                  const icu::UnicodeString& to);

}  // namespace vantrel::text
