#pragma once

#include <string>

namespace vantrel {

enum class RegionType { quoted, url, email, filePath, protectedWord, properNoun, codeIdentifier, technicalAcronym };

// A span hidden from the rewriting stages: `placeholder` stands in the text for `originalText`.
struct ProtectedRegion {
    std::string placeholder;
    std::string originalText;
    RegionType type = RegionType::quoted;

    friend bool operator==(const ProtectedRegion&, const ProtectedRegion&) = default;
};

}  // namespace vantrel
