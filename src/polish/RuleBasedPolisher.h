#pragma once

#include "polish/IntelligenceContext.h"
#include "polish/PolishEnvironment.h"
#include "polish/PolishResult.h"
#include "text/EnglishSources.h"

#include <memory>
#include <mutex>
#include <string_view>

namespace vantrel {

// The deterministic polisher: a raw transcript and its request context in, written text and an
// account of every stage out. No model, no network, never fails: every other polishing path ends
// here. Runs on the caller's thread and may run on several threads at once.
class RuleBasedPolisher {
public:
    // Stage labels, the keys of PolishResult::stageTimings and entries of appliedRules.
    static constexpr std::string_view kNormalizeShoutingStyleInput = "normalizeShoutingStyleInput";
    static constexpr std::string_view kProtectRegions = "protectRegions";
    static constexpr std::string_view kProtectUserWords = "protectUserWords";
    static constexpr std::string_view kNormalizeWhitespaceAndSpokenPunctuation = "normalizeWhitespaceAndSpokenPunctuation";
    static constexpr std::string_view kRemoveSpeechArtifacts = "removeSpeechArtifacts";
    static constexpr std::string_view kInsertSentenceBoundaries = "insertSentenceBoundaries";
    static constexpr std::string_view kInsertCommas = "insertCommas";
    static constexpr std::string_view kSentenceLocalCorrections = "sentenceLocalCorrections";
    static constexpr std::string_view kApplyGrammarImprovements = "applyGrammarImprovements";
    static constexpr std::string_view kApplyToneTransformation = "applyToneTransformation";
    static constexpr std::string_view kHandleJargon = "handleJargon";
    static constexpr std::string_view kFormatListsAndStructure = "formatListsAndStructure";
    static constexpr std::string_view kInsertParagraphBreaks = "insertParagraphBreaks";
    static constexpr std::string_view kPolishPunctuation = "polishPunctuation";
    static constexpr std::string_view kRestoreProtectedRegions = "restoreProtectedRegions";
    static constexpr std::string_view kFinalWhitespaceCleanup = "finalWhitespaceCleanup";
    static constexpr std::string_view kSelfValidate = "selfValidate";
    static constexpr std::string_view kSafeDiffValidator = "safeDiffValidator";

    // The process's polisher. It reads the settings defaults and sees no focused field until the
    // application installs its environment.
    static RuleBasedPolisher& shared();
    static void installShared(std::shared_ptr<RuleBasedPolisher> service);

    // `english` is what the spoken edits and sentence ends are read with (see text/Clauses.h);
    // without it they cannot tell, and the words stay as said.
    explicit RuleBasedPolisher(std::shared_ptr<const PolishEnvironment> environment =
                                   std::make_shared<FixedPolishEnvironment>(),
                               std::shared_ptr<const text::EnglishSources> english = nullptr);

    // The sources given at construction; fixed for the polisher's life, so read without the lock.
    const text::EnglishSources& english() const;

    void setEnvironment(std::shared_ptr<const PolishEnvironment> environment);
    std::shared_ptr<const PolishEnvironment> environment() const;

    // Every caller passes fullMode true; the full pipeline always runs.
    PolishResult polish(std::string_view text, const IntelligenceContext& context, bool fullMode = true) const;

private:
    mutable std::mutex mutex_;  // guards environment_ only
    std::shared_ptr<const PolishEnvironment> environment_;
    const std::shared_ptr<const text::EnglishSources> english_;
};

}  // namespace vantrel
