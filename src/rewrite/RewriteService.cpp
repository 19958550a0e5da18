/*
 * Carries a rewrite from the caller's text to a finished result or to nothing. The blocking calls
 * cap the input, ask the preferred model, turn to the other one when that fails, and pass the
 * answer through finalize and complete; an action can still end in fixed rules, a custom prompt
 * cannot. Keep Original needs no model and skips finalize. The asynchronous calls run the same
 * code on the service's queue and deliver on the main queue. The last polished text can be reached
 * from several threads, so it sits behind a mutex unless a supplied store holds it.
 */
#include "rewrite/RewriteService.h"

#include "ai/output/LLMOutputSanitizer.h"
#include "app/LocalModelControl.h"
#include "app/Logger.h"
#include "platform/Platform.h"
#include "polish/Capitalization.h"
#include "polish/MisspellingCorrections.h"
#include "polish/PolishUtilities.h"
#include "polish/RuleBasedPolisher.h"
#include "rewrite/RewriteRequests.h"
#include "text/Whitespace.h"

#include <exception>

namespace vantrel {

namespace {

using Category = Logger::Category;

void info(const std::string& message) { Logger::info(message, Category::llm); }
void warning(const std::string& message) { Logger::warning(message, Category::llm); }

// Counts user-perceived characters, so a logged number can be smaller than the byte size: "é"
// counts as 1 but takes at least two bytes in UTF-8.
std::string chars(std::string_view text) { return std::to_string(characterCount(text)); }

// Rethrows the stored exception, because catching it again is how its type is told apart. The
// pointer must not be null; callers pass std::current_exception() from inside a catch block. A
// thrown object that is not a std::exception has no message to read and gives the fixed text.
std::string errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// The clean-up every accepted answer gets, whichever path produced it.
std::string cleaned(const std::string& output) {
    // Trimming comes first so that the later steps work on the real first and last characters.
    std::string text = text::trimmed(output);
    text = correctCommonMisspellings(text);
    text = capitalizingFirstLetter(text);
    text = ensureTerminalPeriod(text);
    // The search resumes at the same position after each erase, so longer runs shrink fully: "a
    // b" becomes "a  b" and then "a b". Resuming one further on would leave two spaces behind.
    for (auto pos = text.find("  "); pos != std::string::npos; pos = text.find("  ", pos)) text.erase(pos, 1);
    return text::trimmed(text);
}

// Turns a null model pointer into an exception, so that an absent model takes the same catch path
// as one that failed while answering.
class MissingModel : public std::exception {
public:
    const char* what() const noexcept override { return "The model is not available"; }
};

}  // namespace

// The constructor is private, so std::make_shared could not call it. Holding the instance in a
// shared_ptr from the start is what lets the asynchronous calls use shared_from_this.
std::shared_ptr<RewriteService> RewriteService::make(Dependencies dependencies) {
    return std::shared_ptr<RewriteService>(new RewriteService(std::move(dependencies)));
}

// Fills in the two dependencies that later code calls without a check, polish and queue. The
// models, the settings function and lastTextStore may stay null and are tested where they are
// used.
RewriteService::RewriteService(Dependencies dependencies) : deps_(std::move(dependencies)) {
    if (!deps_.polish)
        deps_.polish = [](std::string_view text, const IntelligenceContext& context) {
            return RuleBasedPolisher::shared().polish(text, context, true).text;
        };
    if (!deps_.queue) deps_.queue = platform::Platform::makeSerialQueue("com.vantrel.rewrite");
}

bool RewriteService::systemAvailable() { return deps_.systemModel && deps_.systemModel->isAvailable(); }

bool RewriteService::localUsable() {
    return deps_.localModel && deps_.localModel->isModelAvailable(currentSettings().localModelTier == kLiteTierName);
}

// The system model wins when both are usable. The answer holds only for the moment of the call, as
// availability is asked afresh each time.
RewriteProvider RewriteService::preferredRewriteProvider() {
    if (systemAvailable()) return RewriteProvider::systemModel;
    if (localUsable()) return RewriteProvider::localModel;
    return RewriteProvider::none;
}

bool RewriteService::isRewriteAIAvailable() { return systemAvailable() || localUsable(); }

int RewriteService::maxRewriteInputLength() {
    // Availability is read once so that the arguments agree with each other: the context size is
    // asked for only when the system model is there, and the local model is queried only when it
    // is not.
    const bool system = systemAvailable();
    return vantrel::maxRewriteInputLength(system, system ? deps_.systemModel->contextSize() : 0,
                                          !system && localUsable());
}

// Takes one snapshot of the settings, so the tone and the word lists come from the same read. The
// remaining values are fixed defaults, some of which ruleBasedRewrite replaces on its own copy for
// particular actions.
IntelligenceContext RewriteService::fallbackContext() const {
    const AppSettings settings = currentSettings();
    IntelligenceContext context;
    context.tone = settings.refinementTone;
    context.autoCorrectHesitations = true;
    context.conciseness = Conciseness::standard;
    context.jargonHandling = JargonHandling::preserve;
    context.protectedWords = settings.protectedWords;
    context.customKeywords = settings.customKeywords;
    context.customReplacements = settings.customReplacements;
    context.punctuationMode = PunctuationMode::auto_;
    return context;
}

// Decides whether an answer is worth returning. Here input must be the text the model was given,
// not the whole selection, since both checks compare the answer with it.
std::optional<std::string> RewriteService::finalize(const std::string& output, const std::string& input, bool custom) {
    // Validation sees the raw answer, before the clean-up can change it.
    if (!LLMOutputSanitizer::validateRewriteOutput(output, input)) {
        warning(custom ? "Custom rewrite output failed validation" : "Rewrite output failed validation, returning nil");
        return std::nullopt;
    }
    std::string result = output.empty() ? output : cleaned(output);
    // Compares the cleaned text, so edits made by the clean-up alone do not count as a rewrite.
    // With input "see you there" and answer "See you there." the two keys are equal and the result
    // is nothing.
    if (rewriteComparisonKey(result) == rewriteComparisonKey(input)) {
        info(custom ? "Custom rewrite produced only cosmetic changes (case/punctuation), treating as no-op"
                    : "Rewrite produced only cosmetic changes (case/punctuation), treating as no-op");
        return std::nullopt;
    }
    return result;
}

std::optional<std::string> RewriteService::complete(std::optional<std::string> head, const std::string& tail,
                                                     bool updateLastPolished, const std::string& doneLine) {
    // A rejected answer passes straight through: the stored last polished text keeps its old value
    // and no completion line is logged.
    if (!head) return std::nullopt;
    std::string result = *head + tail;
    if (updateLastPolished) setLastPolishedText(result);
    info(doneLine + " -> " + chars(result) + " chars");
    return result;
}

std::optional<std::string> RewriteService::rewrite(const std::string& text, RewriteAction action,
                                                   bool updateLastPolished) {
    const std::string name(displayName(action));
    info("Rewrite: " + name + " on text (" + chars(text) + " chars)");
    const int cap = maxRewriteInputLength();
    const auto capped = capRewriteInput(text, cap);
    if (capped.isCapped())
        info("Truncating rewrite input from " + std::to_string(capped.totalCharacters) + " to " +
             std::to_string(capped.headCharacters) + " chars; the rest is kept unchanged after the rewrite");
    // From here on the models, the rules and the checks work on the head alone.
    const std::string& input = capped.head;
    const IntelligenceContext context = fallbackContext();

    // Handled before a provider is chosen, so it works without a model. It also skips finalize,
    // which would turn an unchanged text into nothing; here an unchanged text is a valid result.
    if (action == RewriteAction::keepOriginal) {
        info("Keep Original uses local formatter only");
        std::string result = text::trimmed(ruleBasedRewrite(action, input, context, deps_.polish));
        if (result.empty()) {
            warning("Keep Original output was empty");
            return std::nullopt;
        }
        return complete(std::move(result), capped.tail, updateLastPolished, "Rewrite complete: Keep Original");
    }

    // A blank text has nothing a model could keep; answering it would only invent text.
    if (text::trimmed(input).empty()) {
        warning("Rewrite input is empty, nothing to rewrite");
        return std::nullopt;
    }
    // The dereference relies on keepOriginal having returned above, as it has no request. A new
    // action without a request must also return before this point, because reading an empty
    // optional is undefined.
    const RewriteRequest request = *rewriteRequest(action);
    const std::string instruction(request.instruction);
    auto askSystem = [&] {
        if (!deps_.systemModel) throw MissingModel();
        return deps_.systemModel->rewrite(input, instruction, request.maxLengthRatio, request.minLengthRatio);
    };
    auto askLocal = [&] {
        if (!deps_.localModel) throw MissingModel();
        return deps_.localModel->rewrite(input, instruction, request.maxLengthRatio, request.minLengthRatio);
    };
    auto ruleBased = [&] { return ruleBasedRewrite(action, input, context, deps_.polish); };

    std::string output;
    switch (preferredRewriteProvider()) {
        case RewriteProvider::systemModel: {
            info("Calling SystemModelService.rewrite with input (" + chars(input) + " chars)");
            // Tracks success separately from the text, so an empty answer still counts as an
            // answer. It goes on to finalize instead of starting the fallback.
            bool answered = false;
            // Asked again because the model may have become unavailable since the provider was
            // chosen.
            if (systemAvailable()) {
                try {
                    output = askSystem();
                    info("SystemModelService.rewrite returned raw output (" + chars(output) + " chars)");
                    answered = true;
                } catch (...) {
                    warning("Apple Intelligence rewrite failed for " + name + ": " + errorText(std::current_exception()));
                }
            }
            if (!answered) {
                try {
                    output = askLocal();
                    info("Vantrel AI fallback rewrite returned raw output (" + chars(output) + " chars)");
                } catch (...) {
                    warning("Vantrel AI rewrite failed for " + name + ": " + errorText(std::current_exception()));
                    warning("Apple Intelligence rewrite failed and Vantrel AI unavailable, using rule-based");
                    output = ruleBased();
                }
            }
            break;
        }
        case RewriteProvider::localModel: {
            info("Calling Vantrel AI rewrite with input (" + chars(input) + " chars)");
            try {
                output = askLocal();
                info("Vantrel AI rewrite returned raw output (" + chars(output) + " chars)");
                // Leaves the switch, not just the try block, so the code below runs only after the
                // local model has failed.
                break;
            } catch (...) {
                warning("Vantrel AI rewrite failed for " + name + ": " + errorText(std::current_exception()));
            }
            // The local model is preferred only when the system model was unavailable, so this
            // gives the system model a second chance in case it has become available since.
            if (systemAvailable()) {
                try {
                    output = askSystem();
                    info("Apple Intelligence fallback rewrite returned raw output (" + chars(output) + " chars)");
                    break;
                } catch (...) {
                    warning("Apple Intelligence rewrite failed for " + name + ": " + errorText(std::current_exception()));
                }
            }
            warning("Vantrel AI rewrite failed and Apple Intelligence unavailable, using rule-based");
            output = ruleBased();
            break;
        }
        case RewriteProvider::none:
            info("AI unavailable, using built-in rewrite fallback");
            output = ruleBased();
            break;
    }
    // Rule-based output goes through finalize as well, so even the last fallback can end in
    // nothing, for instance when the rules only added a final period.
    return complete(finalize(output, input, false), capped.tail, updateLastPolished, "Rewrite complete: " + name);
}

std::optional<std::string> RewriteService::rewriteWithCustomPrompt(const std::string& text, const std::string& prompt,
                                                                   bool updateLastPolished) {
    info("Rewrite: custom prompt on text (" + chars(text) + " chars)");
    const int cap = maxRewriteInputLength();
    const auto capped = capRewriteInput(text, cap);
    if (capped.isCapped())
        info("Truncating custom rewrite input from " + std::to_string(capped.totalCharacters) + " to " +
             std::to_string(capped.headCharacters) + " chars; the rest is kept unchanged after the rewrite");
    const std::string& input = capped.head;
    if (text::trimmed(input).empty()) {
        warning("Rewrite input is empty, nothing to rewrite");
        return std::nullopt;
    }
    // Generic because the two models have different types. It throws on a null pointer, so each
    // call has to stand inside a try block.
    auto ask = [&](auto& model) {
        if (!model) throw MissingModel();
        return model->rewrite(input, prompt, kCustomPromptMaxLengthRatio, kCustomPromptMinLengthRatio);
    };

    // Unset means that no model has answered yet; an empty string is an answer and stops the
    // fallback.
    std::optional<std::string> output;
    switch (preferredRewriteProvider()) {
        // The built-in rules are tied to the fixed actions and cannot follow a free prompt, so
        // there is nothing to fall back on.
        case RewriteProvider::none:
            warning("Custom style rewrite requested but AI is unavailable");
            return std::nullopt;
        case RewriteProvider::systemModel:
            if (systemAvailable()) {
                try {
                    output = ask(deps_.systemModel);
                } catch (...) {
                    warning("Apple Intelligence rewrite failed for custom: " + errorText(std::current_exception()));
                }
            }
            if (!output) {
                try {
                    output = ask(deps_.localModel);
                } catch (...) {
                    warning("Vantrel AI rewrite failed for custom: " + errorText(std::current_exception()));
                    warning("Custom rewrite failed across Apple Intelligence and Vantrel AI");
                    return std::nullopt;
                }
            }
            break;
        case RewriteProvider::localModel:
            try {
                output = ask(deps_.localModel);
            } catch (...) {
                warning("Vantrel AI rewrite failed for custom: " + errorText(std::current_exception()));
            }
            if (!output && systemAvailable()) {
                try {
                    output = ask(deps_.systemModel);
                } catch (...) {
                    warning("Apple Intelligence rewrite failed for custom: " + errorText(std::current_exception()));
                }
            }
            if (!output) {
                warning("Custom rewrite failed across Vantrel AI and Apple Intelligence");
                return std::nullopt;
            }
            break;
    }
    // Each path that reaches this line has set output; the paths on which both models failed, or
    // none was available, have already returned.
    return complete(finalize(*output, input, true), capped.tail, updateLastPolished, "Custom rewrite complete");
}

void RewriteService::rewriteAsync(const std::string& text, RewriteAction action, bool updateLastPolished,
                                  Completion done) {
    // Holding self keeps the service alive until the work has run, even if the caller drops its
    // last reference. The strings are captured by value because the caller's references may be
    // gone by then.
    deps_.queue->async([self = shared_from_this(), text, action, updateLastPolished, done = std::move(done)] {
        auto result = self->rewrite(text, action, updateLastPolished);
        // Here done is copied, because the captures of a non-mutable lambda are const and cannot
        // be moved from.
        platform::Platform::mainQueue().async([done, result = std::move(result)] { done(result); });
    });
}

void RewriteService::rewriteWithCustomPromptAsync(const std::string& text, const std::string& prompt,
                                                  bool updateLastPolished, Completion done) {
    deps_.queue->async([self = shared_from_this(), text, prompt, updateLastPolished, done = std::move(done)] {
        auto result = self->rewriteWithCustomPrompt(text, prompt, updateLastPolished);
        platform::Platform::mainQueue().async([done, result = std::move(result)] { done(result); });
    });
}

// With a store supplied, the local field is never read or written, so there is a single copy of
// the text. Otherwise the return value is copied while the lock is still held.
std::string RewriteService::lastPolishedText() const {
    if (deps_.lastTextStore) return deps_.lastTextStore->lastPolishedText();
    std::lock_guard lock(lastPolishedMutex_);
    return lastPolishedText_;
}

void RewriteService::setLastPolishedText(const std::string& text) {
    if (deps_.lastTextStore) return deps_.lastTextStore->setLastPolishedText(text);
    std::lock_guard lock(lastPolishedMutex_);
    lastPolishedText_ = text;
}

// Entry point for callers that know an action by its id. The id is first brought to its canonical
// form and then looked up; either step may yield nothing.
void RewriteService::rewrite(const std::string& text, const std::string& actionId, Completion done) {
    const auto canonical = normalizeRewriteActionId(actionId);
    const auto action = canonical ? rewriteActionFromRawValue(*canonical) : std::nullopt;
    if (!action) {
        // An unknown id also completes through the main queue, so the caller gets its callback the
        // same way as after a real rewrite.
        platform::Platform::mainQueue().async([done = std::move(done)] { done(std::nullopt); });
        return;
    }
    rewriteAsync(text, *action, true, std::move(done));
}

void RewriteService::rewriteWithCustomPrompt(const std::string& text, const std::string& prompt, Completion done) {
    rewriteWithCustomPromptAsync(text, prompt, false, std::move(done));
}

}  // namespace vantrel
