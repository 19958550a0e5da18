#pragma once

#include "app/SettingsEnumerations.h"

#include <unicode/unistr.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

// Business and technology jargon left as it is (preserve), replaced by plain words (simplify), or
// kept with a short explanation after its first use (explain). A few terms are jargon only in some
// places ("leverage" is not in "financial leverage", "pipeline" not in "data pipeline") and some
// are never changed ("sprint", "API").
std::string handleJargon(std::string_view text, JargonHandling mode);

// The occurrence [start, end) (UTF-16 offsets) with up to `words` blank-separated words on each
// side, joined by single blanks.
std::string jargonContextWindow(const icu::UnicodeString& text, std::int32_t start, std::int32_t end, int words);

// Whether this occurrence of `term` is jargon to be transformed.
bool shouldTransformJargon(std::string_view term, const icu::UnicodeString& text, std::int32_t start,
                           std::int32_t end);

}  // namespace vantrel
