#include "snippets/CueMatching.h"

#include "text/Unicode.h"
#include "text/Whitespace.h"
#include "text/Words.h"

#include <algorithm>

namespace vantrel::cues {
namespace {

constexpr std::size_t kBoundFactor = 2;
constexpr std::size_t kBoundSlack = 8;

// The transcript holds the whole cue, on word edges. Never the other way round: a short answer
// ("No.", "me") is not a request for a saved text whose cue happens to contain it.
bool holdsCue(std::string_view key, std::string_view cue) { return text::containsWholeWords(key, cue); }

}  // namespace

std::string cueKey(std::string_view text) {
    return text::trimmed(text::lowercasedComposed(text));
}

bool scopeAdmits(const Snippet& snippet, const std::optional<std::string>& bundleID) {
    const auto& apps = snippet.enabledAppBundleIDs;
    if (!apps || apps->empty() || !bundleID) return true;
    return std::find(apps->begin(), apps->end(), *bundleID) != apps->end();
}

bool withinCueBound(std::string_view key, std::size_t keyCharacters, std::string_view cue) {
    // A cue has no more characters than bytes: most long transcripts are turned away here without
    // counting the cue's characters.
    if (keyCharacters > kBoundFactor * cue.size() + kBoundSlack) return false;
    return keyCharacters <= kBoundFactor * text::characterCount(cue) + kBoundSlack;
}

const Snippet* findSnippet(const std::vector<Snippet>& snippets, std::string_view key,
                           const std::optional<std::string>& bundleID) {
    if (key.empty()) return nullptr;
    for (const auto& s : snippets)
        if (s.isEnabled && s.cue == key && scopeAdmits(s, bundleID)) return &s;
    const std::size_t keyCharacters = text::characterCount(key);
    for (const auto& s : snippets)
        if (s.isEnabled && withinCueBound(key, keyCharacters, s.cue) && holdsCue(key, s.cue) && scopeAdmits(s, bundleID))
            return &s;
    return nullptr;
}

const RewriteMode* findRewriteMode(const std::vector<RewriteMode>& modes, std::string_view key) {
    if (key.empty()) return nullptr;
    const std::size_t keyCharacters = text::characterCount(key);
    for (const auto& m : modes) {
        if (!m.isEnabled || !m.voiceCue) continue;
        if (withinCueBound(key, keyCharacters, *m.voiceCue) && holdsCue(key, *m.voiceCue)) return &m;
    }
    return nullptr;
}

}  // namespace vantrel::cues
