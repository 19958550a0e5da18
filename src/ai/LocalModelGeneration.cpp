// Generation with the loaded model: prompts, token budgets, the sampling loop and the guards that
// keep unusable output from ever being pasted.
#include "ai/LocalModelService.h"

#include "ai/LlamaCppError.h"
#include "ai/LlmLog.h"
#include "ai/LocalModelGenerationRules.h"
#include "ai/PolishInstructions.h"
#include "ai/PolishOutputFinishing.h"
#include "ai/output/LLMOutputSanitizer.h"
#include "app/Logger.h"
#include "polish/IntelligenceContext.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"

#include <charconv>
#include <exception>

namespace vantrel {
namespace {

using Code = LocalModelError::Code;
namespace Rules = LocalModelGenerationRules;

// Counts graphemes, not bytes, so an accented letter stored as two UTF-8 bytes counts once and the
// length ratios treat all scripts by what the reader sees.
std::int64_t characterCount(const std::string& s) { return text::graphemeCount(text::fromUtf8(s)); }

// Dictated text stays out of the log: lines that would quote it carry its length instead.
std::string lengthNote(const std::string& s) { return std::to_string(characterCount(s)) + " chars"; }

// Without a precision, to_chars writes the fewest digits that read back as the same float: 0.4f is
// logged as 0.4. It adds no terminating zero, so the string is built from the returned end
// pointer.
std::string shortest(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Trimmed, and without one pair of straight double quotes wrapped around the whole answer.
std::string unwrapped(const std::string& raw) {
    std::string out = text::trimmed(raw);
    // In a reply of one lone quote, front and back are the same character; the size test turns
    // that into an empty string, while "Hi" in quotes becomes Hi.
    if (!out.empty() && out.front() == '"' && out.back() == '"') out = out.size() >= 2 ? out.substr(1, out.size() - 2) : "";
    return out;
}

// The warnings for one kind of request, one per check in guardOutput(), so polish and rewrite
// share the checks but can be told apart in the log.
struct GuardLines {
    const char* lengthGuard;
    const char* assistant;
    const char* refusal;
    const char* validation;
};

constexpr GuardLines kPolishGuards{"Vantrel AI polish failed length guard", "Vantrel AI appears to be acting as assistant",
                                   "Vantrel AI returned a refusal response", "Vantrel AI polish failed output validation"};
constexpr GuardLines kRewriteGuards{"Vantrel AI rewrite failed length guard",
                                    "Vantrel AI appears to be acting as assistant on rewrite",
                                    "Vantrel AI returned a refusal on rewrite", "Vantrel AI rewrite failed output validation"};

// The checks share one error code, so the caller learns only that the output was unusable; which
// check failed stands in the log line written just before.
[[noreturn]] void rejectOutput() { throw LocalModelError(Code::inferenceFailed); }

// Returns only if the output passes the length, assistant, refusal and validation checks, in that
// order; the first failure logs and throws. An empty input skips the length check, since there is
// nothing to measure against, but not the others.
void guardOutput(const std::string& output, const std::string& input, double maxRatio, double minRatio,
                 const GuardLines& lines, bool polish) {
    if (!input.empty()) {
        const auto n = static_cast<double>(characterCount(input));
        const auto m = characterCount(output);
        // Both bounds are cut to whole characters and are themselves allowed. With ratios 2.0 and
        // 0.3, an input of 25 characters accepts 7 (from 7.5) to 50. For 3 characters the lower
        // bound becomes 0, so very short inputs have no effective minimum.
        const auto upper = static_cast<std::int64_t>(maxRatio * n);
        const auto lower = static_cast<std::int64_t>(minRatio * n);
        if (m > upper || m < lower) {
            Logger::warning(m > upper ? "AI output suspiciously longer than input, returning original"
                                      : "AI output suspiciously short, returning original",
                            kLlm);
            Logger::warning(lines.lengthGuard, kLlm);
            rejectOutput();
        }
    }
    if (LLMOutputSanitizer::isAssistantReply(output)) {
        Logger::warning(lines.assistant, kLlm);
        rejectOutput();
    }
    if (LLMOutputSanitizer::isRefusal(output)) {
        Logger::warning(lines.refusal, kLlm);
        rejectOutput();
    }
    const bool valid = polish ? LLMOutputSanitizer::validatePolishOutput(output, input)
                              : LLMOutputSanitizer::validateRewriteOutput(output, input);
    if (!valid) {
        Logger::warning(lines.validation, kLlm);
        rejectOutput();
    }
}

}  // namespace

// Runs one prompt through the loaded model and blocks until the reply is finished. It returns a
// reply the model itself ended, or throws; a partial one never reaches the caller. Both polish and
// rewrite go through here.
std::string LocalModelService::generate(const std::string& prompt, int maxTokens, float temperature,
                                            const std::function<bool()>& shouldStop) {
    // One generation at a time: two would interleave their steps on the one context.
    std::lock_guard one(generationMutex_);
    // This copy of the pointer keeps the model alive for the whole call: an unloadModel() in the
    // meantime drops only the service's own reference.
    const std::shared_ptr<LlamaCppBridge> bridge = currentBridge();
    if (!bridge) {
        Logger::error("generate() failed: bridge is nil", kLlm);
        throw LocalModelError(Code::notAvailable);
    }
    const auto messages = Rules::chatMessages(prompt, loadedTier());

    std::optional<std::vector<LlamaToken>> tokens;
    try {
        tokens = bridge->tokenizeConversation(messages, true);
    } catch (const LlamaCppError&) {
        tokens.reset();
    }
    // A tokenizer error and an empty token list end the same way, since neither leaves anything to
    // decode.
    if (!tokens || tokens->empty()) throw LocalModelError(Code::inferenceFailed);

    const int promptTokens = static_cast<int>(tokens->size());
    const int safeMaxTokens = Rules::safeMaxTokens(static_cast<int>(bridge->contextLength()), promptTokens, maxTokens);
    // The prompt and the reserve already fill the context, so this gives up before any model work
    // is done.
    if (safeMaxTokens < 1) {
        Logger::warning("Vantrel AI prompt exceeds context window; aborting", kLlm);
        throw LocalModelError(Code::inferenceFailed);
    }
    Logger::info("generate() promptTokens=" + std::to_string(promptTokens) + ", safeMaxTokens=" +
                     std::to_string(safeMaxTokens) + ", temperature=" + shortest(temperature),
                 kLlm);

    // Each step is its own dispatch, so other work on the queue can run between tokens. Errors
    // thrown on the queue are carried back here.
    auto onQueue = [this](auto&& step) {
        // The exception is caught inside the closure, so it does not unwind through the queue's
        // own code, and is thrown again on the calling thread once sync() has returned.
        std::exception_ptr failure;
        serviceQueue_->sync([&] {
            try {
                step();
            } catch (...) {
                failure = std::current_exception();
            }
        });
        if (failure) std::rethrow_exception(failure);
    };

    // A generation whose caller gave up (time budget spent, dictation superseded) stops inside the
    // model's computation as well as between tokens: it holds the model, and the next request waits.
    const auto stopRequested = [&shouldStop] { return shouldStop && shouldStop(); };
    struct AbortCheck {
        LlamaCppBridge& bridge;
        ~AbortCheck() { bridge.setAbortCheck({}); }
    };
    std::optional<AbortCheck> abortCheck;
    if (shouldStop) {
        onQueue([&] { bridge->setAbortCheck(stopRequested); });
        abortCheck.emplace(AbortCheck{*bridge});
    }
    // Logs and builds the error but does not throw it; each use has to write "throw stopped()".
    auto stopped = [&] {
        Logger::warning("Vantrel AI generation stopped: its request was abandoned", kLlm);
        return LocalModelError(Code::inferenceFailed);
    };

    onQueue([&] {
        // Every request starts from an empty context: earlier prompts must neither fill it nor leak
        // into this answer.
        bridge->clearMemory();
        // The prompt is decoded in pieces of at most 256 tokens with a stop check before each: 600
        // tokens go in as 256, 256 and 88. All pieces share one dispatch, so other work on the
        // queue waits for the whole prompt.
        for (int at = 0; at < promptTokens; at += Rules::kPromptChunkTokens) {
            if (stopRequested()) throw stopped();
            const int count = std::min(Rules::kPromptChunkTokens, promptTokens - at);
            if (const std::int32_t result = bridge->decode(tokens->data() + at, count); result != 0) {
                // A non-zero result after the caller gave up is reported as an abandoned request,
                // not as a decode failure. The loop's result below is sorted out in the same
                // order.
                if (stopRequested()) throw stopped();
                throw LlamaCppError::decodeFailed(result);
            }
        }
        // Set for each request, because polish (0.5) and rewrite (0.4) use the same bridge at
        // different temperatures.
        bridge->configureSampler(temperature);
    });

    // The answer is collected as bytes and decoded once: a character whose bytes are spread over
    // several tokens comes out whole. One dispatch per token (sample, accept, decode), so an
    // unload or a status check waits at most one token.
    enum class Step { next, ended, capped, decodeFailed };
    std::string bytes;
    // Counts tokens that were both added to the reply and decoded; the end token is not among
    // them.
    int produced = 0;
    Step step = Step::next;
    while (step == Step::next) {
        if (stopRequested()) throw stopped();
        onQueue([&] {
            LlamaToken token = bridge->sample();
            if (bridge->isEndOfGeneration(token)) {
                bridge->accept(token);
                step = Step::ended;
                return;
            }
            // Tested only after one more token was sampled and found not to end the reply. With a
            // cap of 132, a reply of exactly 132 tokens is complete if the 133rd sample is the end
            // token, and capped otherwise.
            if (produced == safeMaxTokens) {
                step = Step::capped;
                return;
            }
            bytes += bridge->tokenBytes(token, false);
            bridge->accept(token);
            // The token is fed back so that the next sample() follows on from it.
            if (bridge->decode(&token, 1) != 0) {
                step = Step::decodeFailed;
                return;
            }
            ++produced;
        });
    }
    if (step == Step::capped) {
        // A reply cut short is not the model's answer; it must never be pasted.
        Logger::warning("Vantrel AI hit output token cap (produced=" + std::to_string(safeMaxTokens) +
                            ", safeMaxTokens=" + std::to_string(safeMaxTokens) + ") \xE2\x80\x94 possible runaway output",
                        kLlm);
        throw LocalModelError(Code::inferenceFailed);
    }
    if (step == Step::decodeFailed && stopRequested()) throw stopped();
    if (step == Step::decodeFailed) {
        Logger::warning("Vantrel AI decode returned non-zero mid-generation", kLlm);
        throw LocalModelError(Code::inferenceFailed);
    }
    // Tokens spent on a reasoning block count towards the cap although the block is cut here, so a
    // large produced count can go with a short output in the log.
    const std::string output = Rules::stripReasoningBlock(text::toUtf8(text::fromUtf8(bytes)));
    Logger::info("generate() complete. produced=" + std::to_string(produced) +
                     ", outputLength=" + std::to_string(characterCount(output)),
                 kLlm);
    return output;
}

// Polishes a dictated text, but only with a model already in memory: it throws modelNotFound
// rather than make the dictation wait for a load.
std::string LocalModelService::polishText(const std::string& text, const IntelligenceContext& context,
                                              const std::function<bool()>& shouldStop) {
    const bool loaded = isModelLoaded();
    // Goes into the log line only; whether to proceed depends on the loaded flag alone.
    const bool available = isModelAvailable(localModelTierFromSetting(dependencies_.settings->current().localModelTier));
    Logger::info(std::string(" polishText called. isModelLoaded=") + (loaded ? "true" : "false") +
                     ", isModelAvailable=" + (available ? "true" : "false"),
                 kLlm);
    if (!loaded) {
        Logger::warning("Vantrel AI polish requested but model is not loaded in memory \xE2\x80\x94 skipping cold load", kLlm);
        throw LocalModelError(Code::modelNotFound);
    }
    // The idle time restarts when the request begins, not when its reply is done.
    markUsed();
    const std::string prompt = Rules::polishPrompt(text, polishInstruction(context.polishRewriteActionId));
    const std::string raw = generate(prompt, Rules::outputTokenCap(text), Rules::kPolishTemperature, shouldStop);

    Logger::info(" polishText raw output (before sanitize): " + lengthNote(raw), kLlm);
    const std::string output = cleanPolishOutput(raw, text);
    Logger::info(" polishText after stripPreamble: " + lengthNote(output), kLlm);
    // The cleaned text is what gets measured, so wrapping quotes and a stripped preamble do not
    // count towards the length ratios.
    guardOutput(output, text, Rules::kPolishMaxLengthRatio, Rules::kPolishMinLengthRatio, kPolishGuards, true);
    Logger::info("Vantrel AI polish complete: " + lengthNote(output), kLlm);
    return output;
}

std::string LocalModelService::cleanPolishOutput(const std::string& raw, const std::string& text) const {
    // The quotes come off first, so that a preamble inside them stands at the very start of what
    // stripPreamble() receives. An empty result skips the finishing step and is left for
    // guardOutput() to judge.
    std::string output = LLMOutputSanitizer::stripPreamble(unwrapped(raw), text);
    return output.empty() ? output : finishPolishedText(output);
}

std::string LocalModelService::rewriteText(const std::string& text, const std::string& instruction,
                                               double maxLengthRatio, double minLengthRatio) {
    // Unlike polish, a rewrite loads a cached model on demand and waits for it. It does not
    // download one.
    if (!isModelLoaded()) {
        const auto tier = cachedTierFor("rewrite");
        if (!tier) {
            onMain([settings = dependencies_.settings] { settings->setDownloaded(false); });
            Logger::warning("Vantrel AI rewrite requested but no model tier is downloaded", kLlm);
            throw LocalModelError(Code::modelNotFound);
        }
        Logger::info("Auto-loading Vantrel AI model for rewrite...", kLlm);
        loadModel(*tier, false);
    }
    markUsed();
    // No stop check is passed, so a rewrite runs until the model ends its reply, the cap is
    // reached or a decode fails.
    const std::string raw =
        generate(Rules::rewritePrompt(text, instruction), Rules::outputTokenCap(text), Rules::kRewriteTemperature);

    Logger::info(" rewriteText raw output (before sanitize): " + lengthNote(raw), kLlm);
    const std::string output = LLMOutputSanitizer::stripPreamble(unwrapped(raw), text);
    Logger::info(" rewriteText after stripPreamble: " + lengthNote(output), kLlm);
    // The ratios come from the caller, as how much a text may grow or shrink depends on the
    // instruction.
    guardOutput(output, text, maxLengthRatio, minLengthRatio, kRewriteGuards, false);
    Logger::info("Vantrel AI rewrite complete: " + lengthNote(output), kLlm);
    return output;
}

}  // namespace vantrel
