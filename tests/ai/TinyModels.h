#pragma once

#include "tinymodel/TinyModel.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace vantrel::testing {

// The models the build makes for the llm tests (see tests/ai/CMakeLists.txt).
inline std::filesystem::path builtModel(const std::string& name) {
    const char* dir = std::getenv("VANTREL_BINARY_DIR");
    if (!dir) throw std::runtime_error("VANTREL_BINARY_DIR is not set");
    return std::filesystem::path(dir) / "models" / name;
}
inline std::filesystem::path tinyRandomModel() { return builtModel("tiny-random.gguf"); }
// Answers every prompt with kTinyScriptedAnswer.
inline std::filesystem::path tinyScriptedModel() { return builtModel("tiny-scripted.gguf"); }
inline constexpr const char* kTinyScriptedAnswer = "The meeting is at noon.";

// A scripted model with an answer of the test's own, written into `folder`.
inline std::filesystem::path makeScriptedModel(const std::filesystem::path& folder, const std::string& answer,
                                               const std::string& name = "scripted.gguf") {
    tinymodel::TinyModelOptions options;
    options.script = answer;
    const auto path = folder / name;
    tinymodel::writeTinyModel(path, options);
    return path;
}

}  // namespace vantrel::testing
