/*
 * Copies the seven rule switches out of the settings and writes a set of them as one line of text
 * for the log.
 */
#include "polish/PolishToggles.h"

#include "app/AppSettings.h"

#include <array>
#include <string_view>
#include <utility>

namespace vantrel {

// Designated initializers must stand in the order the fields are declared. A field left out here
// would still compile and quietly keep its default, true, whatever the settings say.
PolishToggles PolishToggles::fromSettings(const AppSettings& settings) {
    return PolishToggles{
        .activeVoiceRewrite = settings.polishEnableActiveVoiceRewrite,
        .emailComposition = settings.polishEnableEmailComposition,
        .hedgingRemoval = settings.polishEnableHedgingRemoval,
        .runOnSplitting = settings.polishEnableRunOnSplitting,
        .toneVocabularySwap = settings.polishEnableToneVocabularySwap,
        .jargonSimplify = settings.polishEnableJargonSimplify,
        .shortenLongSentences = settings.polishEnableShortenLongSentences,
    };
}

std::string PolishToggles::description() const {
    // The names are written by hand: a new toggle needs a row here and a larger array size, or the
    // log line will lack it.
    const std::array<std::pair<std::string_view, bool>, 7> fields{{
        {"activeVoiceRewrite", activeVoiceRewrite},
        {"emailComposition", emailComposition},
        {"hedgingRemoval", hedgingRemoval},
        {"runOnSplitting", runOnSplitting},
        {"toneVocabularySwap", toneVocabularySwap},
        {"jargonSimplify", jargonSimplify},
        {"shortenLongSentences", shortenLongSentences},
    }};
    std::string out = "PolishToggles(";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ", ";
        out += fields[i].first;
        out += ": ";
        out += fields[i].second ? "true" : "false";
    }
    out += ")";
    return out;
}

}  // namespace vantrel
