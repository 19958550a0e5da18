#pragma once

#include "app/LocalModelControl.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// What each downloadable tier fetches, in the enum's scan order.
struct LocalModelTierInfo {
    LocalModelTier tier;
    std::string_view repository;    // on the model hub
    std::string_view fileName;      // on the model hub; on disk every tier's file is kModelFileName
    std::uint64_t requiredFreeBytes;  // a download needs strictly more free space than this
};

inline constexpr std::array<LocalModelTierInfo, 2> kLocalModelTiers{{
    {LocalModelTier::lite, "lmstudio-community/SmolLM2-1.7B-Instruct-GGUF", "SmolLM2-1.7B-Instruct-Q4_K_M.gguf",
     1'468'006'400},
    {LocalModelTier::pro, "lmstudio-community/Qwen3-1.7B-GGUF", "Qwen3-1.7B-Q4_K_M.gguf", 1'782'579'200},
}};

// A tier's model on disk: <model root>/models/vantrel/<tier name>/model.gguf. Downloads already on
// users' disks live there, so these spellings never change.
inline constexpr std::string_view kModelsFolderName = "models";
inline constexpr std::string_view kOwnModelsFolderName = "vantrel";
inline constexpr std::string_view kModelFileName = "model.gguf";

// The public model hub the tiers' repositories live on; a download's base address is a setting of
// the downloader (ModelHub) so tests can point it elsewhere.
inline constexpr std::string_view kDefaultModelHubBaseURL = "https://huggingface.co/";

const LocalModelTierInfo& info(LocalModelTier tier);
// Exact decoding of a stored tier name.
std::optional<LocalModelTier> localModelTierFromRawValue(std::string_view raw);
// base + repository + "/resolve/main/" + file name, joined as plain strings (`base` ends in "/").
std::string downloadURL(LocalModelTier tier, std::string_view base = kDefaultModelHubBaseURL);

}  // namespace vantrel
