#pragma once

#include "app/Logger.h"

namespace vantrel {

// The log category of every language-model line, so a model's whole story reads in one place.
inline constexpr auto kLlm = Logger::Category::llm;

}  // namespace vantrel
