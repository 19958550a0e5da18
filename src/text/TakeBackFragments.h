#pragma once

#include "text/Clauses.h"
#include "text/EnglishSources.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::text {

// A take-back followed by only the part the speaker changes ("meet me at two scratch that at
// three"): no clause of its own, but a phrase that stands for one of the sentence before. Without
// this reading the take-back removes back to the last sentence end, which in a dictation with no
// punctuation is the speaker's whole lead-in.
struct FragmentReach {
    // The words of the sentence the fragment replaces, [from, to); both the sentence's size when
    // no phrase of its kind was said (every word stays, the fragment follows it).
    std::size_t from = 0;
    std::size_t to = 0;
    // The said words [saidFrom, saidTo) are the fragment; those before it lead into it ("make it
    // twelve") and go with the command, as does a closing "instead" (up to `saidResume`).
    std::size_t saidFrom = 0;
    std::size_t saidTo = 0;
    std::size_t saidResume = 0;
    // The fragment goes on with more phrases of the clause ("at three in the cafe"): the sentence's
    // words after the replaced phrase give way to them. Otherwise they follow the fragment.
    bool restOfClause = false;
    // It opens with a word or a value only a phrase of the clause does ("at", "six", "friday"),
    // so it restates one even where the clause names none of its kind.
    bool namesAKind = false;
    // It replaces nothing and makes a clause of its own ("that's three" where the sentence holds no
    // value): the sentence before it ends, and every word stays.
    bool clauseOfItsOwn = false;
    bool replaces() const { return from < to; }
};

// Whether the words said after a take-back (`said`, lower-cased, up to the next mark; at most a
// dozen) are a fragment, and what of `words` (the sentence before the take-back, which holds no
// sentence end) it replaces: the latest phrase that opens with the same word ("at", "for", "on",
// "and"), or the latest of the same kind (a number, a day or time, a name, a thing), or, for "just
// the groceries", the whole list that names it. `capitalised[i]` tells a word of `words` written
// with a capital where no sentence begins (a name); it may be empty. None where `said` makes a
// clause of its own or opens with no phrase the reader knows.
std::optional<FragmentReach> fragmentReach(const std::vector<DictatedWord>& words,
                                           const std::vector<bool>& capitalised,
                                           const std::vector<std::string>& said, bool saidCapitalised,
                                           const EnglishSources& english);

// Whether `word` (lower-cased) names a day, a month or a time of day: a phrase that ends on one
// is whole, so a thing named after it begins something new.
bool isCalendarWord(std::string_view word);

}  // namespace vantrel::text
