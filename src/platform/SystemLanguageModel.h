#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vantrel::platform {

// A failure of the model while it generates (a guardrail, a full context window, an unsupported
// language). Callers tell it apart from every other failure by its domain.
class LanguageModelGenerationError : public std::runtime_error {
public:
    enum class Kind { guardrailViolation, exceededContextWindowSize, unsupportedLanguageOrLocale, rateLimited, other };
    static constexpr std::string_view kDomain = "FoundationModels.LanguageModelSession.GenerationError";

    LanguageModelGenerationError(Kind kind, const std::string& description)
        : std::runtime_error(description), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// One conversation with the system model: no tools, no instructions, default generation options.
class LanguageModelSession {
public:
    virtual ~LanguageModelSession() = default;
    // Sends the prompt and waits for the whole answer. Throws LanguageModelGenerationError for a
    // generation failure and any other std::exception for everything else. Never call it on the
    // main thread.
    virtual std::string respond(const std::string& prompt) = 0;
};

// The operating system's on-device language model.
class SystemLanguageModel {
public:
    virtual ~SystemLanguageModel() = default;
    virtual bool isAvailable() const = 0;
    // Why the model cannot be used; empty while it is available.
    virtual std::string unavailableReason() const = 0;
    // The context window in tokens, when the system reports one.
    virtual std::optional<int> contextSize() const = 0;
    virtual std::shared_ptr<LanguageModelSession> makeSession() = 0;
};

// The Linux stand-in: there is no system language model on this platform, so it is never available
// and callers fall back to the other providers.
class UnavailableSystemLanguageModel final : public SystemLanguageModel {
public:
    static constexpr const char* kReason = "This system has no on-device language model";

    bool isAvailable() const override { return false; }
    std::string unavailableReason() const override { return kReason; }
    std::optional<int> contextSize() const override { return std::nullopt; }
    std::shared_ptr<LanguageModelSession> makeSession() override {
        throw std::runtime_error(kReason);
    }
};

}  // namespace vantrel::platform
