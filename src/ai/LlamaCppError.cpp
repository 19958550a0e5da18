#include "ai/LlamaCppError.h"

#include "ai/ErrorText.h"
#include "platform/CodedError.h"

namespace vantrel {
namespace {

using Code = LlamaCppError::Code;

constexpr platform::CodedErrorText<Code> kCases[] = {
    {Code::modelLoadFailed, "modelLoadFailed", "Failed to load GGUF model: "},
    {Code::contextInitFailed, "contextInitFailed", "Failed to init llama context: "},
    {Code::tokenizationFailed, "tokenizationFailed", "Tokenization failed: "},
    {Code::decodeFailed, "decodeFailed", "llama_decode returned "},
    {Code::samplerFailed, "samplerFailed", "Sampler failed: "},
    {Code::fileNotFound, "fileNotFound", "GGUF file not found: "},
    {Code::modelNotLoaded, "modelNotLoaded", "Model is not loaded"},
    {Code::contextNotInitialized, "contextNotInitialized", "Context is not initialized"},
};
static_assert(platform::textRowsInOrder(kCases));

bool hasText(LlamaCppError::Code code) {
    return code != LlamaCppError::Code::decodeFailed && code != LlamaCppError::Code::modelNotLoaded &&
           code != LlamaCppError::Code::contextNotInitialized;
}

}  // namespace

LlamaCppError::LlamaCppError(Code code, std::string message, std::int32_t decodeResult)
    : code_(code), message_(std::move(message)), decodeResult_(decodeResult) {
    description_ = platform::textRow(kCases, code_).description;
    if (code_ == Code::decodeFailed)
        description_ += std::to_string(decodeResult_);
    else if (hasText(code_))
        description_ += message_;
}

std::string LlamaCppError::caseName() const {
    std::string name = platform::textRow(kCases, code_).caseName;
    if (code_ == Code::decodeFailed) return name + "(" + std::to_string(decodeResult_) + ")";
    if (hasText(code_)) return name + "(" + quotedPayload(message_) + ")";
    return name;
}

}  // namespace vantrel
