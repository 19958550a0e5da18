/*
 * Chains the polish helpers into one pass over a model's answer, each working on the previous
 * one's result.
 */
#include "ai/PolishOutputFinishing.h"

#include "polish/Capitalization.h"
#include "polish/MisspellingCorrections.h"
#include "polish/PolishUtilities.h"
#include "text/Whitespace.h"

namespace vantrel {
namespace {

}  // namespace

std::string finishPolishedText(const std::string& input) {
    if (input.empty()) return input;
    // Trimmed first so that the later steps meet the text's real first and last characters.
    std::string out = text::trimmed(input);
    out = correctCommonMisspellings(out);
    out = capitalizingFirstLetter(out);
    out = ensureTerminalPeriod(out);
    return text::trimmed(text::collapsedBlankRuns(out));
}

}  // namespace vantrel
