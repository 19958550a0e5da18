#include "text/Greeting.h"

#include <algorithm>
#include <array>

namespace vantrel::text {
namespace {

constexpr std::array<std::string_view, 3> kGreetings{"hey", "hi", "hello"};

// What asks "you" in question order right after a name: "are you", "can you", "did you".
constexpr std::array<std::string_view, 16> kAskingYou{
    "are", "were", "do", "did", "can", "could", "will", "would", "should", "have",
    "aren't", "don't", "didn't", "can't", "won't", "haven't",
};

// Words that begin the sentence proper and so cannot be the name of the one spoken to.
constexpr std::array<std::string_view, 22> kNotANames{
    "i", "you", "we", "they", "he", "she", "it", "there", "this", "that", "the", "a", "an",
    "what", "when", "where", "why", "how", "who", "which", "is", "and",
};

bool isOneOf(std::string_view word, const auto& table) {
    return std::find(table.begin(), table.end(), word) != table.end();
}

}  // namespace

std::size_t greetingLead(const std::vector<std::string_view>& w) {
    if (w.empty() || !isOneOf(w[0], kGreetings)) return 0;
    const bool named = w.size() >= 4 && !isOneOf(w[1], kNotANames) && !isOneOf(w[1], kAskingYou) &&
                       isOneOf(w[2], kAskingYou) && w[3] == "you";
    return named ? 2 : 1;
}

}  // namespace vantrel::text
