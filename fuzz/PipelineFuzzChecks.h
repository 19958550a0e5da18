#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::fuzz {

// Runs the whole rule-based polisher on `input` under several requests (each tone and
// conciseness, jargon simplified and explained, punctuation left alone, a password field) and
// checks what must hold for any text:
// - no placeholder character reaches the output unless the input had one;
// - a text that has words never comes back blank, and the output is trimmed;
// - every web and e-mail address of the input is in the output, character for character;
// - the confidence lies in [0, 1] and is 0 only with a warning that says why;
// - text for a password field comes back exactly as it went in.
// Returns a description of the first broken rule, or nothing.
std::optional<std::string> checkRuleBasedPipeline(std::string_view input);

}  // namespace vantrel::fuzz
