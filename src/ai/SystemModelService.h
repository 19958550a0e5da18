#pragma once

#include "ai/SystemModelDiagnostics.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace vantrel {

struct IntelligenceContext;

// Polishes and rewrites with the operating system's on-device language model (the platform's
// SystemLanguageModel). It builds the prompt, fits the input to the model's context, sends one
// request in a fresh session and passes the answer through the output guards; every failure, a
// rejected answer included, is thrown for the caller to fall back. polish and rewrite block until
// the answer is in: call them off the main thread. Several may run at once.
class SystemModelService {
public:
    static constexpr int kPolishReserveTokens = 800;
    static constexpr int kFallbackContextTokens = 4096;
    static constexpr int kMinimumTokenBudget = 512;
    static constexpr int kCharactersPerToken = 4;

    struct BudgetedText {
        std::string text;
        bool truncated = false;
    };

    static SystemModelService& shared();
    static void installShared(std::shared_ptr<SystemModelService> service);
    explicit SystemModelService(std::shared_ptr<SystemModelDiagnostics> diagnostics);

    // The cached availability of the system model; the first read asks the model and logs.
    bool isAvailable();
    // Forgets the cached answer so the next read asks again (on activation, after a timeout).
    void invalidateAvailabilityCache();

    // Throws IntelligenceError, or the model's own error for a failed rewrite.
    std::string polish(const std::string& text, const IntelligenceContext& context);
    std::string rewrite(const std::string& text, const std::string& instruction, double maxLengthRatio,
                        double minLengthRatio);

    BudgetedText fitToContextBudget(const std::string& text, int reserveTokens);
    static std::string removeControlCharacters(const std::string& text);
    // The model's context in tokens (4096 when it does not say).
    int contextSize() const;

private:
    enum class Mode { polish, rewrite };
    std::string request(const std::string& prompt, const std::string& text, Mode mode, double maxRatio, double minRatio);
    std::string handleAnswer(const std::string& answer, const std::string& text, Mode mode, double maxRatio,
                             double minRatio);
    void finishInFlight();

    std::shared_ptr<SystemModelDiagnostics> diagnostics_;
    std::atomic<int> cachedIsAvailable_{-1};  // -1 unset, 0 false, 1 true
    std::mutex sessionLock_;                  // guards inFlightCount_ only
    int inFlightCount_ = 0;
};

}  // namespace vantrel
