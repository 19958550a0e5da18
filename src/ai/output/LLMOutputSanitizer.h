#pragma once

#include "ai/output/SemanticRelevanceResult.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::LLMOutputSanitizer {

// Every text a language model produces passes through here before the application uses it. All
// operations are pure (the validators also log why they reject) and may run on any thread.

// ---- Cleaning and screening --------------------------------------------------------------

// Removes a leading "Here's the polished version:" style preamble (with one pair of wrapping
// straight quotes after it) and a trailing sign-off. May return an empty text. `source` is what
// the model was given: a sign-off whose words the user said there is the user's and stays.
std::string stripPreamble(std::string_view text, std::string_view source = {});
std::string removeTrailingSignOff(std::string_view text, std::string_view source = {});
// The model answered as an assistant instead of editing the text.
bool isAssistantReply(std::string_view text);
// The model refused (only short texts are judged; a long one is content).
bool isRefusal(std::string_view text);

// Markers in what the user dictated (the source).
bool hasConciseRequest(std::string_view source);
bool hasSelfCorrection(std::string_view source);
// What the user said after their last self-correction, or the whole text.
std::string textAfterLastCorrection(std::string_view source);
bool hasInstructionMarker(std::string_view source);

// ---- Word tokens and protected content ---------------------------------------------------

// A lower-case token without surrounding apostrophes and without one plural ending.
std::string normalizedToken(std::string_view token);
// Runs of letters, marks, digits and apostrophes, lower-cased and normalised, in text order.
std::vector<std::string> wordTokens(std::string_view text);
bool isImportantWord(std::string_view word);
// Every run of decimal digits, without leading zeros.
std::set<std::string> numberTokens(std::string_view text);
std::string stripLeadingZeros(std::string_view digits);
// Acronyms, brand-style words and mid-sentence capitalised words, as normalised tokens.
std::set<std::string> protectedTerms(std::string_view text);
// The output lost a number, address or protected term of the source.
bool dropsProtectedTerms(std::string_view source, std::string_view output);

// ---- Semantic relevance and validators ---------------------------------------------------

enum class RelevanceMode { polish, rewrite };

bool hasPromptLeakage(std::string_view output);
SemanticRelevanceResult semanticRelevance(std::string_view output, std::string_view source, RelevanceMode mode);
bool dropsImportantContent(std::string_view output, std::string_view source);
bool dropsCriticalContent(std::string_view source, std::string_view output, bool selfCorrection);
bool dropsNumberWords(const std::vector<std::string>& sourceTokens, const std::vector<std::string>& outputTokens,
                      std::string_view output);
// False (after logging why) when a polish result may not be used.
bool validatePolishOutput(std::string_view output, std::string_view input);
// False (after logging why) when a rewrite result may not be used; logs notes on accepted oddities.
bool validateRewriteOutput(std::string_view output, std::string_view input);
// The output quotes words (four characters or more) the source never said.
bool hasUnsupportedQuotation(std::string_view output, std::string_view source);

}  // namespace vantrel::LLMOutputSanitizer
