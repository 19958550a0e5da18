/*
 * Merges hints from the settings, the frontmost application and the learned terms through one map
 * keyed by NFC form, which both drops duplicates and sets the order of the result.
 */
#include "speech/RecognitionHints.h"

#include "text/Whitespace.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <map>

namespace vantrel {
namespace {

// When ICU fails, the raw text serves as the key, so the hint is kept but may no longer match an
// equivalent spelling.
std::string canonicalKey(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return text;
    const icu::UnicodeString normalized = nfc->normalize(icu::UnicodeString::fromUTF8(text), status);
    if (U_FAILURE(status)) return text;
    std::string out;
    normalized.toUTF8String(out);
    return out;
}

}  // namespace

std::vector<std::string> RecognitionHints::contextualStrings(const Inputs& inputs) {
    // Keyed by the canonical form: UTF-8 byte order of NFC text is code-point order.
    std::map<std::string, std::string> hints;
    // emplace leaves an existing entry alone, so the first spelling added wins: "é" as one code
    // point and as "e" plus a combining accent share a key.
    auto add = [&](const std::string& hint) { hints.emplace(canonicalKey(hint), hint); };

    for (auto hint : fixedHints) add(std::string(hint));
    if (inputs.frontmostAppName) add(*inputs.frontmostAppName);
    for (const auto& word : inputs.settings.protectedWords)
        if (!word.empty()) add(word);
    for (const auto& keyword : inputs.settings.customKeywords)
        if (!keyword.empty()) add(keyword);
    for (const auto& [spoken, replacement] : inputs.settings.customReplacements) {
        for (const auto& side : {spoken, replacement}) {
            auto trimmed = text::trimmed(side);
            if (!trimmed.empty()) add(trimmed);
        }
    }
    for (const auto& term : inputs.recentTerms) add(term);
    for (const auto& word : inputs.correctionVocabulary) add(word);

    std::vector<std::string> out;
    out.reserve(hints.size());
    // Only the values can be moved out, as map keys are const.
    for (auto& [key, hint] : hints) out.push_back(std::move(hint));
    return out;
}

}  // namespace vantrel
