#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel::text {

// The first `count` characters in double quotes, as log lines quote an excerpt.
std::string quotedPrefix(std::string_view utf8, std::size_t count);
// A number with a fixed count of decimals ("20.0"), whatever the user's locale.
std::string fixed(double value, int decimals);
// A number with a decimal point always present ("16000.0"), as a double prints in log lines.
std::string decimal(double value);

}  // namespace vantrel::text
