#pragma once

#include "polish/IntelligenceContext.h"
#include "rewrite/actions/RewriteAction.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The rule-based polisher as the rewrites use it: the full pipeline's text for a context.
using RewritePolisher = std::function<std::string(std::string_view text, const IntelligenceContext& context)>;

// A rewrite of the text for one action without any language model: the polisher run with a
// context adjusted to the action, then, for some actions, a few fixed text rules. Never fails;
// whether the result is usable is the rewrite service's decision. Pure apart from the polisher.
std::string ruleBasedRewrite(RewriteAction action, std::string_view text, const IntelligenceContext& context,
                             const RewritePolisher& polish);

// The pieces the actions are built from, exposed for their tests.
namespace rewrite_rules {

// Sentences ending at ".", "!" or "?" followed by white space; punctuation stays with its sentence.
std::vector<std::string> splitIntoRewriteSentences(std::string_view text);
// "Thanks!", "Thank you very much." and the like.
bool isCourtesySentence(std::string_view sentence);
bool isActionItemSentence(std::string_view sentence);
bool mentionsPriorityTopic(std::string_view sentence);
// Letters and apostrophes from the start ("it's-fine" gives "it's").
std::string leadingWord(std::string_view text);
// Trim, single blanks, a capital for a common sentence start, a final period unless the text ends
// in punctuation or looks structured.
std::string localFormat(std::string_view text);

}  // namespace rewrite_rules

}  // namespace vantrel
