/*
 * Turns a text into a prompt, sends it to the system's language model and accepts the answer only
 * if it passes a row of checks. polish and rewrite differ in how they prepare the prompt and then
 * meet in request, which does the counting, calls the model and sorts the errors. handleAnswer
 * strips the answer and compares it with the caller's text. Calls share the atomic availability
 * cache, a locked in-flight count and the diagnostics recorder; the model session is not shared.
 */
#include "ai/SystemModelService.h"

#include "ai/IntelligenceError.h"
#include "ai/LlmLog.h"
#include "ai/PolishInstructions.h"
#include "ai/output/LLMOutputSanitizer.h"
#include "app/Logger.h"
#include "app/ServiceWiring.h"
#include "platform/Platform.h"
#include "platform/SystemLanguageModel.h"
#include "polish/IntelligenceContext.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"

namespace vantrel {
namespace {

// The escapes are the UTF-8 bytes of an ellipsis. A hex escape runs on through every hex digit
// that follows, so a word beginning with a to f right after one would be swallowed by it;
// "truncated" and "]" end it.
constexpr const char* kTruncationMarker = "\n[\xE2\x80\xA6truncated\xE2\x80\xA6]\n";
constexpr const char* kTruncationError = "Input truncated to fit context window";

std::shared_ptr<platform::SystemLanguageModel> systemModel() {
    return platform::Platform::current().systemLanguageModel;
}

// Log lines about an answer carry this count in place of the text itself.
std::string lengthNote(const std::string& s) { return std::to_string(text::characterCount(s)) + " chars"; }

std::string collapseLineFeedRuns(const std::string& s) {
    // Runs of four or more line feeds become exactly three.
    std::string out;
    out.reserve(s.size());
    std::size_t run = 0;
    for (char c : s) {
        if (c == '\n') {
            // The counter goes on past three, so five line feeds in a row still give three; any
            // other character starts it afresh.
            if (++run <= 3) out += c;
        } else {
            run = 0;
            out += c;
        }
    }
    return out;
}

}  // namespace

SystemModelService& SystemModelService::shared() {
    // The reference carries no ownership, so a caller does not keep the service alive through it.
    return *leakedSlot<SystemModelService>("SystemModelService").get([] { return std::make_shared<SystemModelService>(SystemModelDiagnostics::shared()); });
}

void SystemModelService::installShared(std::shared_ptr<SystemModelService> service) {
    leakedSlot<SystemModelService>("SystemModelService").install(std::move(service));
}

SystemModelService::SystemModelService(std::shared_ptr<SystemModelDiagnostics> diagnostics)
    : diagnostics_(std::move(diagnostics)) {}

bool SystemModelService::isAvailable() {
    // A negative value means nobody has asked yet. An answer of "not available" is cached just
    // like a positive one and stays until invalidateAvailabilityCache is called.
    const int cached = cachedIsAvailable_.load();
    if (cached >= 0) return cached == 1;
    const auto model = systemModel();
    // A platform without a system model counts as unavailable.
    const bool available = model && model->isAvailable();
    cachedIsAvailable_ = available ? 1 : 0;
    Logger::info(std::string("Apple Intelligence available check: ") + (available ? "true" : "false"), kLlm);
    return available;
}

void SystemModelService::invalidateAvailabilityCache() {
    cachedIsAvailable_ = -1;
    Logger::info("Apple Intelligence availability cache invalidated", kLlm);
}

int SystemModelService::contextSize() const {
    const auto model = systemModel();
    const auto reported = model ? model->contextSize() : std::nullopt;
    return reported.value_or(kFallbackContextTokens);
}

std::string SystemModelService::removeControlCharacters(const std::string& text) {
    // In UTF-8 every byte below 0x20 is a whole scalar, so filtering bytes filters scalars.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Where char is signed, the bytes of non-ASCII characters are negative and would fail the
        // comparison below, which would drop them; the cast prevents that.
        const auto byte = static_cast<unsigned char>(c);
        // Tab and line feed are the only characters below 0x20 that stay; carriage returns go.
        if (byte > 0x1F || byte == '\t' || byte == '\n') out += c;
    }
    return out;
}

// Keeps the start and the end of a text that is too long and puts the marker in place of its
// middle. A text that fits comes back unchanged, with truncated false.
SystemModelService::BudgetedText SystemModelService::fitToContextBudget(const std::string& input,
                                                                                    int reserveTokens) {
    // The minimum keeps the budget usable when the reserve takes up most of the context: with 1000
    // tokens and a reserve of 800 the difference is 200, so 512 is used.
    const int tokenBudget = std::max(contextSize() - reserveTokens, kMinimumTokenBudget);
    // With the fallback context and the polish reserve this is (4096 - 800) * 4 = 13184
    // characters. The factor is widened first so that the product is computed in 64 bits.
    const std::int64_t characterBudget = static_cast<std::int64_t>(tokenBudget) * kCharactersPerToken;
    const icu::UnicodeString s = text::fromUtf8(input);
    const std::int64_t count = text::graphemeCount(s);
    if (count <= characterBudget) return {input, false};
    // Each end gets half the budget, 6592 characters out of 13184. Cutting by graphemes keeps an
    // accented letter or a joined emoji in one piece.
    const auto half = static_cast<std::int32_t>(characterBudget / 2);
    icu::UnicodeString head(s, 0, text::offsetAfterGraphemes(s, half));
    icu::UnicodeString tail(s, text::offsetOfLastGraphemes(s, half));
    const std::string result = text::toUtf8(head) + kTruncationMarker + text::toUtf8(tail);
    Logger::warning("Input exceeded context budget (" + std::to_string(count) + " chars); truncated to " +
                        std::to_string(text::characterCount(result)) + " chars",
                    kLlm);
    return {result, true};
}

std::string SystemModelService::polish(const std::string& text, const IntelligenceContext& context) {
    if (!isAvailable()) {
        Logger::warning("Apple Intelligence not available", kLlm);
        throw IntelligenceError(IntelligenceError::Code::notAvailable);
    }
    Logger::info("Polishing text with Apple Intelligence (tone: " + std::string(rawValue(context.tone)) + ")...", kLlm);
    // Control characters go first: carriage returns between line feeds would otherwise split a run
    // and hide it from the collapsing step.
    const std::string cleaned = collapseLineFeedRuns(removeControlCharacters(text));
    const BudgetedText budgeted = fitToContextBudget(cleaned, kPolishReserveTokens);
    if (budgeted.truncated) {
        // A polish of the shortened text would paste the dictation without its middle: fall back.
        diagnostics_->recordError(kTruncationError);
        Logger::warning("Apple Intelligence polish skipped: input does not fit the context window", kLlm);
        throw IntelligenceError(IntelligenceError::Code::invalidContext);
    }
    std::string prompt = "TEXT:\n" + budgeted.text + "\n\n";
    prompt.append(polishInstruction(context.polishRewriteActionId)).append("\n\nReturn only the edited text. No preamble.");
    // The caller's own text is passed along, not the cleaned one, so the answer is measured
    // against what was dictated. The ratios let a 100-character text come back with 30 to 200
    // characters.
    return request(prompt, text, Mode::polish, 2.0, 0.3);
}

// Puts the instruction before the text, where polish puts it after. The caller chooses the length
// limits, since shortening and expanding need different ones.
std::string SystemModelService::rewrite(const std::string& text, const std::string& instruction,
                                              double maxLengthRatio, double minLengthRatio) {
    if (!isAvailable()) {
        Logger::warning("Apple Intelligence not available for rewrite", kLlm);
        throw IntelligenceError(IntelligenceError::Code::notAvailable);
    }
    Logger::info("Rewriting text with Apple Intelligence...", kLlm);
    const std::string prompt =
        instruction + "\n\nTEXT TO REWRITE:\n" + text + "\n\nReturn only the rewritten text. No preamble.";
    // The estimate, at four characters a token, is only logged; it does not change the prompt.
    Logger::info("Apple Intelligence rewrite prompt estimate: " + std::to_string(text::characterCount(prompt) / 4) + "/" +
                     std::to_string(contextSize()) + " tokens",
                 kLlm);
    return request(prompt, text, Mode::rewrite, maxLengthRatio, minLengthRatio);
}

// Takes sessionLock_ itself, so it must not be called with that lock held: std::mutex is not
// recursive.
void SystemModelService::finishInFlight() {
    std::lock_guard lock(sessionLock_);
    if (inFlightCount_ > 0) --inFlightCount_;
}

std::string SystemModelService::request(const std::string& prompt, const std::string& text, Mode mode,
                                              double maxRatio, double minRatio) {
    {
        // The lock covers just the increment and is released before the model is called, so a slow
        // answer does not hold up other requests.
        std::lock_guard lock(sessionLock_);
        ++inFlightCount_;
    }
    diagnostics_->recordRequest();
    const bool polishing = mode == Mode::polish;
    try {
        const auto model = systemModel();
        // Availability may come from the cache, so the model is looked up again and can be absent
        // here. The handler for IntelligenceError below takes this throw.
        if (!model) throw IntelligenceError(IntelligenceError::Code::notAvailable);
        // A fresh session per request: a shared one would carry every earlier dictation in its
        // transcript, into later prompts and against the context window.
        const std::string answer = model->makeSession()->respond(prompt);
        finishInFlight();
        diagnostics_->recordCompletion(true);
        return handleAnswer(answer, text, mode, maxRatio, minRatio);
    } catch (const platform::LanguageModelGenerationError& e) {
        finishInFlight();
        diagnostics_->recordCompletion(false);
        // A polish reports any generation error as a triggered guardrail and counts it there,
        // without recording an error message. A rewrite records the message and passes on the
        // model's own exception.
        if (polishing) {
            diagnostics_->recordGuardrail();
            Logger::warning(std::string("Apple Intelligence guardrail triggered: ") + e.what(), kLlm);
            // Thrown from inside a handler, this leaves the function at once; the handlers beside
            // it do not see it.
            throw IntelligenceError(IntelligenceError::Code::guardrailTriggered);
        }
        diagnostics_->recordError(e.what());
        Logger::warning(std::string("Apple Intelligence generation error on rewrite: ") + e.what(), kLlm);
        throw;
    } catch (const IntelligenceError& e) {
        finishInFlight();
        diagnostics_->recordCompletion(false);
        diagnostics_->recordError(e.description());
        Logger::error(std::string(polishing ? "Apple Intelligence polish failed: " : "Apple Intelligence rewrite failed: ") +
                          e.caseName(),
                      kLlm);
        throw;
    } catch (const std::exception& e) {
        finishInFlight();
        diagnostics_->recordCompletion(false);
        diagnostics_->recordError(e.what());
        Logger::error(std::string(polishing ? "Apple Intelligence polish failed: " : "Apple Intelligence rewrite failed: ") +
                          e.what(),
                      kLlm);
        throw;
    }
}

// Cleans the answer first and judges it afterwards, because the checks must see the text the
// caller would get. The first check that fails decides the error, so the order of the checks
// matters.
std::string SystemModelService::handleAnswer(const std::string& answer, const std::string& text, Mode mode,
                                                   double maxRatio, double minRatio) {
    const bool polishing = mode == Mode::polish;
    Logger::info(std::string(polishing ? "Apple Intelligence raw polish output: " : "Apple Intelligence raw rewrite output: ") +
                     lengthNote(answer),
                 kLlm);
    // Blanks around the answer would hide an enclosing pair of quotes from the next check.
    std::string cleaned = text::toUtf8(text::trimmed(text::fromUtf8(answer)));
    // Removes one enclosing pair of quotes: "Hello" with its quotes is 7 bytes and keeps the 5 in
    // the middle. A single quote mark is front and back at once, so the size is tested before 2 is
    // subtracted from it, which would wrap around.
    if (!cleaned.empty() && cleaned.front() == '"' && cleaned.back() == '"')
        cleaned = cleaned.size() >= 2 ? cleaned.substr(1, cleaned.size() - 2) : std::string();
    cleaned = LLMOutputSanitizer::stripPreamble(cleaned, text);
    Logger::info(std::string(polishing ? "Apple Intelligence polish after stripPreamble: "
                                       : "Apple Intelligence rewrite after stripPreamble: ") +
                     lengthNote(cleaned),
                 kLlm);

    // For an empty text both limits would be 0 and any answer would be rejected as too long, so
    // the length check is left out.
    if (!text.empty()) {
        const std::int64_t n = text::characterCount(text);
        const std::int64_t m = text::characterCount(cleaned);
        // Both limits are cut down to whole characters and are themselves allowed. For a polish of
        // 5 characters they are 10 and 1, the latter from 1.5.
        const auto upper = static_cast<std::int64_t>(maxRatio * static_cast<double>(n));
        const auto lower = static_cast<std::int64_t>(minRatio * static_cast<double>(n));
        if (m > upper || m < lower) {
            Logger::warning(m > upper ? "AI output suspiciously longer than input, returning original"
                                      : "AI output suspiciously short, returning original",
                            kLlm);
            Logger::warning(polishing ? "AI polish failed length guard"
                                      : "AI rewrite failed length guard (fallback length: " + std::to_string(n) + ")",
                            kLlm);
            throw IntelligenceError(IntelligenceError::Code::invalidContext);
        }
    }
    if (LLMOutputSanitizer::isAssistantReply(cleaned)) {
        Logger::warning(polishing ? "AI appears to be acting as assistant" : "AI appears to be acting as assistant on rewrite",
                        kLlm);
        throw IntelligenceError(IntelligenceError::Code::invalidContext);
    }
    if (LLMOutputSanitizer::isRefusal(cleaned)) {
        Logger::warning(polishing ? "AI returned a refusal response" : "AI returned a refusal on rewrite", kLlm);
        throw IntelligenceError(IntelligenceError::Code::invalidContext);
    }
    // This last check has a validator for each mode and its own error code, validationFailed; the
    // checks above all throw invalidContext.
    const bool valid = polishing ? LLMOutputSanitizer::validatePolishOutput(cleaned, text)
                                 : LLMOutputSanitizer::validateRewriteOutput(cleaned, text);
    if (!valid) {
        Logger::warning(polishing ? "AI polish failed output quality validation" : "AI rewrite failed output quality validation",
                        kLlm);
        throw IntelligenceError(IntelligenceError::Code::validationFailed);
    }
    Logger::info(std::string(polishing ? "Apple Intelligence polish complete: " : "Apple Intelligence rewrite complete: ") +
                     lengthNote(cleaned),
                 kLlm);
    return cleaned;
}

}  // namespace vantrel
