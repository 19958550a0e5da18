#include "dictation/CommandReading.h"

#include "text/Clauses.h"
#include "text/TakeBackFragments.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace vantrel {
namespace {

namespace command_reading {

// A word right before a line, list or case phrase that binds the phrase into the sentence: an
// article, possessive or quantifier makes it a noun ("the bullet", "my number one"), a preposition,
// copula, modal or request word makes it the object of the speech ("in all caps").
constexpr std::array<std::string_view, 56> kBindingWordsBefore{
    "a",     "an",    "the",    "my",   "your",  "our",   "his",   "her",     "their",  "its",   "this",  "that",
    "these", "those", "some",   "any",  "no",    "each",  "every", "another", "please", "to",    "will",  "would",
    "can",   "could", "should", "must", "shall", "might", "may",   "don't",   "didn't", "won't", "can't", "not",
    "never", "is",    "was",    "are",  "were",  "be",    "been",  "am",      "of",     "in",    "on",    "at",
    "with",  "into",  "from",   "for",  "by",    "as",    "let's", "lets"};

// The rest of this file is about the take-backs ("scratch that", "delete that", "scratch the last
// sentence"), which are also plain English: "the kittens scratch that chair".

// "scratch that off the list", "just scratch that line out": the phrase's own particle.
constexpr std::array<std::string_view, 13> kParticles{"off", "out",    "from",    "away", "into", "onto", "down",
                                                      "up",  "across", "through", "over", "back", "of"};

// Words that keep one thing of a list said before ("just the pears").
constexpr std::array<std::string_view, 2> kKeepOnly{"just", "only"};

// Time and frequency after "that" or after the thing it names ("scratch that every day", "that
// fence every morning"): the sentence goes on, the phrase is its verb and object.
constexpr std::array<std::string_view, 20> kAdverbials{
    "every",  "each", "today", "tonight", "tomorrow", "yesterday", "now",  "later", "again",   "daily",
    "weekly", "once", "twice", "always",  "often",    "sometimes", "soon", "too",   "anymore", "already"};
constexpr std::array<std::string_view, 3> kTimeDeterminers{"this", "next", "last"};
constexpr std::array<std::string_view, 17> kTimeNouns{
    "morning", "afternoon", "evening", "night",     "day",      "week",   "month",    "year",  "time",
    "weekend", "monday",    "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};

// Words that cannot follow "that" as the thing it names, so the phrase ended there and these open
// what is said next: a subject, a determiner, a question word, an auxiliary, a correction word, a
// conjunction, a number, "thanks" (a plural only).
constexpr std::array<std::string_view, 87> kClauseOpeners{
    "i",       "i'm",    "i'll",    "i've",   "i'd",    "we",    "we're",    "we'll",   "we've",   "you",     "you're",
    "you'll",  "he",     "he's",    "she",    "she's",  "it",    "it's",     "they",    "they're", "they'll", "there",
    "there's", "that's", "let's",   "let",    "the",    "a",     "an",       "my",      "your",    "our",     "their",
    "his",     "her",    "its",     "this",   "these",  "those", "that",     "some",    "what",    "when",    "where",
    "who",     "why",    "how",     "which",  "is",     "are",   "was",      "were",    "do",      "does",    "did",
    "can",     "could",  "will",    "would",  "should", "shall", "may",      "might",   "must",    "have",    "has",
    "had",     "don't",  "doesn't", "didn't", "can't",  "won't", "actually", "instead", "rather",  "sorry",   "okay",
    "ok",      "yes",    "no",      "well",   "so",     "and",   "but",      "then",    "make",    "thanks"};

// After a word that "that" could name ("that order twenty boxes", "that leave it off"): what shows
// the word is a verb with its own object, said anew.
constexpr std::array<std::string_view, 29> kObjects{
    "it",      "him",      "her",    "them",    "me",     "us",         "everyone",  "everybody",
    "someone", "somebody", "anyone", "anybody", "nobody", "everything", "something", "anything",
    "nothing", "the",      "a",      "an",      "my",     "your",       "our",       "their",
    "his",     "its",      "these",  "those",   "some"};
// ...and what shows it is a thing, named before a new clause ("that idea we should wait").
constexpr std::array<std::string_view, 7> kSubjects{"i", "we", "he", "she", "they", "there", "that's"};

// "one" is as often a pronoun ("that one", "the red one").
constexpr std::array<std::string_view, 29> kNumberWords{
    "two",    "three",    "four",     "five",    "six",     "seven",     "eight",    "nine",     "ten",    "eleven",
    "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty", "thirty",
    "forty",  "fifty",    "sixty",    "seventy", "eighty",  "ninety",    "hundred",  "thousand", "zero"};

// Before the phrase, what makes "scratch" a verb of the sentence: "to", a modal or auxiliary, a
// subject, an adverb of the verb ("we could try to scratch that record later", "cats always
// scratch that sofa").
constexpr std::array<std::string_view, 52> kVerbContext{
    "to",       "can",      "could",     "will",  "would",   "should",  "shall",   "may",       "might",
    "must",     "do",       "does",      "did",   "don't",   "doesn't", "didn't",  "won't",     "can't",
    "couldn't", "wouldn't", "shouldn't", "never", "always",  "often",   "usually", "sometimes", "also",
    "just",     "still",    "really",    "even",  "already", "please",  "let's",   "lets",      "gonna",
    "wanna",    "i",        "we",        "they",  "he",      "she",     "i'll",    "we'll",     "you'll",
    "they'll",  "he'll",    "she'll",    "i'd",   "we'd",    "you'd",   "they'd"};
// "you" is as often the object of the word before it, or asked after a form of "be": after a verb
// that takes a person, a preposition or "are", the phrase is a command ("thank you scratch that
// thanks a lot", "how are you scratch that how have you been").
constexpr std::array<std::string_view, 47> kYouIsNoSubjectAfter{
    "thank", "tell", "told",  "call",   "called", "see",     "saw",    "ask",    "asked", "help", "love",  "miss",
    "need",  "want", "text",  "email",  "pay",    "paid",    "send",   "sent",   "give",  "gave", "show",  "meet",
    "met",   "owe",  "trust", "remind", "bring",  "brought", "bless",  "to",     "with",  "for",  "at",    "from",
    "about", "of",   "by",    "on",     "like",   "than",    "behind", "beside", "are",   "were", "aren't"};
// A sentence that is only a determiner and a few words before the phrase names its subject ("the
// horses scratch that ...").
constexpr std::array<std::string_view, 14> kSubjectDeterminers{"the",   "my",    "our", "your", "his",  "her",  "their",
                                                               "these", "those", "all", "both", "many", "most", "some"};

// A clause that ends on an auxiliary still waits for its verb, so a take-back phrase after it is
// that verb ("the cat will scratch that", "please do not delete that"), wherever it stands; so
// does one where a subject stands between the auxiliary and the phrase ("did the dog").
constexpr std::array<std::string_view, 22> kAuxiliaries{
    "can",      "could",  "will",     "would",     "should",  "shall",  "must",   "may",
    "might",    "do",     "does",     "did",       "don't",   "doesn't", "didn't", "can't",
    "couldn't", "won't",  "wouldn't", "shouldn't", "mustn't", "cannot"};
// The other words a clause waiting for its verb ends on ("she wants to delete that", "you'd
// better delete that").
constexpr std::array<std::string_view, 25> kVerbAwaitedToo{
    "to",     "not",    "never",  "please", "let's", "lets",  "gonna",  "wanna", "gotta",
    "better", "i'll",   "we'll",  "you'll", "he'll", "she'll", "it'll", "they'll", "i'd",
    "we'd",   "you'd",  "he'd",   "she'd",  "it'd",  "they'd", "ought"};
// A person right before the phrase is the one who does it: "i always delete that", "does it
// delete that", "help me delete that", "the button lets you delete that". Said last, the phrase is
// that person's verb; a take-back there would lose the whole sentence, a verb kept as words is
// seen and mended.
constexpr std::array<std::string_view, 18> kPersons{"i",      "you",    "we",       "they",     "he",       "she",
                                                    "it",     "me",     "us",       "him",      "her",      "them",
                                                    "everyone", "anyone", "nobody", "someone", "everybody", "somebody"};
// Words that open a clause about the thing before them.
constexpr std::array<std::string_view, 2> kRelatives{"who", "which"};
// Persons that are only ever the object of a verb or a preposition.
constexpr std::array<std::string_view, 4> kObjectPersons{"me", "us", "him", "them"};
// Prepositions a person follows as their object.
constexpr std::array<std::string_view, 8> kPersonPrepositions{"for", "with", "to", "from", "about", "without", "by", "of"};
// The persons an auxiliary asks about ("can you", "would they").
constexpr std::array<std::string_view, 6> kAskedPersons{"i", "you", "we", "they", "he", "she"};
// Words that stand between a verb and what leads it and change nothing of what the clause waits
// for ("you could just delete that", "please don't ever scratch that").
constexpr std::array<std::string_view, 30> kAdverbsBetween{
    "just",     "probably", "always",   "ever",       "really",     "also",      "still",   "even",
    "already",  "often",    "usually",  "sometimes",  "rarely",     "seldom",    "maybe",   "perhaps",
    "simply",   "only",     "actually", "definitely", "certainly",  "possibly",  "surely",  "quickly",
    "easily",   "accidentally", "totally", "completely", "immediately", "all"};
// Words that lead a clause whose subject comes next: "let the team delete that", "make sure
// nobody deletes", "what happens when the kids scratch that".
constexpr std::array<std::string_view, 26> kSubjectLeads{
    "let",    "lets",  "letting", "help",  "helps", "helped", "helping",  "make",  "makes",
    "made",   "sure",  "watch",   "saw",   "see",   "if",     "when",     "whenever", "unless",
    "once",   "until", "because", "while", "before", "after", "wherever", "whether"};
// Leads that say when with a time after them.
constexpr std::array<std::string_view, 4> kTimeLeads{"before", "after", "until", "once"};
constexpr std::array<std::string_view, 8> kMeals{"breakfast", "lunch", "dinner", "supper", "noon", "midnight", "lunchtime", "tea"};
constexpr std::array<std::string_view, 16> kDeterminers{"the",  "a",     "an",   "my",    "your",  "our",
                                                        "his",  "her",   "their", "this", "that",  "these",
                                                        "those", "every", "each", "some"};
template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view word) {
    return !word.empty() && std::find(list.begin(), list.end(), word) != list.end();
}

bool isNumber(std::string_view word) {
    return !word.empty() && ((word.front() >= '0' && word.front() <= '9') || listed(kNumberWords, word));
}

// The words said anew repeat the sentence they replace: "ask her scratch that ask him", "order
// paper scratch that order toner", "call mom scratch that text mom". The same word, or one a form
// of the other ("thank"/"thanks").
bool echoes(std::string_view word, const std::vector<std::string>& sentence) {
    return std::any_of(sentence.begin(), sentence.end(),
                       [&](const std::string& said) { return text::isFormOf(said, word); });
}

bool sentenceIsASubject(const PhraseSurroundings& around) {
    const auto& s = around.sentence;
    if (!around.wholeSentence || s.size() < 2 || s.size() > 3 || !listed(kSubjectDeterminers, s.front())) return false;
    // An article right after "that" leaves it no thing to point at, so the phrase is no verb
    // with an object but a take-back of the thing just named ("the laptop delete that the tablet
    // needs charging"). Not "every" or "this", which open a time as often ("scratch that every day").
    static constexpr std::array<std::string_view, 9> kArticles{"the", "a",   "an",  "my",   "your",
                                                               "our", "his", "her", "their"};
    if (!around.after.empty() && listed(kArticles, around.after[0])) return false;
    // "the deadline is friday" has its verb already.
    return std::none_of(s.begin() + 1, s.end(), [](const std::string& w) { return listed(kClauseOpeners, w); });
}

// A time of the clock said as a word ("noon scratch that one oclock ...").
constexpr std::array<std::string_view, 2> kClockWords{"noon", "midnight"};
// What reads a number said just before it as a time of the clock.
constexpr std::array<std::string_view, 5> kClockMarks{"oclock", "o'clock", "am", "pm", "thirty"};

// Whether the words open with a number, or with "one" read as a time of the clock ("one oclock",
// "one thirty"): "one" alone is as often a pronoun ("the red one").
bool clockTimeOpens(const std::vector<std::string>& after) {
    if (after.empty()) return false;
    if (isNumber(after[0])) return true;
    return after[0] == "one" && after.size() > 1 && listed(kClockMarks, after[1]);
}

// What says the minutes of a time of the clock before "past" or "to" ("quarter to nine").
constexpr std::array<std::string_view, 5> kClockMinutes{"five", "ten", "twenty", "half", "quarter"};

// Whether the words open with a time of the clock said with "past" or "to" ("quarter to nine",
// "ten past two").
bool clockPhraseOpens(const std::vector<std::string>& words) {
    return words.size() > 2 && listed(kClockMinutes, words[0]) && (words[1] == "past" || words[1] == "to") &&
           (isNumber(words[2]) || words[2] == "one" || listed(kClockWords, words[2]));
}

// A day, a month or a number said alone ("tuesday", "in may", "two"), or a time of the clock ("half
// past eight"), then one of its kind right after "that" ("tuesday scratch that wednesday works for
// me"): "that" points at the value, which is no thing to scratch or delete; the speaker said one anew.
bool valueSaidAgain(const PhraseSurroundings& around) {
    const auto& s = around.sentence;
    if (!around.wholeSentence || s.empty() || around.after.empty()) return false;
    const bool timeAfter = clockTimeOpens(around.after) || clockPhraseOpens(around.after);
    if (s.size() == 3 && clockPhraseOpens(s)) return timeAfter;
    if (s.size() > 2) return false;
    const std::string& now = around.after[0];
    return (text::isCalendarWord(s.back()) && text::isCalendarWord(now)) ||
           (s.size() == 1 && (isNumber(s[0]) || listed(kClockWords, s[0])) && timeAfter);
}

// Words after which "may" is the month ("in may delete that"), no modal waiting for its verb.
constexpr std::array<std::string_view, 9> kBeforeAMonth{"in",    "of",     "since", "until", "till",
                                                        "by",    "during", "early", "mid"};

bool isTheMonthMay(std::string_view word, std::string_view before) { return word == "may" && listed(kBeforeAMonth, before); }
// Stands for the month in the words leading the phrase: no word of any list here.
constexpr std::string_view kTheMonthMay = "<may>";

bool verbContextBefore(const PhraseSurroundings& around) {
    if (listed(kVerbContext, around.wordBefore) && !isTheMonthMay(around.wordBefore, around.secondWordBefore)) return true;
    if (around.wordBefore == "you") return !around.objectBefore && !listed(kYouIsNoSubjectAfter, around.secondWordBefore);
    return sentenceIsASubject(around);
}

// "would you kindly delete that": an adverb of manner stands between a verb and what leads it as
// the listed ones do...
constexpr std::array<std::string_view, 8> kLyNotAdverbs{"family", "july",   "italy", "reply",
                                                        "apply",  "supply", "rely",  "assembly"};
bool isMannerAdverb(std::string_view word) {
    return word.size() >= 5 && word.substr(word.size() - 2) == "ly" && !listed(kLyNotAdverbs, word);
}
// ...where it follows a subject or an auxiliary; after an object it ends a finished clause ("call
// them early").
bool leadsAVerb(std::string_view word) {
    return listed(kAskedPersons, word) || listed(kAuxiliaries, word) || listed(kVerbAwaitedToo, word);
}

// The last words of the clause before the phrase, nearest first, with the adverbs between them
// and the phrase left out ("might as well" reads as "might").
std::vector<std::string_view> wordsLeadingThePhrase(const PhraseSurroundings& around) {
    std::vector<std::string_view> words;
    const auto& s = around.sentence;
    if (s.empty()) {
        for (std::string_view w : {std::string_view(around.wordBefore), std::string_view(around.secondWordBefore)})
            if (!w.empty()) words.push_back(w);
    } else {
        for (std::size_t k = s.size(); k > 0 && words.size() < 8; --k) words.push_back(s[k - 1]);
    }
    std::size_t skip = 0;
    while (skip < words.size()) {
        if (listed(kAdverbsBetween, words[skip]) ||
            (isMannerAdverb(words[skip]) && skip + 1 < words.size() && leadsAVerb(words[skip + 1]))) {
            ++skip;
        } else if (words[skip] == "well" && skip + 1 < words.size() && words[skip + 1] == "as") {
            skip += 2;
        } else {
            break;
        }
    }
    words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(skip));
    if (words.size() > 3) words.resize(3);
    return words;
}

// The words leading the phrase, with the month "may" read as no modal.
std::vector<std::string_view> leadingWords(const PhraseSurroundings& around) {
    auto words = wordsLeadingThePhrase(around);
    if (words.size() > 1 && isTheMonthMay(words[0], words[1])) words[0] = kTheMonthMay;
    return words;
}

// Said where its clause ends, whether the phrase is the verb the clause still waits for.
bool clauseAwaitsVerb(const PhraseSurroundings& around) {
    // Right after a sentence end the phrase opens a clause of its own.
    if (around.opensSentence) return false;
    const auto last = leadingWords(around);
    const auto at = [&](std::size_t k) { return k < last.size() ? last[k] : std::string_view(); };
    if (listed(kAuxiliaries, at(0)) || listed(kVerbAwaitedToo, at(0))) return true;
    // A pronoun right before it is the one who does it, unless a verb before the pronoun makes it
    // that verb's object ("the dog chewed it scratch that").
    if (listed(kPersons, at(0))) {
        // "me", "us", "him", "them" do it only after a verb that lets them ("let them delete that"),
        // and any person after a preposition is its object ("pizza for everyone delete that").
        if ((listed(kObjectPersons, at(0)) && !listed(kSubjectLeads, at(1))) || listed(kPersonPrepositions, at(1)))
            return false;
        // After "who" or "which" and its verb the person is that verb's object ("anyone who needs
        // it delete that"), as a subject pronoun could not be.
        if (listed(kRelatives, at(2)) && !at(1).empty() && !listed(kSubjectLeads, at(1)) && !listed(kAskedPersons, at(0)) &&
            !listed(kAuxiliaries, at(1)))
            return false;
        return !(around.objectBefore && around.wordBefore == at(0));
    }
    // "let john delete that", "if mum scratch that"; an auxiliary's one word is as often its verb
    // ("i can swim scratch that").
    // After "before" or "until" a time or a meal is when, no one who does it ("before lunch scratch that").
    if (listed(kSubjectLeads, at(1)) && !at(0).empty() && !listed(kDeterminers, at(0)) &&
        !(listed(kTimeLeads, at(1)) && (listed(kTimeNouns, at(0)) || listed(kMeals, at(0)))))
        return true;
    return (listed(kAuxiliaries, at(2)) || listed(kSubjectLeads, at(2))) && listed(kDeterminers, at(1)) &&
           !at(0).empty();
}

// Followed by words, whether the phrase is the verb its clause waits for: after an auxiliary or a
// negation ("do not scratch that it is new paint"), or a person an auxiliary asks ("would you
// kindly delete that"). A person alone is as often the object of a finished clause ("we will do
// it scratch that we will do it on friday").
bool verbAwaitedBefore(const PhraseSurroundings& around) {
    if (around.opensSentence) return false;
    const auto last = leadingWords(around);
    const auto at = [&](std::size_t k) { return k < last.size() ? last[k] : std::string_view(); };
    if (listed(kAuxiliaries, at(0)) || listed(kVerbAwaitedToo, at(0))) return true;
    return listed(kAskedPersons, at(0)) && listed(kAuxiliaries, at(1));
}

enum class Lean { command, words, none };

// Words that go on from one step to the next.
constexpr std::array<std::string_view, 2> kStepJoiners{"and", "then"};

// Words that go on with what the phrase began: with nothing before it to take back, or where it
// opens a sentence, "scratch that and start over", "delete that then restart", "scratch that for
// me" say what to do with a thing.
constexpr std::array<std::string_view, 6> kContinuations{"and", "but", "then", "for", "too", "plus"};

// What the words after a take-back phrase say about it.
Lean afterTakeBack(const PhraseSurroundings& around) {
    const auto& after = around.after;
    const std::string& first = after[0];
    if ((around.nothingBefore || around.opensSentence) && listed(kContinuations, first)) return Lean::words;
    // A part of the clause said again in its own kind ("from platform four" for "from platform
    // six", "tonight" for "tomorrow") is no particle or time of the phrase's own.
    if (around.fragmentReplaces || valueSaidAgain(around)) return Lean::command;
    if (listed(kParticles, first) || listed(kAdverbials, first)) return Lean::words;
    if (around.fragmentFollows) return Lean::command;
    // "just" after a clause that has its verb and its thing keeps one thing of it; where the reader
    // cannot place the words after it ("buy apples and pears scratch that just opposed"), it is still
    // the speaker's take-back, never a verb with "that" for its thing.
    if (listed(kKeepOnly, first) && around.sentence.size() >= 2 && !listed(kPersons, around.wordBefore))
        return Lean::command;
    if (isNumber(first) || listed(kClauseOpeners, first)) return Lean::command;
    // "lets" with a bare verb after it is "let's" written without its apostrophe ("scratch that
    // lets order pizza"); with a thing or a person after it, a verb of the sentence ("that lets us in").
    if (first == "lets" && after.size() > 1 && !listed(kObjects, after[1]) && !listed(kDeterminers, after[1]) &&
        !listed(kParticles, after[1]))
        return Lean::command;
    // A word "that" could name: a thing when the clause ends after it (unless it is a sentence of
    // its own: "Red. Blue. Scratch that. Green."), a particle or a time follows, or a new clause;
    // a verb said anew when its own object follows or it repeats the sentence.
    // A list item said anew is a short item of its own ("bullet milk scratch that butter").
    if (around.listItem && around.endsAfter.back() && around.sentence.size() <= 3) return Lean::command;
    if (around.endsAfter[0]) return around.opensSentence && !around.nothingBefore ? Lean::command : Lean::words;
    if (after.size() < 2) return Lean::none;
    const std::string& second = after[1];
    // A verb and its particle said again as the sentence had them ("pick up the cake ... scratch
    // that pick up the cake from the shop"): the sentence said anew, no particle of the phrase's.
    if (listed(kParticles, second) && !listed(kDeterminers, first) &&
        std::adjacent_find(around.sentence.begin(), around.sentence.end(), [&](const std::string& a, const std::string& b) {
            return a == first && b == second;
        }) != around.sentence.end())
        return Lean::command;
    if (listed(kParticles, second) || listed(kAdverbials, second) || listed(kSubjects, second)) return Lean::words;
    if (listed(kTimeDeterminers, second) && after.size() > 2 && listed(kTimeNouns, after[2])) return Lean::words;
    if (listed(kObjects, second) || isNumber(second)) return Lean::command;
    // A word "that" could name, then an auxiliary: that word is the subject of a clause said anew
    // ("helen scratch that yusuf has the late shift", "... late scratch that parents can wait"), as
    // neither verb takes a clause for its object.
    if (text::isAuxiliary(second) && !listed(kDeterminers, first) && !listed(kParticles, first)) return Lean::command;
    // ...and so is a name with its title before an auxiliary ("... scratch that mrs khan will cover
    // the tables"): the two are one person.
    if (text::isPersonTitle(first) && !text::isFunctionWord(second) && after.size() > 2 && text::isAuxiliary(after[2]))
        return Lean::command;
    // Another subject with the modal or the verb the sentence had ("sarah will pick up the chairs"
    // for "i will pick up the chairs"): the clause said anew.
    if (listed(kAuxiliaries, second) && after.size() > 2 && !text::isFunctionWord(first) &&
        !text::isFunctionWord(after[2]) && (echoes(second, around.sentence) || echoes(after[2], around.sentence)))
        return Lean::command;
    if (echoes(first, around.sentence) || (!listed(kClauseOpeners, second) && echoes(second, around.sentence)))
        return Lean::command;
    return Lean::none;
}

bool takeBackReadsAsCommand(const PhraseSurroundings& around) {
    using Next = PhraseSurroundings::Next;
    Lean lean = Lean::none;
    switch (around.next) {
        case Next::nothing:
        case Next::sentenceEnd:
        case Next::command: return around.nothingBefore || !clauseAwaitsVerb(around);
        case Next::clauseMark: lean = Lean::command; break;
        case Next::words:
            // A clause that waits for its verb has it in the phrase, whatever follows ("please do
            // not delete that we need it").
            if (verbAwaitedBefore(around)) return false;
            // One step of several, "then" before it and "and" after ("open the old draft then
            // delete that and start a new one"): the phrase is that step's verb.
            if (!around.after.empty() && ((around.wordBefore == "then" && listed(kStepJoiners, around.after[0])) ||
                                          (around.wordBefore == "and" && around.after[0] == "then")))
                return false;
            lean = around.after.empty() ? Lean::none : afterTakeBack(around);
            break;
    }
    // Where the words after tell nothing, a clause broken off or the take-back said twice does.
    if (lean == Lean::none && (text::isSpokenClauseMark(around.wordBefore) || around.repeatsTakeBack))
        lean = Lean::command;
    // The word before alone never decides; it only keeps as words a phrase the sentence could use.
    return lean == Lean::command && !verbContextBefore(around);
}

}  // namespace command_reading

}  // namespace

bool readsAsCommand(const VoiceCommand& command, const PhraseSurroundings& around) {
    using namespace command_reading;
    if (command.kind() == VoiceCommand::Kind::scratchThat) return takeBackReadsAsCommand(around);
    if (listed(kBindingWordsBefore, around.wordBefore)) return false;
    return around.after.empty() || around.after[0] != "of";
}

}  // namespace vantrel
