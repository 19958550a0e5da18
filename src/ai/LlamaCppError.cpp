#include "ai/LlamaCppError.h"

#include "ai/ErrorText.h"

namespace vantrel {
namespace {

struct CaseText {
    const char* name;
    const char* description;
};

constexpr CaseText kCases[] = {
    {"modelLoadFailed", "Failed to load GGUF model: "},
    {"contextInitFailed", "Failed to init llama context: "},
    {"tokenizationFailed", "Tokenization failed: "},
    {"decodeFailed", "llama_decode returned "},
    {"samplerFailed", "Sampler failed: "},
    {"fileNotFound", "GGUF file not found: "},
    {"modelNotLoaded", "Model is not loaded"},
    {"contextNotInitialized", "Context is not initialized"},
};

bool hasText(LlamaCppError::Code code) {
    return code != LlamaCppError::Code::decodeFailed && code != LlamaCppError::Code::modelNotLoaded &&
           code != LlamaCppError::Code::contextNotInitialized;
}

}  // namespace

LlamaCppError::LlamaCppError(Code code, std::string message, std::int32_t decodeResult)
    : code_(code), message_(std::move(message)), decodeResult_(decodeResult) {
    description_ = kCases[static_cast<int>(code_)].description;
    if (code_ == Code::decodeFailed)
        description_ += std::to_string(decodeResult_);
    else if (hasText(code_))
        description_ += message_;
}

std::string LlamaCppError::caseName() const {
    std::string name = kCases[static_cast<int>(code_)].name;
    if (code_ == Code::decodeFailed) return name + "(" + std::to_string(decodeResult_) + ")";
    if (hasText(code_)) return name + "(" + quotedPayload(message_) + ")";
    return name;
}

}  // namespace vantrel
