/*
 * Supplies fixed input text for the polisher benchmarks, with nothing random in it, so that runs
 * can be compared. One table is strung together word by word into a dictation of the requested
 * length; the other is handed out as separate sentences. Both tables are compile-time views,
 * turned into strings only when a caller asks.
 */
#include "PolishCorpus.h"

#include <array>
#include <sstream>
#include <string_view>

namespace vantrel::bench {
namespace {

// The wrong words and spellings are part of the input, so leave them uncorrected. Order matters
// too: a short dictation uses only the first entries, and changing one shifts what every longer
// text contains.
constexpr std::array<std::string_view, 24> kFragments{
    "um so i was thinking we should move the meeting to thursday",
    "uh can you send me the numbers from last quarter",
    "i think their going to need more time for the review",
    "like we need to finalize the budget before the end of the month",
    "the new dashboard is more better than the old one",
    "you know the client wants twenty five more licenses",
    "let me check with sarah and get back to you",
    "basically the deployment failed because the tests were flaky",
    "i dont know if we can recieve the package untill tommorow",
    "we should probably schedule a call at half past two",
    "so the plan is to ship the beta next week and then collect feedback",
    "honestly its not worth it to rewrite the whole thing",
    "can we push the release by two days",
    "the report was written by john and the team reviewed it",
    "i need you to update the slides and send them to marketing",
    "remind me to call the vendor at quarter to four",
    "we spent about two hundred dollars on the new monitors",
    "actually i meant the other repository not this one",
    "their is a problem with the login page on mobile",
    "we have to make a decision about the hiring plan",
    "she don't think the estimate is realistic",
    "um the server went down again last night around midnight",
    "could you ask the design team if they have the mockups ready",
    "i guess we can kind of live with it for now",
};

// Several entries put two readings side by side, such as march as a verb and as a month, or two
// thousand ten as an amount and as a year.
constexpr std::array<std::string_view, 16> kNumbersAndDates{
    "the price went up by two thousand ten and then fell",
    "we had to march two miles before the band will march three blocks",
    "i live at two fifty oak avenue and work in room five sixteen",
    "on friday five twenty people came to the meeting",
    "from two thirty to three fifteen we reviewed the budget",
    "in the year two thousand ten thousand people came",
    "is may fifth a holiday or is friday okay",
    "sales grew from two thousand ten to two thousand twenty",
    "the dentist appointment is tuesday three thirty",
    "it dropped from two thousand forty to nineteen hundred",
    "an august institution opened in august",
    "call me at five five five one two one two tomorrow",
    "we spent three to five thousand dollars in march",
    "flight twenty two forty leaves at nine oh five pm",
    "are twenty people enough for the launch on march third",
    "it is open from nine to five thirty on weekdays",
};

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold the reference and
// loop over it without copying.
const std::vector<std::string>& numbersAndDatesSentences() {
    static const std::vector<std::string> sentences(kNumbersAndDates.begin(), kNumbersAndDates.end());
    return sentences;
}

std::string dictationCorpus(int words) {
    std::ostringstream out;
    int written = 0;
    // The index wraps after the last fragment, so the text repeats for as long as words are
    // needed. A count of zero or less skips the loop and gives an empty string.
    for (std::size_t f = 0; written < words; f = (f + 1) % kFragments.size()) {
        std::istringstream fragment{std::string(kFragments[f])};
        std::string word;
        // The count is tested before a word is read, so the text can stop inside a fragment. The
        // first fragment has 12 words: asking for 14 takes all of them and then "uh can" from the
        // second.
        while (written < words && fragment >> word) {
            // The space goes before each word but the first, which leaves none at the end and
            // joins fragments like any other words.
            if (written) out << ' ';
            out << word;
            ++written;
        }
    }
    return out.str();
}

}  // namespace vantrel::bench
