#pragma once

#include "rewrite/actions/RewriteAction.h"

#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// What goes to a language model with a text: the instruction, sent byte for byte, and the bounds
// on the answer's length relative to the text (a provider rejects an answer outside them).
struct RewriteRequest {
    std::string_view instruction;
    double maxLengthRatio;
    double minLengthRatio;
};

// Nothing for keepOriginal, which never reaches a model.
std::optional<RewriteRequest> rewriteRequest(RewriteAction action);
// A rewrite mode's prompt travels with these bounds.
inline constexpr double kCustomPromptMaxLengthRatio = 3.0;
inline constexpr double kCustomPromptMinLengthRatio = 0.2;

// The largest number of characters sent to a provider. The system model's window leaves room for
// the instructions and the answer; the local model reads long texts in chunks of its own.
int maxRewriteInputLength(bool systemModelAvailable, int systemContextTokens, bool localModelUsable);

// Two texts with equal keys differ only in letter case, surrounding white space and a trailing
// run of ".", "!" and "?".
std::string rewriteComparisonKey(std::string_view text);

// A text split where the input cap falls: `head` is what is rewritten, `tail` (starting with the
// white space that separated them) is put back unchanged after the rewrite, so a long selection
// never loses its end. The cut is made at the last paragraph break in the second half of the
// allowance, else at the last line break or sentence end, and only failing those between words.
struct CappedRewriteInput {
    std::string head;
    std::string tail;
    int totalCharacters = 0;
    int headCharacters = 0;
    // The head stops inside a sentence (no sentence end or line break fitted under the cap).
    bool midSentence = false;
    bool isCapped() const { return !tail.empty(); }
};
CappedRewriteInput capRewriteInput(std::string_view text, int cap);

// The rewritten head followed by the untouched tail. The tail keeps its separator, except that it
// starts a line of its own after a list (it would otherwise read as part of the last item); a
// head cut inside a sentence loses the final period the clean-up gave it, since the sentence goes
// on in the tail.
std::string joinRewrittenHead(std::string rewrittenHead, const CappedRewriteInput& capped);

// User-perceived characters, the unit of every count in rewrite logs and caps.
int characterCount(std::string_view text);

}  // namespace vantrel
