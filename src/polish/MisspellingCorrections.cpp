/*
 * Replaces misspelled, dialect and run-together words by a fixed table. The scan takes one word at
 * a time, lower-cases it into a key, looks it up, and drops the hit if the word is a piece of a
 * contraction or if a guard for that row finds that the ordinary word is meant. Guards and
 * boundary checks read the input, never the output being built. The last result is kept in a memo
 * shared by all threads under a mutex, while the correction itself runs outside the lock.
 */
#include "polish/MisspellingCorrections.h"

#include "polish/WordContext.h"
#include "text/Unicode.h"

#include <unicode/normalizer2.h>

#include <array>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace vantrel {
namespace {

using Words = std::span<const std::string_view>;

// `wrong` must be ASCII and lower case to be found by the scan. `right` is inserted as it is
// written here and may hold several words or an apostrophe.
struct Misspelling {
    std::string_view wrong;  // lower case
    std::string_view right;
};

// No right form contains a wrong form as a whole word and no wrong form contains another, so the
// rows do not depend on each other's order.
constexpr std::array<Misspelling, 183> kMisspellingTable{{
    {"teh", "the"},
    {"hte", "the"},
    {"recieve", "receive"},
    {"accidently", "accidentally"},
    {"occured", "occurred"},
    {"occuring", "occurring"},
    {"seperate", "separate"},
    {"thier", "their"},
    {"wierd", "weird"},
    {"alot", "a lot"},
    {"alright", "all right"},
    {"breif", "brief"},
    {"breifly", "briefly"},
    {"neccessary", "necessary"},
    {"occurrance", "occurrence"},
    {"untill", "until"},
    {"tommorow", "tomorrow"},
    {"wierdly", "weirdly"},
    {"thats", "that's"},
    {"whats", "what's"},
    {"im", "I'm"},
    {"dont", "don't"},
    {"cant", "can't"},
    {"wont", "won't"},
    {"didnt", "didn't"},
    {"wouldnt", "wouldn't"},
    {"couldnt", "couldn't"},
    {"shouldnt", "shouldn't"},
    {"hasnt", "hasn't"},
    {"hadnt", "hadn't"},
    {"isnt", "isn't"},
    {"arent", "aren't"},
    {"wasnt", "wasn't"},
    {"werent", "weren't"},
    {"youre", "you're"},
    {"theyre", "they're"},
    {"hes", "he's"},
    {"shes", "she's"},
    {"ve", "we"},
    {"vith", "with"},
    {"verk", "work"},
    {"vork", "work"},
    {"vant", "want"},
    {"vas", "was"},
    {"vere", "were"},
    {"vat", "what"},
    {"ven", "when"},
    {"vhy", "why"},
    {"vho", "who"},
    {"vay", "way"},
    {"vife", "wife"},
    {"vord", "word"},
    {"vorld", "world"},
    {"vonder", "wonder"},
    {"vitness", "witness"},
    {"vise", "wise"},
    {"vorsen", "worsen"},
    {"vorth", "worth"},
    {"videspread", "widespread"},
    {"dat", "that"},
    {"dis", "this"},
    {"dem", "them"},
    {"dose", "those"},
    {"den", "then"},
    {"dere", "there"},
    {"dey", "they"},
    {"dank", "thank"},
    {"dink", "think"},
    {"dought", "thought"},
    {"drough", "through"},
    {"dorough", "thorough"},
    {"drow", "throw"},
    {"dread", "thread"},
    {"tink", "think"},
    {"tought", "thought"},
    {"tanks", "thanks"},
    {"tings", "things"},
    {"tree", "three"},
    {"trough", "through"},
    {"jus", "just"},
    {"goin", "going"},
    {"comin", "coming"},
    {"doin", "doing"},
    {"tryin", "trying"},
    {"talkin", "talking"},
    {"workin", "working"},
    {"lookin", "looking"},
    {"nothin", "nothing"},
    {"somethin", "something"},
    {"runnin", "running"},
    {"makin", "making"},
    {"takin", "taking"},
    {"walkin", "walking"},
    {"sittin", "sitting"},
    {"writin", "writing"},
    {"readin", "reading"},
    {"callin", "calling"},
    {"askin", "asking"},
    {"tellin", "telling"},
    {"helpin", "helping"},
    {"movin", "moving"},
    {"swimmin", "swimming"},
    {"plannin", "planning"},
    {"stoppin", "stopping"},
    {"gonna", "going to"},
    {"wanna", "want to"},
    {"gotta", "got to"},
    {"hafta", "have to"},
    {"shoulda", "should have"},
    {"woulda", "would have"},
    {"coulda", "could have"},
    {"musta", "must have"},
    {"kinda", "kind of"},
    {"sorta", "sort of"},
    {"outta", "out of"},
    {"lotta", "lot of"},
    {"dunno", "don't know"},
    {"lemme", "let me"},
    {"gimme", "give me"},
    {"coz", "because"},
    {"cuz", "because"},
    {"'cause", "because"},
    {"probly", "probably"},
    {"prolly", "probably"},
    {"supposably", "supposedly"},
    {"definately", "definitely"},
    {"desparate", "desperate"},
    {"temperary", "temporary"},
    {"intrested", "interested"},
    {"diffrent", "different"},
    {"intresting", "interesting"},
    {"genral", "general"},
    {"sevral", "several"},
    {"govenment", "government"},
    {"enviroment", "environment"},
    {"reposotory", "repository"},
    {"febuary", "february"},
    {"libary", "library"},
    {"supprised", "surprised"},
    {"particuly", "particularly"},
    {"regulary", "regularly"},
    {"haf", "have"},
    {"laf", "laugh"},
    {"lef", "left"},
    {"wif", "with"},
    {"turn of", "turn off"},
    {"cut of", "cut off"},
    {"shut of", "shut off"},
    {"accross", "across"},
    {"adress", "address"},
    {"arguement", "argument"},
    {"begining", "beginning"},
    {"beleive", "believe"},
    {"calender", "calendar"},
    {"comittee", "committee"},
    {"concious", "conscious"},
    {"curiousity", "curiosity"},
    {"embarass", "embarrass"},
    {"equiped", "equipped"},
    {"existance", "existence"},
    {"experiance", "experience"},
    {"foward", "forward"},
    {"garantee", "guarantee"},
    {"harrass", "harass"},
    {"immediatly", "immediately"},
    {"independant", "independent"},
    {"knowlege", "knowledge"},
    {"liason", "liaison"},
    {"maintainance", "maintenance"},
    {"millenium", "millennium"},
    {"occassion", "occasion"},
    {"paralel", "parallel"},
    {"pharoah", "pharaoh"},
    {"privledge", "privilege"},
    {"reccommend", "recommend"},
    {"relevent", "relevant"},
    {"restaraunt", "restaurant"},
    {"rythm", "rhythm"},
    {"sherbert", "sherbet"},
    {"tounge", "tongue"},
    {"unforseen", "unforeseen"},
    {"vaccuum", "vacuum"},
    {"wether", "whether"},
}};

// ---- Rows that are also ordinary words --------------------------------------------------------

// Where a wrong form is a real word, the replacement needs the context of the other word; the
// guard gets the text and the word's range.
using WordGuard = bool (*)(const icu::UnicodeString& text, std::int32_t start, std::int32_t end);

// "and den we left" -> "then"; "the lion's den" stays.
bool denMeansThen(const icu::UnicodeString& text, std::int32_t start, std::int32_t) {
    static constexpr std::array<std::string_view, 11> kLeadIns{
        "and", "but", "so", "since", "just", "right", "back", "even", "until", "till", "only",
    };
    // "my den" fails because "my" is not listed. Without a previous word the start of a sentence
    // decides, so "Den we left" passes.
    const std::string previous = WordContext::previousWord(text, start);
    return isOneOf(previous, kLeadIns) || (previous.empty() && WordContext::opensSentence(text, start));
}

// "dose people" -> "those"; "a dose of medicine" stays.
bool doseMeansThose(const icu::UnicodeString& text, std::int32_t, std::int32_t end) {
    // Words that can follow "those" but hardly the noun "dose". Since "of" is not listed, "dose
    // of" is left alone.
    static constexpr std::array<std::string_view, 19> kFollowers{
        "are", "were", "people", "guys", "things", "ones", "who", "which", "days", "kids", "files", "changes",
        "items", "issues", "numbers", "two", "three", "four", "five",
    };
    return isOneOf(WordContext::nextWord(text, end), kFollowers);
}

// "reply in the slack dread" -> "thread"; "I dread the meeting" stays.
bool dreadMeansThread(const icu::UnicodeString& text, std::int32_t start, std::int32_t) {
    static constexpr std::array<std::string_view, 11> kLeadIns{
        "email", "slack", "comment", "reply", "forum", "discussion", "conversation", "twitter", "chat", "mail",
        "message",
    };
    // Decided by the word before, unlike the guards for "dose" and "tree": the noun is recognised
    // by the kind of message it belongs to.
    return isOneOf(WordContext::previousWord(text, start), kLeadIns);
}

// "tree times" -> "three"; "the tree is tall" stays.
bool treeMeansThree(const icu::UnicodeString& text, std::int32_t, std::int32_t end) {
    static constexpr std::array<std::string_view, 19> kCounted{
        "times", "people", "days", "weeks", "months", "years", "hours", "minutes", "seconds", "more", "dollars",
        "percent", "hundred", "thousand", "million", "things", "guys", "ways", "kids",
    };
    // Needs a counted noun or a larger number word right after: "tree hundred" passes, "tree is"
    // does not.
    return isOneOf(WordContext::nextWord(text, end), kCounted);
}

// "tanks for the help" -> "thanks"; "fuel tanks" stays.
bool tanksMeansThanks(const icu::UnicodeString& text, std::int32_t start, std::int32_t end) {
    static constexpr std::array<std::string_view, 10> kFollowers{
        "for", "a", "so", "you", "again", "man", "everyone", "guys", "buddy", "mate",
    };
    // Any word before rules the change out, as in "fuel tanks", so thanks are recognised only at
    // the start of a sentence.
    if (!WordContext::previousWord(text, start).empty() || !WordContext::opensSentence(text, start)) return false;
    const std::string next = WordContext::nextWord(text, end);
    // The second test accepts the word when it stands alone, with no follower from the list.
    return isOneOf(next, kFollowers) || WordContext::closesClause(text, end);
}

// "dank you" -> "thank"; "a dank basement" stays.
bool dankMeansThank(const icu::UnicodeString& text, std::int32_t, std::int32_t end) {
    static constexpr std::array<std::string_view, 4> kFollowers{"you", "god", "goodness", "heavens"};
    // The list is short because "dank" is an adjective that can stand before almost any noun.
    return isOneOf(WordContext::nextWord(text, end), kFollowers);
}

// "turn of the lights" -> "turn off"; "the turn of the century", "a cut of meat" stay.
bool phrasalVerbMeant(const icu::UnicodeString& text, std::int32_t start, std::int32_t) {
    static constexpr std::array<std::string_view, 33> kVerbLeadIns{
        "to",    "please", "can",  "could",  "would", "will",   "should", "must",   "might",  "may",   "shall",
        "i",     "we",     "you",  "they",   "he",    "she",    "just",   "then",   "and",    "don't", "didn't",
        "never", "always", "not",  "let's",  "cannot", "can't", "won't",  "also",   "quickly", "already", "pls",
    };
    // `start` is that of the verb, not of "of", so this is the word before the whole pair. "please
    // turn of" passes; "the turn of" fails, as articles are not listed. With no previous word, a
    // pair that opens a sentence is taken as a command.
    const std::string previous = WordContext::previousWord(text, start);
    return isOneOf(previous, kVerbLeadIns) || (previous.empty() && WordContext::opensSentence(text, start));
}

// "vat is dis" -> "what is this"; "the wine is in the vat" stays.
bool vatMeansWhat(const icu::UnicodeString& text, std::int32_t start, std::int32_t end) {
    static constexpr std::array<std::string_view, 11> kNounLeadIns{
        "the", "a", "an", "this", "that", "each", "every", "one", "wine", "steel", "oak",
    };
    static constexpr std::array<std::string_view, 18> kFollowers{
        "is", "are", "was", "were", "do", "does", "did", "time", "about", "if", "happened", "you", "we", "they",
        "he", "she", "else", "ever",
    };
    // Both tests must hold. "vat is dis" has no noun lead-in and is followed by "is", so it
    // changes; in "the vat is full" the follower fits too, but "the" keeps the noun.
    return !isOneOf(WordContext::previousWord(text, start), kNounLeadIns) && isOneOf(WordContext::nextWord(text, end), kFollowers);
}

// "that is vise" -> "wise"; "put it in the vise" stays.
bool viseMeansWise(const icu::UnicodeString& text, std::int32_t start, std::int32_t) {
    static constexpr std::array<std::string_view, 15> kLeadIns{
        "be", "is", "was", "are", "were", "been", "very", "so", "too", "not", "more", "most", "seems", "seem", "sounds",
    };
    const std::string previous = WordContext::previousWord(text, start);
    // The second test takes in contracted forms of "be" before the word, which the list cannot
    // name one by one.
    return isOneOf(previous, kLeadIns) || WordContext::endsInContractedBe(previous);
}

// A guard is consulted only after its key was found in kMisspellingTable, so each key here must be
// spelled as in that table, two-word rows with a single blank. Table rows without a guard are
// replaced in any context.
constexpr std::array<std::pair<std::string_view, WordGuard>, 11> kGuardedRows{{
    {"vat", vatMeansWhat},
    {"vise", viseMeansWise},
    {"den", denMeansThen},
    {"dose", doseMeansThose},
    {"dread", dreadMeansThread},
    {"tree", treeMeansThree},
    {"tanks", tanksMeansThanks},
    {"dank", dankMeansThank},
    {"turn of", phrasalVerbMeant},
    {"cut of", phrasalVerbMeant},
    {"shut of", phrasalVerbMeant},
}};

// Keys and values are views of string literals, which live as long as the program, so nothing is
// copied.
struct Table {
    std::unordered_map<std::string_view, std::string_view> rights;
    std::unordered_map<std::string_view, WordGuard> guards;
};

const Table& table() {
    // Initialization of a local static is thread-safe and happens once; afterwards the maps are
    // only read, so the scan needs no lock for them.
    static const Table built = [] {
        Table t;
        t.rights.reserve(kMisspellingTable.size());
        // emplace keeps the first entry, so a repeated wrong form further down the table would
        // have no effect.
        for (const auto& row : kMisspellingTable) t.rights.emplace(row.wrong, row.right);
        for (const auto& [wrong, guard] : kGuardedRows) t.guards.emplace(wrong, guard);
        return t;
    }();
    return built;
}

// ---- The memo --------------------------------------------------------------------------------

struct Memo {
    // Guards the three fields below, which must be read and written together, or an output could
    // be paired with another input.
    std::mutex mutex;
    // Until the first result is stored, `input` and `output` carry no meaning.
    bool filled = false;
    icu::UnicodeString input;  // NFC, so canonically equal texts hit
    std::string output;
};

Memo& memo() {
    static Memo* m = new Memo();  // never destroyed: a stage may still run during exit
    return *m;
}

icu::UnicodeString nfc(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    // On failure the text itself serves as the memo key. That costs at most a missed hit, since
    // the correction does not work on the normalized form.
    if (U_FAILURE(status) || !normalizer) return text;
    // Text already in NFC is returned without building a normalized string.
    if (normalizer->isNormalized(text, status) && U_SUCCESS(status)) return text;
    // ICU functions do nothing when they are handed a failure status, so a failed check must be
    // cleared before normalizing.
    status = U_ZERO_ERROR;
    icu::UnicodeString out = normalizer->normalize(text, status);
    return U_FAILURE(status) ? text : out;
}

// ---- The scan ------------------------------------------------------------------------------

std::int32_t wordEnd(const icu::UnicodeString& text, std::int32_t start) {
    std::int32_t i = start;
    while (i < text.length()) {
        const UChar32 c = text.char32At(i);
        if (!WordContext::isWordCharacter(c)) break;
        // Steps by whole code points, so a surrogate pair is never split.
        i += U16_LENGTH(c);
    }
    return i;
}

// A table key is ASCII; anything else cannot be a key.
bool asciiLower(const icu::UnicodeString& text, std::int32_t start, std::int32_t end, std::string& out) {
    // When the result is false, `out` holds only the part before the first non-ASCII character, so
    // callers must not use it.
    out.clear();
    for (std::int32_t i = start; i < end; ++i) {
        const UChar c = text.charAt(i);
        if (c >= 0x80) return false;
        out.push_back(static_cast<char>(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c));
    }
    return true;
}

bool isApostropheAt(const icu::UnicodeString& text, std::int32_t i) {
    // The bounds test lets callers ask about the position before a word or after it without
    // checking for the ends of the text.
    return i >= 0 && i < text.length() && WordContext::isApostrophe(text.charAt(i));
}

bool isWordCharacterAt(const icu::UnicodeString& text, std::int32_t i) {
    return i >= 0 && i < text.length() && WordContext::isWordCharacter(text.char32At(i));
}

bool isPlaceholderAt(const icu::UnicodeString& text, std::int32_t i) {
    // The range is the Unicode Private Use Area of the basic plane, whose characters stand in the
    // text for protected spans.
    return i >= 0 && i < text.length() && text.charAt(i) >= 0xE000 && text.charAt(i) <= 0xF8FF;
}

// "ve" in "I've" and "im" in "im'" are pieces of a contraction, not words of their own; so is a
// piece glued to a protected span ("I've ... we've" may be hidden as one quotation, leaving "ve"
// right after its token).
bool insideContraction(const icu::UnicodeString& text, std::int32_t start, std::int32_t end) {
    if (isPlaceholderAt(text, start - 1) || isPlaceholderAt(text, end)) return true;
    if (isApostropheAt(text, start - 1) && start >= 2 && WordContext::isWordCharacter(text.char32At(start - 2)))
        return true;
    // A letter must follow the apostrophe, so a closing quote right after a misspelled word does
    // not block the correction either.
    return isApostropheAt(text, end) && isWordCharacterAt(text, end + 1);
}

// A two-word row ("turn of"): the word, one blank, the second word, then a word boundary.
std::int32_t secondWordEnd(const icu::UnicodeString& text, std::int32_t firstEnd, std::string_view second) {
    // Exactly one U+0020 is accepted; two blanks, a tab or a line break between the words gives
    // -1. On success the result is the end of the second word.
    if (firstEnd >= text.length() || text.charAt(firstEnd) != u' ') return -1;
    const std::int32_t start = firstEnd + 1;
    const std::int32_t end = wordEnd(text, start);
    std::string word;
    // An empty second word covers a text that ends with the blank. The comparison is with the
    // whole word, so "turn offer" does not match "of".
    if (end == start || !asciiLower(text, start, end, word) || word != second) return -1;
    return end;
}

icu::UnicodeString correct(const icu::UnicodeString& text) {
    const Table& t = table();
    icu::UnicodeString out;
    std::string key;
    // Everything before `copied` is already represented in `out`. Untouched text is copied only
    // when the next replacement is found or at the end.
    std::int32_t copied = 0;
    std::int32_t i = 0;
    const std::int32_t n = text.length();
    while (i < n) {
        const UChar32 c = text.char32At(i);
        if (!WordContext::isWordCharacter(c)) {
            i += U16_LENGTH(c);
            continue;
        }
        std::int32_t start = i;
        std::int32_t end = wordEnd(text, i);
        // Advanced before the checks, so every `continue` below goes on behind this word and the
        // loop always makes progress.
        i = end;
        // Leaves a word with any non-ASCII character as it is, for instance one with an accented
        // letter.
        if (!asciiLower(text, start, end, key)) continue;

        // "'cause" stands for "because" where the apostrophe opens the word.
        if (key == "cause" && start > 0 && text.charAt(start - 1) == u'\'' &&
            !isWordCharacterAt(text, start - 2)) {
            // Takes the apostrophe into the replaced range; otherwise "'cause" would become
            // "'because".
            --start;
            key = "'cause";
        }
        if (key == "turn" || key == "cut" || key == "shut") {
            const std::int32_t pairEnd = secondWordEnd(text, end, "of");
            // None of the three verbs is a table key by itself, so without "of" there is nothing
            // left to look up.
            if (pairEnd < 0) continue;
            key += " of";
            end = pairEnd;
            // Moves the scan behind "of" as well, since it belongs to the pair, whether or not the
            // pair is replaced in the end.
            i = end;
        }
        const auto row = t.rights.find(key);
        if (row == t.rights.end()) continue;
        // The "'cause" row is exempt because its apostrophe is part of the key and the character
        // before it was tested above.
        if (key != "'cause" && insideContraction(text, start, end)) continue;
        // The guard sees neighbours in their uncorrected spelling, because it gets the input: in
        // "vat vas" the next word is "vas", which is not in the list for "vat".
        if (const auto guard = t.guards.find(key); guard != t.guards.end() && !guard->second(text, start, end))
            continue;
        out.append(text, copied, start - copied);
        // The table's spelling is used whatever the case of the input word, so "Teh" gives "the".
        out.append(text::fromUtf8(row->second));
        copied = end;
    }
    // A replacement ends past position 0, so zero here means that nothing was replaced.
    if (copied == 0) return text;
    out.append(text, copied, n - copied);
    return out;
}

}  // namespace

std::string correctCommonMisspellings(std::string_view input) {
    if (input.empty()) return {};
    const icu::UnicodeString text = text::fromUtf8(input);
    // Serves only as the memo key; the correction below runs on `text`, so untouched words keep
    // the normalization form they came in.
    const icu::UnicodeString key = nfc(text);
    Memo& m = memo();
    {
        std::lock_guard lock(m.mutex);
        // The stored output may come from an input that is canonically equal but encoded
        // differently, so a hit can return another normalization form than this input has.
        if (m.filled && m.input == key) return m.output;
    }
    // Runs without the lock, so a long text does not hold up other threads. Two threads may
    // compute the same result at once, which costs time but changes nothing.
    std::string result = text::toUtf8(correct(text));
    {
        std::lock_guard lock(m.mutex);
        // Only one entry is kept: the latest result to arrive replaces the one before it.
        m.filled = true;
        m.input = key;
        m.output = result;
    }
    return result;
}

}  // namespace vantrel
