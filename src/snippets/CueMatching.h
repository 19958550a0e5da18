#pragma once

#include "snippets/RewriteMode.h"
#include "snippets/Snippet.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Deciding whether a short spoken phrase is a saved text's or a rewrite mode's cue. Pure functions
// over the stored lists; the snippet service supplies the lists and the frontmost application.
namespace vantrel::cues {

// The one normalised form of cues and transcripts: lower-cased, then trimmed of white space and
// line breaks at both ends. Inner spaces, punctuation and accents stay.
std::string cueKey(std::string_view text);

// A saved text fires in an application when it names none (absent or empty list), when no
// application is known, or when its list holds that identifier exactly.
bool scopeAdmits(const Snippet& snippet, const std::optional<std::string>& bundleID);

// Whether `key` (a cue key) is short enough to be spoken as `cue` plus a few words: at most
// 2 x the cue's characters + 8. Long dictation that merely contains a cue never fires it.
bool withinCueBound(std::string_view key, std::size_t keyCharacters, std::string_view cue);

// The saved text `key` fires, or null: first an exact cue in stored order, then the first whose
// whole cue the key holds on word edges, within the length bound ("bug report please" fires "bug
// report"; "bug", "debug report" and "I know" fire neither "bug report" nor "no"). Disabled saved
// texts, those out of scope and empty cues never fire. `key` must be a cue key; an empty key fires
// nothing.
const Snippet* findSnippet(const std::vector<Snippet>& snippets, std::string_view key,
                           const std::optional<std::string>& bundleID);

// The rewrite mode `key` fires, or null: the first enabled mode with a non-empty voice cue that the
// key holds whole, on word edges, within the same length bound as saved texts, so a long dictation
// that mentions a mode's cue is pasted, and a lone "update" is not taken for "slack update".
const RewriteMode* findRewriteMode(const std::vector<RewriteMode>& modes, std::string_view key);

}  // namespace vantrel::cues
