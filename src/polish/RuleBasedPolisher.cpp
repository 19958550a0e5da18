/*
 * Runs a dictated text through a fixed chain of rule stages and returns it with an account of
 * changes, timings, warnings and confidence. Early on, spans to be protected and the user's words
 * are swapped for placeholder tokens, so that the rewriting stages between cannot alter them. They
 * are put back before the last cleanup, and the result is then checked against the source saved
 * ahead of the swap. One RunRecord per call gathers the account, while the environment is shared
 * between threads under a mutex.
 */
#include "polish/RuleBasedPolisher.h"

#include "app/ServiceWiring.h"
#include "app/Logger.h"
#include "polish/GrammarImprovements.h"
#include "polish/HomophoneCorrections.h"
#include "polish/JargonHandler.h"
#include "polish/MisspellingCorrections.h"
#include "polish/OutputValidators.h"
#include "polish/PolishUtilities.h"
#include "polish/SentenceFinishing.h"
#include "polish/SpokenNumbers.h"
#include "polish/Stage0RegionProtection.h"
#include "polish/Stage1Normalization.h"
#include "polish/TextLayout.h"
#include "polish/ToneTransformation.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace vantrel {
namespace {

// The four accumulators of one call.
class RunRecord {
public:
    // Runs `work` on the text, timing it under `label` and noting a change.
    template <typename Work>
    void stage(std::string_view label, std::string& text, Work&& work) {
        // The copy is needed because `text` is overwritten; it is made before the clock starts, so
        // the timing covers the work alone.
        const std::string before = text;
        const auto start = std::chrono::steady_clock::now();
        text = work(text);
        time(label, start);
        noteChange(label, before, text);
    }

    void time(std::string_view label, std::chrono::steady_clock::time_point start) {
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        // Assigning by label means that a label used twice in a run keeps only its last time.
        // Stages that changed nothing are timed too.
        result.stageTimings[std::string(label)] = elapsed.count();
    }

    void noteChange(std::string_view label, const std::string& before, const std::string& after) {
        if (before == after) return;
        result.appliedRules.emplace_back(label);
        result.changedStages.emplace_back(label);
    }

    // Goes into appliedRules alone, as "protectRegions(3)" for three regions; changedStages does
    // not list the protection stages.
    void noteRegions(std::string_view label, std::size_t count) {
        if (count >= 1) result.appliedRules.push_back(std::string(label) + "(" + std::to_string(count) + ")");
    }

    PolishResult result;
};

// Any kind but secure reads as "sensitive", so call it only after isProtectedField() has said yes.
std::string_view fieldWord(PolishFieldKind kind) {
    return kind == PolishFieldKind::secure ? "secure" : "sensitive";
}

// Each step works on the result of the one before. Capitals come last, when the corrections have
// settled which word opens the sentence.
Sentence correctSentence(const Sentence& sentence) {
    Sentence s = correctSentenceHomophones(sentence);
    s.text = correctCommonMisspellings(s.text);
    s = convertSpokenNumbers(s);
    s = detectQuestion(s);
    return capitalizeSentence(s);
}

}  // namespace

RuleBasedPolisher& RuleBasedPolisher::shared() {
    return *leakedSlot<RuleBasedPolisher>("RuleBasedPolisher").get([] { return std::make_shared<RuleBasedPolisher>(); });
}

void RuleBasedPolisher::installShared(std::shared_ptr<RuleBasedPolisher> service) {
    leakedSlot<RuleBasedPolisher>("RuleBasedPolisher").install(std::move(service));
}

RuleBasedPolisher::RuleBasedPolisher(std::shared_ptr<const PolishEnvironment> environment,
                                     std::shared_ptr<const text::EnglishSources> english)
    : environment_(environment ? std::move(environment) : std::make_shared<FixedPolishEnvironment>()),
      english_(std::move(english)) {}

const text::EnglishSources& RuleBasedPolisher::english() const {
    return english_ ? *english_ : text::noEnglishSources();
}

void RuleBasedPolisher::setEnvironment(std::shared_ptr<const PolishEnvironment> environment) {
    std::lock_guard lock(mutex_);
    environment_ = environment ? std::move(environment) : std::make_shared<FixedPolishEnvironment>();
}

std::shared_ptr<const PolishEnvironment> RuleBasedPolisher::environment() const {
    std::lock_guard lock(mutex_);
    // Returns a shared copy: a polish under way keeps its environment alive when another thread
    // installs a new one.
    return environment_;
}

PolishResult RuleBasedPolisher::polish(std::string_view input, const IntelligenceContext& context, bool) const {
    if (input.empty()) return PolishResult{};

    const auto env = environment();
    // Text for a password or card field is a secret: returned as it is, whatever the settings say,
    // and never logged.
    const PolishFieldKind field = env->focusedFieldKind();
    if (isProtectedField(field)) {
        Logger::log("[INFO] Skipping rule-based polishing for " + std::string(fieldWord(field)) + " field",
                    Logger::Category::fieldDetection, Logger::Type::Info);
        PolishResult skipped;
        skipped.text = std::string(input);
        skipped.warnings.push_back("Skipped polishing for " + std::string(fieldWord(field)) + " field");
        return skipped;
    }

    // The request's toggles replace the settings' as a whole, not one by one. value_or() evaluates
    // its argument first, so the settings are read even when the request brings its own.
    const PolishToggles toggles = context.polishToggles.value_or(env->settingsToggles());
    Logger::log("[INFO] Polish toggles: " + toggles.description(), Logger::Category::llm, Logger::Type::Info);

    RunRecord run;
    std::string text(input);

    run.stage(kNormalizeShoutingStyleInput, text, [](const std::string& t) { return normalizeShoutingStyleInput(t); });
    // Saved after shouting is normalized and before tokens go in: the checks at the end compare
    // the result with this text, in words and not placeholders.
    const std::string source = text;

    auto start = std::chrono::steady_clock::now();
    ProtectionResult regions = protectRegions(text);
    run.time(kProtectRegions, start);
    text = regions.text;
    run.noteRegions(kProtectRegions, regions.regions.size());

    std::vector<std::string> userWords = context.protectedWords;
    userWords.insert(userWords.end(), context.customKeywords.begin(), context.customKeywords.end());
    const std::vector<std::string> prepared = collectUserWords(userWords);
    start = std::chrono::steady_clock::now();
    // Runs on text that already holds the region tokens, so a user's word inside a protected
    // region is no longer there to be found.
    ProtectionResult userRegions = protectUserWords(text, prepared);
    run.time(kProtectUserWords, start);
    text = userRegions.text;
    run.noteRegions(kProtectUserWords, userRegions.regions.size());

    if (regions.overflowed || userRegions.overflowed) {
        // Tokens would repeat: a link or name could come back as another. The text goes out as
        // it came in, and the caller is told why.
        PolishResult& result = run.result;
        // `text` holds tokens by now, so only the input can be given back.
        result.text = std::string(input);
        result.warnings.emplace_back("Too many protected spans to polish safely; text left unchanged");
        result.confidence = 0.0;
        return std::move(run.result);
    }

    run.stage(kNormalizeWhitespaceAndSpokenPunctuation, text,
              [](const std::string& t) { return normalizeWhitespaceAndSpokenPunctuation(t); });
    if (context.autoCorrectHesitations)
        run.stage(kRemoveSpeechArtifacts, text, [&](const std::string& t) { return removeSpeechArtifacts(t, english()); });
    run.stage(kInsertSentenceBoundaries, text, [&](const std::string& t) { return insertSentenceBoundaries(t, english()); });

    // Commas, then the per-sentence corrections, on one list of sentences.
    std::vector<Sentence> sentences = splitSentences(text);
    // The comma stage is compared with the rejoined sentences and not with `text`: splitting can
    // drop stray marks and blanks, which would otherwise be counted as a change made by the
    // commas.
    const std::string commasInput = joinSentences(sentences);
    start = std::chrono::steady_clock::now();
    for (auto& s : sentences) s = insertSentenceCommas(s);
    run.time(kInsertCommas, start);
    text = joinSentences(sentences);
    run.noteChange(kInsertCommas, commasInput, text);

    // Ignores its argument and works on `sentences`, which matches `text` at this point. A stage
    // put in between that changed only `text` would have its work overwritten here.
    run.stage(kSentenceLocalCorrections, text, [&](const std::string&) {
        for (auto& s : sentences) s = correctSentence(s);
        return joinSentences(sentences);
    });

    run.stage(kApplyGrammarImprovements, text,
              [&](const std::string& t) { return applyGrammarImprovements(t, toggles.runOnSplitting); });
    run.stage(kApplyToneTransformation, text, [&](const std::string& t) {
        return applyToneTransformation(t, context.tone, context.conciseness, toggles);
    });
    // A toggle that is off wins over the jargon handling the request asks for.
    const JargonHandling jargon = toggles.jargonSimplify ? context.jargonHandling : JargonHandling::preserve;
    run.stage(kHandleJargon, text, [&](const std::string& t) { return handleJargon(t, jargon); });
    run.stage(kFormatListsAndStructure, text, [](const std::string& t) { return formatListsAndStructure(t); });
    run.stage(kInsertParagraphBreaks, text, [](const std::string& t) { return insertParagraphBreaks(t); });
    if (context.punctuationMode == PunctuationMode::auto_)
        run.stage(kPolishPunctuation, text, [](const std::string& t) { return polishPunctuation(t); });
    // Must follow the last rewriting stage, and come before the checks, whose source contains no
    // tokens. Both lists are needed, as either protection step may have put tokens in.
    run.stage(kRestoreProtectedRegions, text, [&](const std::string& t) {
        return restoreProtectedRegions(t, regions.regions, userRegions.regions);
    });
    run.stage(kFinalWhitespaceCleanup, text, [](const std::string& t) { return finalWhitespaceCleanup(t); });
    run.stage(kSelfValidate, text, [&](const std::string& t) { return selfValidate(t, source); });

    // The validator gets two references: the source, and the source with spoken corrections made.
    // With hesitation correction off the two are the same.
    const std::string kept = context.autoCorrectHesitations ? withSpokenCorrections(source, english()) : source;
    const SemanticValidation validation = validateSemanticPreservation(text, source, kept);
    run.noteChange(kSafeDiffValidator, text, validation.text);
    text = validation.text;
    PolishResult& result = run.result;
    result.warnings.insert(result.warnings.end(), validation.warnings.begin(), validation.warnings.end());
    if (validation.reverted) {
        // emplace() sets an empty string first, so a reverted text is marked as such even without
        // a warning. Two warnings "a" and "b" become "a; b".
        result.keptAsHeard.emplace();
        for (const auto& warning : validation.warnings)
            *result.keptAsHeard += (result.keptAsHeard->empty() ? "" : "; ") + warning;
    }

    // Each warning costs a tenth: two leave 0.8, and from ten on the clamp holds it at 0. A
    // reverted text gets 0 whatever the count.
    result.confidence = validation.reverted
                            ? 0.0
                            : std::clamp(1.0 - 0.1 * static_cast<double>(result.warnings.size()), 0.0, 1.0);
    result.text = text::toUtf8(text::trimmed(text::fromUtf8(text)));
    // A member is not moved by a plain return, which would copy the whole result.
    return std::move(run.result);
}

}  // namespace vantrel
