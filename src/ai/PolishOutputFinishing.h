#pragma once

#include <string>

namespace vantrel {

// The last touches a local model's polish gets once its preamble is gone: trimmed, common
// misspellings corrected (the rule-based polisher's table), first letter capitalised, a terminal
// period where one belongs, double blanks collapsed, trimmed again. An empty text stays empty.
std::string finishPolishedText(const std::string& text);

}  // namespace vantrel
