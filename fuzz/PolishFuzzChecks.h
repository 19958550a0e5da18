#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::fuzz {

// Runs the protection, normalisation, speech-artifact and sentence stages on `input`, alone and
// chained as the polisher chains them, and checks what must hold for any text:
// - protecting and restoring gives the input back (with the user's words in their own spelling);
// - no placeholder character reaches an output unless the input had one;
// - no stage turns a text that has words into a blank one.
// Returns a description of the first broken rule, or nothing.
std::optional<std::string> checkPolishStages(std::string_view input);

}  // namespace vantrel::fuzz
