/*
 * Turns an error code and its optional text into the two strings other code reads, both looked up
 * in one table: the description, built once at construction, and the case name, built anew on each
 * call.
 */
#include "ai/LocalModelError.h"

#include "ai/ErrorText.h"
#include "platform/CodedError.h"

namespace vantrel {
namespace {

using Code = LocalModelError::Code;

// The first two descriptions end in a colon and a space because the constructor appends the
// payload to them. A new code needs its row here, and one that carries text must be named in
// hasPayload() as well.
constexpr platform::CodedErrorText<Code> kCases[] = {
    {Code::downloadFailedWithMessage, "downloadFailedWithMessage", "Failed to download model: "},
    {Code::modelLoadFailedWithError, "modelLoadFailedWithError", "Model load failed: "},
    {Code::notAvailable, "notAvailable", "Vantrel AI is not available"},
    {Code::modelNotFound, "modelNotFound", "Model not found"},
    {Code::downloadFailed, "downloadFailed", "Failed to download model"},
    {Code::downloadCancelled, "downloadCancelled", "Model download was cancelled"},
    {Code::insufficientDiskSpace, "insufficientDiskSpace", "Insufficient disk space for model download"},
    {Code::modelLoadFailed, "modelLoadFailed", "Failed to load model into memory"},
    {Code::inferenceFailed, "inferenceFailed", "Model inference failed"},
    {Code::unsupportedHardware, "unsupportedHardware", "Vantrel AI requires a 64-bit processor with at least 8 GB of memory"},
    {Code::unsupportedSize, "unsupportedSize", "Selected model size exceeds available RAM"},
    {Code::checksumMismatch, "checksumMismatch", "Downloaded model failed integrity check"},
};
static_assert(platform::textRowsInOrder(kCases));

bool hasPayload(LocalModelError::Code code) {
    return code == LocalModelError::Code::downloadFailedWithMessage ||
           code == LocalModelError::Code::modelLoadFailedWithError;
}

}  // namespace

// Text passed with a code that takes no payload is dropped, so it cannot make two errors of that
// code compare unequal.
LocalModelError::LocalModelError(Code code, std::string payload)
    : code_(code), payload_(hasPayload(code) ? std::move(payload) : std::string()) {
    // modelLoadFailedWithError with the payload "no bridge" reads "Model load failed: no bridge".
    description_ = platform::textRow(kCases, code_).description;
    if (hasPayload(code_)) description_ += payload_;
}

std::string LocalModelError::caseName() const {
    std::string name = platform::textRow(kCases, code_).caseName;
    if (hasPayload(code_)) name += "(" + quotedPayload(payload_) + ")";
    return name;
}

}  // namespace vantrel
