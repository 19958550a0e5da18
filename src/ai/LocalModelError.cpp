#include "ai/LocalModelError.h"

#include "ai/ErrorText.h"

namespace vantrel {
namespace {

struct CaseText {
    const char* name;
    const char* description;
};

constexpr CaseText kCases[] = {
    {"downloadFailedWithMessage", "Failed to download model: "},
    {"modelLoadFailedWithError", "Model load failed: "},
    {"notAvailable", "Vantrel AI is not available"},
    {"modelNotFound", "Model not found"},
    {"downloadFailed", "Failed to download model"},
    {"downloadCancelled", "Model download was cancelled"},
    {"insufficientDiskSpace", "Insufficient disk space for model download"},
    {"modelLoadFailed", "Failed to load model into memory"},
    {"inferenceFailed", "Model inference failed"},
    {"unsupportedHardware", "Vantrel AI requires a 64-bit processor with at least 8 GB of memory"},
    {"unsupportedSize", "Selected model size exceeds available RAM"},
    {"checksumMismatch", "Downloaded model failed integrity check"},
};

bool hasPayload(LocalModelError::Code code) {
    return code == LocalModelError::Code::downloadFailedWithMessage ||
           code == LocalModelError::Code::modelLoadFailedWithError;
}

}  // namespace

LocalModelError::LocalModelError(Code code, std::string payload)
    : code_(code), payload_(hasPayload(code) ? std::move(payload) : std::string()) {
    description_ = kCases[static_cast<int>(code_)].description;
    if (hasPayload(code_)) description_ += payload_;
}

std::string LocalModelError::caseName() const {
    std::string name = kCases[static_cast<int>(code_)].name;
    if (hasPayload(code_)) name += "(" + quotedPayload(payload_) + ")";
    return name;
}

}  // namespace vantrel
