#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// The layout stages of the rule-based polisher: spoken enumerations as lists, paragraph breaks,
// punctuation spacing and the final white-space cleanup.

// "firstly A, secondly B, and thirdly C" as a numbered list; "need to A, B, and C" as bullets;
// a line break after "the following:".
std::string formatListsAndStructure(std::string_view text);

// A blank line before a transition phrase that opens a sentence ("However", "In summary",
// "Meanwhile").
std::string insertParagraphBreaks(std::string_view text);

// Ellipses and dashes as their own characters, no blank before closing marks or after opening
// brackets, doubled marks single.
std::string polishPunctuation(std::string_view text);

// Single blanks, at most one empty line in a row, every line trimmed, the whole trimmed.
std::string finalWhitespaceCleanup(std::string_view text);

// Markdown-like structure: a code fence, a quote, an indented line, a bullet or a numbered item.
bool isStructuredLine(std::string_view line);

}  // namespace vantrel
