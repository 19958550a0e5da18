#pragma once

#include "platform/UserDefaults.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

struct AppSettings;
struct RewriteMode;
struct Snippet;

// Bounds on the settings that every dictation walks (recognition hints, protected words,
// replacements, snippet cues). Real use stays far below them; a document beyond them (a 100 MB
// "word", thousands of replacements) made one dictation take seconds and gigabytes. Entries are
// kept in stored order up to the count; an entry longer than its size limit is left out whole,
// never cut, so no half-word or half-replacement reaches the polish.
struct SettingsLimits {
    static constexpr std::size_t kMaxListEntries = 1000;        // words, keywords, replacements
    static constexpr std::size_t kMaxWordBytes = 256;           // a word, keyword or replaced text
    static constexpr std::size_t kMaxReplacementBytes = 4096;   // the text a replacement puts in
    static constexpr std::size_t kMaxSnippets = 1000;
    static constexpr std::size_t kMaxRewriteModes = 200;
    static constexpr std::size_t kMaxSnippetBytes = 65536;      // cue, title and content together
    static constexpr std::size_t kMaxRewriteModeBytes = 65536;  // name, prompt and voice cue together
    // The whole document as an import may store it. The defaults file holding it is read at every
    // launch and rewritten at every change of any default; real documents stay far below this.
    static constexpr std::size_t kMaxDocumentBytes = 8u << 20;
    // Stored as data, the document is base64 (four bytes for three) in a file with other values.
    static_assert(kMaxDocumentBytes / 3 * 4 + (1u << 20) < platform::kMaxStoredDefaultsBytes);

    // Whether one saved text or rewrite mode is within the size a load keeps: the editors and the
    // service refuse what the next launch would leave out.
    static bool fits(const Snippet& snippet);
    static bool fits(const RewriteMode& mode);
    // The user-facing reason a saved text or mode over the size limit is refused.
    static std::string tooLargeMessage(std::string_view what);

    // Applies the bounds to `settings`; one phrase per field that was bounded ("protectedWords:
    // 2 entries over 256 bytes left out"), empty when everything was within them.
    static std::vector<std::string> apply(AppSettings& settings);
};

}  // namespace vantrel
