#pragma once

#include <string_view>

namespace vantrel::text {

// Headings, bullets, numbered items, tables or label lines: text laid out rather than prose.
bool looksStructured(std::string_view utf8);

}  // namespace vantrel::text
