#include "text/Format.h"

#include "text/Unicode.h"

#include <charconv>

namespace vantrel::text {

std::string quotedPrefix(std::string_view utf8, std::size_t count) {
    return "\"" + prefix(utf8, count) + "\"";
}

// std::to_chars, unlike printf, never reads the process's locale: Qt sets LC_NUMERIC from the
// environment, and under de_DE or tr_TR printf writes "2,60".
std::string fixed(double value, int decimals) {
    char buffer[352];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (error != std::errc()) return decimal(value);
    return std::string(buffer, end);
}

std::string decimal(double value) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    std::string out(buffer, error == std::errc() ? end : buffer);
    if (out.find_first_of(".eEn") == std::string::npos) out += ".0";
    return out;
}

}  // namespace vantrel::text
