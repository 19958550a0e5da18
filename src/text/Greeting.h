#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace vantrel::text {

// How many of a sentence's first words greet and name the one spoken to before the sentence proper
// ("hey jo are you free", "hi anna can you send it", "hello is anyone there"): 0, 1 or 2. A word after
// the greeting counts as a name only when "you" is asked right after it ("hey jo are you"): "hey sam
// did it again" may be a statement about sam, and "hey there is a problem" is one. Lower-case words.
std::size_t greetingLead(const std::vector<std::string_view>& firstWords);

}  // namespace vantrel::text
