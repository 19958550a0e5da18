#pragma once

#include <string_view>
#include <unordered_set>

namespace vantrel {

// The common English words the confidence measure expects most of a real transcript to use.
class CommonWords {
public:
    // Built once, on first use; 461 lowercase entries.
    static const std::unordered_set<std::string_view>& set();
    static bool contains(std::string_view lowercaseWord) { return set().count(lowercaseWord) > 0; }
};

}  // namespace vantrel
