#pragma once

namespace vantrel {

// Whether the platform generation is one whose system can offer an on-device language model (on
// macOS: 26.0 or later). The platform layer in use is always of the current generation, so the
// answer rests on the model itself.
constexpr bool platformGenerationSupportsSystemLanguageModel() { return true; }

// Whether the system's own on-device language model can be used right now.
class SystemLanguageModelAvailability {
public:
    virtual ~SystemLanguageModelAvailability() = default;
    virtual bool isAvailable() = 0;
};

// Linux offers no system language model.
class UnavailableSystemLanguageModel final : public SystemLanguageModelAvailability {
public:
    bool isAvailable() override { return false; }
};

}  // namespace vantrel
