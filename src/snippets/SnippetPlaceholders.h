#pragma once

#include "platform/Clock.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// What placeholder expansion reads from outside: the wall clock and the pasteboard's plain text.
// Locale and time zone default to the user's; tests pin them.
struct PlaceholderEnvironment {
    const platform::Clock* clock = nullptr;
    // The pasteboard's plain text, or none when it holds no text. Called only when the content
    // asks for "{{clipboard}}".
    std::function<std::optional<std::string>()> clipboardText;
    std::string localeId;    // ICU locale id ("en_US"); empty: the user's locale
    std::string timeZoneId;  // "UTC", "Europe/Paris"; empty: the user's time zone
    // False for text shown on a page: "{{clipboard}}" stays as written and the pasteboard, which
    // may hold a password, is neither read nor displayed.
    bool resolveClipboard = true;
};

inline constexpr std::string_view kClipboardUnavailable = "[Clipboard unavailable]";
inline constexpr std::string_view kClipboardTooLarge = "[Clipboard too large]";
// What "{{clipboard}}" may add to a saved text in all, as much as a whole saved text may hold:
// the clipboard can hold anything up to a disk image's worth of text, and each expansion is pasted
// and kept in history.
inline constexpr std::size_t kMaxClipboardExpansionBytes = 65536;

// Expands "{{date}}" (long date), "{{shortDate}}" (short date), "{{time}}" (short time) and
// "{{clipboard}}": the pasteboard text as it is; "[Clipboard unavailable]" when it is blank or is
// not text (an image's bytes read as text); "[Clipboard too large]" for each use that would take
// the clipboard text put in past kMaxClipboardExpansionBytes. Placeholders match exactly; anything
// else, and placeholders inside the pasted clipboard text, stay as written. Never fails.
std::string resolveSnippetPlaceholders(std::string_view content, const PlaceholderEnvironment& environment);

// The installed platform's clock and general pasteboard, in the user's locale and time zone.
PlaceholderEnvironment platformPlaceholderEnvironment();

// The same with the installed platform's clock and general pasteboard (none installed: no text),
// in the user's locale and time zone. The pasteboard is read on the calling thread, no further
// than the expansion bound; an owner that does not answer within the pasteboard's bound reads as
// no text.
std::string resolveSnippetPlaceholders(std::string_view content);

}  // namespace vantrel
