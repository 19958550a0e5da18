#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The last two checks of the rule-based polisher, which compare the polished text (candidate)
// with what the user said (source).

// Guards against a collapse of the text (a candidate of two words or fewer left from a source of
// eleven or more gives the source back) and removes a stray single letter between two full stops.
// Reports only through the log.
std::string selfValidate(std::string_view candidate, std::string_view source);

struct SemanticValidation {
    std::string text;
    std::vector<std::string> warnings;
    bool reverted = false;  // `text` is the source
};

// Checks that facts survived: links, e-mail addresses, numbers, negations, likely names, and that
// no placeholder is left. A candidate that fails any of these is never returned: the source is,
// with the warnings saying why. Heavy shrinkage adds a warning and, down to three words or fewer,
// also gives the source back.
// Numbers, negations and names are looked for as `kept` has them: the source with what the speaker
// took back ("ten I mean twelve") left out; the source itself when not given.
SemanticValidation validateSemanticPreservation(std::string_view candidate, std::string_view source,
                                                std::optional<std::string_view> kept = std::nullopt);

// Words split at blanks (U+0020 only), empty pieces dropped.
std::size_t validatorWordCount(std::string_view text);

}  // namespace vantrel
