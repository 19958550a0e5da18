#include "ai/PolishOutputFinishing.h"

#include "polish/Capitalization.h"
#include "polish/MisspellingCorrections.h"
#include "polish/PolishUtilities.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"

namespace vantrel {
namespace {

std::string trimmed(const std::string& s) {
    return text::toUtf8(text::trimmed(text::fromUtf8(s)));
}

// Any run of blanks becomes one blank, as replacing every pair of blanks until none is left would.
std::string collapsingBlankRuns(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    return out;
}

}  // namespace

std::string finishPolishedText(const std::string& input) {
    if (input.empty()) return input;
    std::string out = trimmed(input);
    out = correctCommonMisspellings(out);
    out = capitalizingFirstLetter(out);
    out = ensureTerminalPeriod(out);
    return trimmed(collapsingBlankRuns(out));
}

}  // namespace vantrel
