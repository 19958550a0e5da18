#pragma once

#include "ai/LlamaCppBridge.h"
#include "ai/LocalModelTiers.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::LocalModelGenerationRules {

inline constexpr int kReservedContextTokens = 64;
inline constexpr int kMinimumCap = 256;
inline constexpr int kMaximumCap = 4096;
inline constexpr int kPromptChunkTokens = 256;
inline constexpr float kPolishTemperature = 0.5f;
inline constexpr float kRewriteTemperature = 0.4f;
inline constexpr double kPolishMaxLengthRatio = 2.0;
inline constexpr double kPolishMinLengthRatio = 0.3;
inline constexpr std::string_view kLiteSystemMessage =
    "You edit text. Follow the final instruction exactly. Output only the edited text.";

std::string polishPrompt(const std::string& transcript, std::string_view instruction);
std::string rewritePrompt(const std::string& text, std::string_view instruction);

// How the loaded tier wants a prompt: lite gets a fixed system message, pro a "/no_think" line,
// an unknown tier the bare prompt.
std::vector<ChatMessage> chatMessages(const std::string& prompt, std::optional<LocalModelTier> tier);

// Runs of non-white-space characters.
int wordCount(const std::string& text);
// The caller's token cap from its input: 2 x words, at least 256, doubled, at most 4096.
int outputTokenCap(const std::string& input);
// Tokens a reply may use: the cap, but never more than the context has left after the prompt and
// the reserve. Below 1 when the prompt alone does not fit.
int safeMaxTokens(int contextSize, int promptTokens, int cap);

// A reasoning block ("<think>...</think>") is cut with everything before its end; the rest is
// trimmed. Text without a complete block comes back unchanged.
std::string stripReasoningBlock(const std::string& output);

}  // namespace vantrel::LocalModelGenerationRules
