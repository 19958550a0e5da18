#pragma once

#include "app/SettingsEnumerations.h"
#include "polish/PolishToggles.h"

#include <string>
#include <string_view>

namespace vantrel {

// Adapts the wording of a corrected transcript to the requested tone and conciseness.

// The tone stage: professional vocabulary, hedges and passive voice; casual phrasing and sentence
// length; or an e-mail layout, each as the toggles allow.
std::string applyToneTransformation(std::string_view text, RefinementTone tone, Conciseness conciseness,
                                    const PolishToggles& toggles);

// Formal words for informal ones (where the informal word has the meaning the swap assumes),
// hedges removed, a simple passive turned active, then the conciseness rule.
std::string applyProfessionalTone(std::string_view text, Conciseness conciseness, const PolishToggles& toggles);

// "basically", "just", "kind of" dropped where they only soften; "is able to" -> "can".
std::string removeHedging(std::string_view text);

// Wordy phrases shortened to the word they stand for ("in order to" -> "to", "due to the fact
// that" -> "because"), pure fillers dropped, redundant pairs reduced ("end result" -> "result").
std::string reduceWordiness(std::string_view text);

// Stiff phrases in plain words ("Per our conversation" -> "As we discussed"), in the letter case
// of the place they replace.
std::string applyCasualVocabulary(std::string_view text);

// A sentence of more than 25 words is split at a conjunction near its middle.
std::string splitLongSentences(std::string_view text);

// "etc." written out as "and other items" (a sentence it ended still ends with a full stop).
std::string elaborateEtc(std::string_view text);

}  // namespace vantrel
