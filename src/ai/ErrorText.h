#pragma once

#include <string>

namespace vantrel {

// A text payload as an error's default textual form shows it: in double quotes, with quotes,
// backslashes and line breaks escaped, so the form reads back unambiguously.
inline std::string quotedPayload(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
        }
    }
    return out + "\"";
}

}  // namespace vantrel
