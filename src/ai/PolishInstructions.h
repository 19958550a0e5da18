#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// The instruction each built-in rewrite action gives a language model. Both AI providers polish
// with the instruction of the context's `polishRewriteActionId`; the rewrite service sends the same
// texts for its actions.
struct PolishInstruction {
    std::string_view actionId;
    std::string_view text;
};

inline constexpr std::array<PolishInstruction, 9> kPolishInstructions{{
    {"fix_writing",
     "Fix spelling, grammar, word order, capitalization, and punctuation. Preserve all facts, names, numbers, and dates."},
    {"make_shorter",
     "Shorten by 30-60%. Remove filler and repetition. Preserve facts, names, numbers, dates, commitments, and asks."},
    {"make_longer",
     "Expand into a clearer, fuller version. Add only connective phrasing implied by the text. Do not invent facts, "
     "names, numbers, dates, or commitments."},
    {"sound_professional",
     "Make this clear, polished, and work-appropriate. Use direct language. Avoid corporate filler. Preserve facts, "
     "names, numbers, and dates."},
    {"sound_friendly",
     "Make this warm, natural, and conversational. Sound like a friendly colleague. Preserve meaning, facts, names, "
     "numbers, and dates."},
    {"sound_confident",
     "Make this confident and direct. Remove hedging where safe. Do not overstate claims. Preserve facts, names, "
     "numbers, and dates."},
    {"bullet_points",
     "Convert to concise bullet points. Use \"- \" at the start of each line. Preserve facts, names, numbers, dates, "
     "commitments, and asks."},
    {"key_takeaways",
     "Extract the key takeaways as short bullets. Use \"- \" at the start of each line. Preserve decisions, next "
     "steps, names, dates, and numbers."},
    {"keep_original",
     "Clean whitespace, add light punctuation, and apply safe capitalization. Preserve the original words. Do not "
     "rephrase, correct, or expand."},
}};

// The instruction for an action id; an absent id, or one naming no action, gets fix_writing's.
std::string_view polishInstruction(const std::optional<std::string>& actionId);

}  // namespace vantrel
