#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::tinymodel {

enum class WeightType { f32, f16, q8_0, q4_k };

// What to make. The defaults give a model of a few hundred kilobytes that loads in milliseconds.
struct TinyModelOptions {
    std::uint32_t seed = 1;
    // When set, the model answers every ChatML prompt with exactly this text and then ends its turn.
    // Without it the weights are random and the model never ends a turn on its own, so a generation
    // always runs to its token cap.
    std::optional<std::string> script;
    // Ordinary pieces appended to the vocabulary (their ids come back in TinyModelInfo), for tests
    // that need a token with a known text.
    std::vector<std::string> extraTokens;
    // Filler pieces that grow the vocabulary to a realistic size (benchmarks).
    std::uint32_t paddingTokens = 0;
    std::uint32_t embeddingLength = 64;  // raised automatically when a long script needs more
    std::uint32_t layerCount = 2;
    std::uint32_t headCount = 4;
    std::uint32_t feedForwardLength = 128;
    std::uint32_t contextLength = 4096;
    WeightType weightType = WeightType::f32;
    std::string name = "vantrel-tiny";
};

struct TinyModelInfo {
    std::uint32_t vocabularySize = 0;
    std::uint32_t embeddingLength = 0;
    std::int32_t endOfTurnToken = 0;
    std::vector<std::int32_t> extraTokenIds;
    std::vector<std::int32_t> scriptTokenIds;  // the scripted answer, token by token
    std::uintmax_t fileSize = 0;
};

// Writes the model to `out` (replacing a regular file there, refusing anything else); throws
// std::runtime_error with the reason on failure, and leaves nothing of its own behind then.
TinyModelInfo writeTinyModel(const std::filesystem::path& out, const TinyModelOptions& options);

// The chat template stored in every model this maker writes.
constexpr const char* kChatMLTemplate =
    "{% for message in messages %}{{'<|im_start|>' + message['role'] + '\\n' + message['content'] + "
    "'<|im_end|>' + '\\n'}}{% endfor %}{% if add_generation_prompt %}{{ '<|im_start|>assistant\\n' }}"
    "{% endif %}";

}  // namespace vantrel::tinymodel
