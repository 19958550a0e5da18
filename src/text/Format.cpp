#include "text/Format.h"

#include "text/Unicode.h"

#include <cstdio>

namespace vantrel::text {

std::string quotedPrefix(std::string_view utf8, std::size_t count) {
    return "\"" + prefix(utf8, count) + "\"";
}

std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

std::string decimal(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    std::string out = buffer;
    if (out.find_first_of(".eEn") == std::string::npos) out += ".0";
    return out;
}

}  // namespace vantrel::text
