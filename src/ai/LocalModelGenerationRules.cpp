/*
 * Builds the prompts and token budgets for a generation and cuts the reasoning block from its
 * reply. The functions keep no state: a prompt passes through chatMessages() before it is
 * tokenized, and the cap from outputTokenCap() is then fitted to the context by safeMaxTokens().
 */
#include "ai/LocalModelGenerationRules.h"

#include "text/Unicode.h"
#include "text/Whitespace.h"
#include "text/Words.h"

#include <algorithm>

namespace vantrel::LocalModelGenerationRules {

std::string polishPrompt(const std::string& transcript, std::string_view instruction) {
    // The instruction follows the text, which makes it the "final instruction" that the lite
    // tier's system message refers to.
    std::string prompt = "TEXT:\n" + transcript + "\n\n";
    prompt.append(instruction).append("\n\nReturn only the edited text. No preamble.");
    return prompt;
}

std::string rewritePrompt(const std::string& text, std::string_view instruction) {
    std::string prompt = "TEXT:\n" + text + "\n\n";
    prompt.append(instruction).append("\n\nReturn only the rewritten text. No preamble.");
    return prompt;
}

std::vector<ChatMessage> chatMessages(const std::string& prompt, std::optional<LocalModelTier> tier) {
    if (tier == LocalModelTier::lite) return {{"system", std::string(kLiteSystemMessage)}, {"user", prompt}};
    if (tier == LocalModelTier::pro) return {{"user", prompt + "\n/no_think"}};
    return {{"user", prompt}};
}

int wordCount(const std::string& input) {
    return static_cast<int>(text::whitespaceWordCount(input));
}

int outputTokenCap(const std::string& input) {
    const long words = wordCount(input);
    // 100 words give 200, raised to 256 and doubled to 512; 1000 words give 4000; from 1024 words
    // on the result stays 4096.
    const long base = 2 * words > kMinimumCap ? 2 * words : kMinimumCap;
    return static_cast<int>(2 * base < kMaximumCap ? 2 * base : kMaximumCap);
}

int safeMaxTokens(int contextSize, int promptTokens, int cap) {
    // A context of 4096 and a prompt of 3900 leave 132, so a cap of 512 shrinks to 132.
    const int available = contextSize - promptTokens - kReservedContextTokens;
    return std::min(cap, available);
}

std::string stripReasoningBlock(const std::string& output) {
    static constexpr std::string_view kOpen = "<think>";
    static constexpr std::string_view kClose = "</think>";
    if (output.find(kOpen) == std::string::npos) return output;
    const std::size_t close = output.find(kClose);
    if (close == std::string::npos) return output;
    return text::toUtf8(text::trimmed(text::fromUtf8(output.substr(close + kClose.size()))));
}

}  // namespace vantrel::LocalModelGenerationRules
