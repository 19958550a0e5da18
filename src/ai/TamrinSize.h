#pragma once

#include "app/LocalModelControl.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// The two downloadable local model tiers, in scan order: wherever the engine looks for the first
// tier on disk it tries lite, then pro.
enum class TamrinSize { lite, pro };

struct TamrinSizeInfo {
    TamrinSize size;
    std::string_view rawValue;
    std::string_view repository;    // on the model hub
    std::string_view fileName;
    std::uint64_t requiredFreeBytes;  // a download needs strictly more free space than this
};

inline constexpr std::array<TamrinSizeInfo, 2> kTamrinSizes{{
    {TamrinSize::lite, "lite", "lmstudio-community/SmolLM2-1.7B-Instruct-GGUF", "SmolLM2-1.7B-Instruct-Q4_K_M.gguf",
     1'468'006'400},
    {TamrinSize::pro, "pro", "lmstudio-community/Qwen3-1.7B-GGUF", "Qwen3-1.7B-Q4_K_M.gguf", 1'782'579'200},
}};

// The public model hub the tiers' repositories live on; a download's base address is a setting of
// the downloader (ModelHub) so tests can point it elsewhere.
inline constexpr std::string_view kDefaultModelHubBaseURL = "https://huggingface.co/";

const TamrinSizeInfo& info(TamrinSize size);
inline std::string_view rawValue(TamrinSize size) { return info(size).rawValue; }
// Exact decoding of a stored raw value.
std::optional<TamrinSize> tamrinSizeFromRawValue(std::string_view raw);
// The tier the settings field `mlTamrinModelSize` selects: exactly "lite" is lite, anything else pro.
inline TamrinSize selectedTamrinSize(std::string_view setting) {
    return setting == "lite" ? TamrinSize::lite : TamrinSize::pro;
}
// base + repository + "/resolve/main/" + file name, joined as plain strings (`base` ends in "/").
std::string downloadURL(TamrinSize size, std::string_view base = kDefaultModelHubBaseURL);

inline LocalModelTier toLocalModelTier(TamrinSize size) {
    return size == TamrinSize::lite ? LocalModelTier::lite : LocalModelTier::pro;
}
inline TamrinSize toTamrinSize(LocalModelTier tier) {
    return tier == LocalModelTier::lite ? TamrinSize::lite : TamrinSize::pro;
}

}  // namespace vantrel
