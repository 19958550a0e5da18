/*
 * Looks up entries of the model size table by enum or stored text and builds a download address
 * from one.
 */
#include "ai/TamrinSize.h"

namespace vantrel {

const TamrinSizeInfo& info(TamrinSize size) {
    // The indexes rely on the table listing lite first.
    return kTamrinSizes[size == TamrinSize::lite ? 0 : 1];
}

std::optional<TamrinSize> tamrinSizeFromRawValue(std::string_view raw) {
    for (const auto& entry : kTamrinSizes)
        if (entry.rawValue == raw) return entry.size;
    return std::nullopt;
}

std::string downloadURL(TamrinSize size, std::string_view base) {
    const auto& entry = info(size);
    std::string url(base);
    url.append(entry.repository).append("/resolve/main/").append(entry.fileName);
    return url;
}

}  // namespace vantrel
