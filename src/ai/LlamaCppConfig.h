#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vantrel {

// How a GGUF model is loaded and its context created.
struct LlamaCppConfig {
    std::string modelPath;
    std::uint32_t contextSize = 4096;     // tokens; used when kvSize is absent
    std::int32_t gpuLayers = 0;           // layers offloaded when useGpu is true
    std::int32_t threads = 0;             // 0: the active processor count, at least 1
    std::uint32_t parallelSequences = 1;
    bool useMmap = true;
    bool useMlock = false;
    bool useGpu = false;                  // false offloads nothing
    std::optional<std::uint32_t> kvSize;  // when present, the context length instead of contextSize
};

}  // namespace vantrel
