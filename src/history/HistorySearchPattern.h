#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// Turns what the user typed into the search box into a LIKE pattern that matches it literally.
struct HistorySearchPattern {
    // The escape character the pattern is written for: LIKE ... ESCAPE '\'.
    static constexpr char kEscape = '\\';

    // "%" + the trimmed text with "%", "_" and the escape character escaped + "%", or nothing when
    // the trimmed text is empty. A text whose pattern would pass `maxPatternBytes` (SQLite's
    // pattern limit) is cut at a whole character so the search still runs.
    static std::optional<std::string> likePattern(std::string_view searchText, std::size_t maxPatternBytes);
};

}  // namespace vantrel
