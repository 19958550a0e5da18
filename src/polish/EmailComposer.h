#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// A dictated message laid out as an e-mail: a subject line taken from the first sentence, a
// greeting (the one dictated, or "Hi,"), the sentences one per line, an "Action Items:" list when
// the message asks for two or more things, and "Best regards" unless the message already signs
// off. Sentences keep their end punctuation.
std::string composeEmail(std::string_view text);

// How many of the request phrases ("please", "could you", "i need you to", "can you", "would you")
// a sentence contains.
int countRequestPhrases(std::string_view sentence);

}  // namespace vantrel
