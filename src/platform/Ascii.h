#pragma once

#include <string>
#include <string_view>

namespace vantrel::platform {

// Case and blanks of text that is ASCII by definition: key names, identifiers, digests, stored
// names. Unlike std::tolower these ignore the process's locale (Qt sets it from the environment)
// and leave every byte outside A-Z as it is, so UTF-8 passes through unchanged.
constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// Under tr_TR, std::toupper leaves 'i' as it is (its upper case is the dotted capital).
constexpr char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string asciiLowercased(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = asciiLower(c);
    return out;
}

// Horizontal blanks only: a line break inside a token is not forgiven.
constexpr bool isAsciiBlank(char c) { return c == ' ' || c == '\t'; }

constexpr std::string_view trimmedAsciiBlanks(std::string_view s) {
    while (!s.empty() && isAsciiBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isAsciiBlank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace vantrel::platform
