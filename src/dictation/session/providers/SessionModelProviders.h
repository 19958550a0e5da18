#pragma once

#include "dictation/session/SessionPorts.h"

#include <functional>
#include <memory>
#include <string>

namespace vantrel::SessionModelProviders {

// The system language model (unavailable on this platform, so every question says so).
std::shared_ptr<session::SystemModelPolisher> systemModel();

// The on-device llama.cpp model; `modelSize` reads the tier setting ("lite" or "pro") at each
// question, so a change of tier is seen by the next dictation.
std::shared_ptr<session::LocalModelPolisher> localModel(std::function<std::string()> modelSize);

// Starts the background warm-up of the AI providers unless one is running.
void warmUp();

}  // namespace vantrel::SessionModelProviders
