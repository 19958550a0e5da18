#include "text/Clauses.h"

#include "text/Greeting.h"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>

namespace vantrel::text {
namespace {

namespace clause_words {

// Words that carry no content of their own.
constexpr std::string_view kFunctionWords[] = {
    "a",     "an",     "the",       "this",    "that",   "these",   "those",    "my",     "your",  "his",  "her",
    "its",   "our",    "their",     "some",    "any",    "no",      "every",    "each",   "all",   "both", "i",
    "me",    "we",     "us",        "you",     "he",     "him",     "she",      "they",   "them",  "it",   "there",
    "here",  "to",     "of",        "in",      "on",     "at",      "for",      "with",   "from",  "by",   "about",
    "into",  "onto",   "over",      "under",   "up",     "down",    "off",      "out",    "and",   "or",   "but",
    "so",    "then",   "if",        "when",    "as",     "than",    "just",     "really", "very",  "also", "still",
    "not",   "too",    "even",      "again",   "now",    "please",  "thanks",   "thank",  "okay",  "ok",   "yes",
    "yeah",  "sure",   "well",      "oh",      "sorry",  "right",   "fine",     "what",   "which", "who",  "how",
    "why",   "where",  "maybe",     "perhaps", "though", "instead", "either",   "yet",    "later", "soon", "ever",
    "never", "always", "sometimes", "often",   "anyway", "anymore", "whatever", "indeed", "else",  "wow",  "gosh",
    "man",
};

// Subjects that open a clause of their own ("that was the price", "we tried to").
constexpr std::string_view kClauseSubjects[] = {"i",        "we",     "you",     "he",         "she",    "they",
                                                "it",       "that",   "this",    "there",      "these",  "those",
                                                "everyone", "nobody", "someone", "everything", "nothing"};
// Words that open a noun phrase, which a verb after it makes a subject ("the client signed").
constexpr std::string_view kPhraseOpeners[] = {"the",  "a",     "an",    "my",   "your", "his",   "her",
                                               "its",  "our",   "their", "this", "that", "these", "those",
                                               "some", "every", "each",  "all",  "both", "no"};
// Prepositions, which a noun follows ("for breakfast"); not "to", which a verb follows as often.
constexpr std::string_view kPrepositions[] = {"of",   "in",   "on",   "at",   "for",   "with",  "from",
                                              "by",   "about", "into", "onto", "over", "under", "after"};
// Adverbs that may stand between a subject and its verb ("we just signed").
constexpr std::string_view kVerbAdverbs[] = {"just",    "really",   "also",     "still", "never", "always", "already",
                                             "finally", "actually", "probably", "only",  "even",  "not"};

// Forms of "be", the auxiliaries and the modals.
constexpr std::string_view kAuxiliaryVerbs[] = {
    "is",   "are", "was",  "were",  "be",  "been",  "being", "am",     "has", "have",  "had",  "having", "do",
    "does", "did", "will", "would", "can", "could", "shall", "should", "may", "might", "must", "let's",
};

constexpr std::string_view kContractingSubjects[] = {"i",     "we",   "you", "he",   "she", "it",    "they", "that",
                                                     "there", "what", "who", "here", "let", "where", "this"};

// The auxiliaries and modals a question in question order opens with, and the subjects after them
// that make it one ("can you", "is it").
constexpr std::string_view kQuestionAuxiliaries[] = {"is",    "are",   "was",    "were",  "do",  "does",
                                                     "did",   "can",   "could",  "will",  "would", "should",
                                                     "shall", "may",   "might",  "have",  "has"};
constexpr std::string_view kQuestionSubjects[] = {"i", "you", "we", "they", "he", "she", "it", "there"};
// Persons that open a clause telling which thing is meant ("the file i made").
constexpr std::string_view kDescribingSubjects[] = {"i", "you", "we", "they", "he", "she"};
// Words that say when, which a verb takes as no object ("the request i opened this morning").
constexpr std::string_view kTimeWords[] = {
    "today",   "tonight",  "tomorrow", "yesterday", "earlier", "recently", "morning",  "afternoon", "evening",
    "night",   "week",     "weekend",  "month",     "year",    "monday",   "tuesday",  "wednesday", "thursday",
    "friday",  "saturday", "sunday"};
// What says which time before a time word: "this morning", "last night".
constexpr std::string_view kTimeDeterminers[] = {"this", "last", "next", "that", "on", "every"};

// Verbs that take a clause as their thing: what someone thinks, says or finds ("i think the plan
// works").
constexpr std::string_view kClauseVerbs[] = {
    "think",   "thought", "guess",  "guessed", "know",     "knew",     "say",        "said",       "says",
    "hope",    "hoped",   "believe", "believed", "feel",   "felt",     "mean",       "meant",      "suppose",
    "bet",     "hear",    "heard",  "notice",  "noticed",  "see",      "saw",        "find",       "found",
    "realize", "realized", "realise", "realised", "figure", "figured", "wish",       "doubt",      "reckon",
    "expect",  "expected", "promise", "promised", "agree",  "agreed",  "decide",     "decided",    "forgot",
    "remember", "remembered", "understand", "understood", "told", "tell", "hopes", "thinks", "knows",
    "reckons", "believes", "suspects"};

// Spoken clause marks, left as words until the polish writes them.
constexpr std::string_view kSpokenClauseMarks[] = {"comma", "dash", "colon", "semicolon", "ellipsis"};

// Words that join a clause to the one before it.
constexpr std::string_view kJoiners[] = {"and",    "but",   "so",      "then",     "or",    "because", "when",
                                         "if",     "while", "before",  "after",    "until", "unless",  "although",
                                         "though", "since", "whereas", "whenever", "once"};

// Joiners that make the clause after them depend on the one before ("call me when you land").
constexpr std::string_view kSubordinators[] = {"because", "when",   "if",    "while",   "before",   "after",
                                               "until",   "unless", "since", "whereas", "whenever", "once",
                                               "although", "though"};

// Subjects a clause after a finished one opens with ("the server it is running fine").
constexpr std::string_view kSubjectPronouns[] = {"i", "we", "you", "he", "she", "it", "they", "there"};
// Persons a modal asks about before its verb ("could you", "should we"); not "it", which after
// "did" or "will" is more often a thing done ("i did it | we left").
constexpr std::string_view kAskedPersons[] = {"i", "we", "you", "he", "she", "they"};
// Persons that are never an object.
constexpr std::string_view kSubjectsOnly[] = {"i", "we", "he", "she", "they"};
// Words said before a name that make the two one person ("mrs khan", "coach ellis").
constexpr std::string_view kPersonTitles[] = {"mr",      "mrs",    "ms",      "miss",    "mx",     "dr",
                                              "doctor",  "prof",   "professor", "aunt",  "auntie", "uncle",
                                              "coach",   "cousin", "grandma", "grandpa", "granny", "grandad",
                                              "nana",    "captain", "pastor", "father",  "reverend", "judge"};
// Noun-phrase openers a subject after a finished clause opens with. Not "that" ("i know that the
// plan works"), "her" ("i called her the files are ready"), "a" or "an".
constexpr std::string_view kSubjectOpeners[] = {"the", "my",  "your",  "our",   "their",
                                                "his", "its", "these", "those", "this"};

// What follows such a verb as its object or particle.
constexpr std::string_view kInstructionObjects[] = {
    "it",   "them", "me",   "him", "her", "us",    "everyone", "everybody", "the",   "a",
    "an",   "my",   "your", "our", "his", "their", "this",     "that",      "these", "those",
    "some", "all",  "back", "out", "up",  "down",  "over",     "off",       "on"};
// Pronouns that are only ever objects.
constexpr std::string_view kPlainObjects[] = {"it", "them", "me", "him", "us"};
constexpr std::string_view kObjectsOnly[] = {"them", "me", "him", "us"};
// Verbs a bare verb follows as part of the same clause ("help me send them", "go get it").
constexpr std::string_view kBareVerbLeads[] = {"let",  "lets",  "help", "helps", "helped", "make",  "makes",
                                               "made", "have",  "has",  "had",   "watch",  "see",   "saw",
                                               "hear", "heard", "go",   "come",  "please", "would", "rather"};
constexpr std::string_view kObjectPronouns[] = {"me", "you", "him", "her", "us", "them", "it"};

// Auxiliaries that need a verb after them: a clause with only these ("could you") waits for it.
constexpr std::string_view kModals[] = {"do",    "does",   "did", "will",  "would", "can",  "could",
                                        "shall", "should", "may", "might", "must",  "let's"};

// Words a finished clause cannot end on: it still waits for what they lead into.
constexpr std::string_view kLeadingWords[] = {
    "a",     "an",   "the",   "my",     "your",  "our",   "its",   "their",  "these", "those",   "some",   "any",
    "every", "each", "no",    "to",     "of",    "at",    "for",   "with",   "from",  "by",      "about",  "into",
    "onto",  "than", "as",    "and",    "or",    "but",   "so",    "if",     "when",  "because", "while",  "whether",
    "which", "who",  "whose", "whom",   "where", "not",   "very",  "please", "sure",  "just",    "really", "also",
    "still", "even", "more",  "less",   "most",  "quite", "i",     "we",     "he",    "she",     "they",   "let's",
    "is",    "are",  "was",   "were",   "am",    "be",    "been",  "being",  "do",    "does",    "did",    "will",
    "would", "can",  "could", "should", "shall", "may",   "might", "must",   "have",  "has",     "until",  "unless"};

}  // namespace clause_words

using namespace clause_words;

// How likely against none a sentence end must be (log10 odds) before a clause reads as a sentence
// of its own where no joiner or mark says so. Below even odds: between two clauses said with no
// joiner the model scores a little under them ("i checked the server | it is running" -0.16), and
// a verb must stand on both sides as well.
constexpr double kSentenceEndOdds = -0.6;

bool isOneOf(std::string_view word, std::span<const std::string_view> words) {
    return !word.empty() && std::find(words.begin(), words.end(), word) != words.end();
}

bool endsWith(std::string_view word, std::string_view tail) {
    return word.size() >= tail.size() && word.substr(word.size() - tail.size()) == tail;
}

// How one word reads as a verb, from one question to the lexicon.
struct VerbReading {
    bool verb = false;     // `isVerb`
    bool mayBe = false;    // `mayBeVerb`
    bool tensed = false;   // a form a bare command never takes: "is", "sent", "signed", "visits"
    bool bare = false;     // its bare form: "send", "visit"
};

VerbReading readVerb(std::string_view word, const EnglishSources& english) {
    if (isAuxiliary(word) || holdsVerb(word)) return {true, true, true, false};
    if (isFunctionWord(word)) return {};
    const LexicalSenses senses = english.senses(word);
    if (senses.verbSenses == 0) return {};
    using Form = LexicalSenses::VerbForm;
    VerbReading reading;
    reading.mayBe = true;
    reading.tensed = senses.verbForm == Form::past || senses.verbForm == Form::thirdPerson;
    reading.bare = senses.verbForm == Form::base;
    // A past form is a verb wherever it stands ("signed", "went"); another form only where its
    // verb has more senses than the noun or the adjective spelt the same ("visits", not "milk" or
    // "open").
    reading.verb = senses.verbForm == Form::past
                       ? senses.verbSenses >= senses.nounSenses
                       : senses.verbSenses > senses.nounSenses && senses.verbSenses > senses.adjectiveSenses;
    return reading;
}


// The words from `from` on, as far as `makesClause` reads.
std::vector<std::string> wordsFrom(const std::vector<DictatedWord>& words, std::size_t from) {
    std::vector<std::string> tail;
    for (std::size_t k = from; k < words.size() && tail.size() < 6; ++k) {
        if (k > from && (words[k].markBefore || isSpokenClauseMark(words[k - 1].word))) break;
        tail.push_back(words[k].word);
    }
    return tail;
}

// A word that may have its subject right before it: a subject, or an adverb after one, or "to"
// or a modal.
bool leadsToVerb(const std::vector<std::string>& words, std::size_t i) {
    std::size_t k = i;
    while (k > 0 && isOneOf(words[k - 1], kVerbAdverbs)) --k;
    return k > 0 && (isOneOf(words[k - 1], kClauseSubjects) || words[k - 1] == "to" || isOneOf(words[k - 1], kModals));
}


class ClauseReader {
public:
    ClauseReader(const std::vector<DictatedWord>& words, const EnglishSources& english)
        : words_(words), english_(english) {
        plain_.reserve(words.size());
        readings_.reserve(words.size());
        for (const DictatedWord& w : words) {
            plain_.push_back(w.word);
            readings_.push_back(readVerb(w.word, english));
        }
    }

    std::vector<ClauseStart> starts() const {
        std::vector<ClauseStart> found;
        if (words_.empty()) return found;
        found.push_back({0, ClauseStart::Kind::first});
        // The last verb of the clause being read, so that whether it is finished is known at once.
        std::optional<std::size_t> lastVerb;
        for (std::size_t i = 1; i < words_.size(); ++i) {
            if (verbAt(i - 1) && !isOneOf(at(i - 1), kModals)) lastVerb = i - 1;
            if (markBefore(i)) {
                // A list's comma ("the cake, the drinks") bounds no clause: what follows it needs a verb.
                if (pieceHasVerb(i)) found.push_back({i, ClauseStart::Kind::afterMark});
                continue;
            }
            // Finished: it has its verb (a modal alone waits for one), and its last word leads into
            // nothing more.
            // A preposition left at the end of its clause ("the one we asked for | we should pay")
            // leads into no person who is only ever a subject: "for we" is no phrase.
            const bool strandedPreposition = isOneOf(at(i - 1), kPrepositions) && !isOneOf(at(i - 1), kJoiners) &&
                                             personWithTensedVerbAt(i);
            if (!lastVerb || *lastVerb < found.back().word || (isOneOf(at(i - 1), kLeadingWords) && !strandedPreposition))
                continue;
            // A modal before its subject asks a question whose verb is still to come ("so could you |
            // pick up the charcoal").
            if (i >= 2 && isOneOf(at(i - 2), kModals) && isOneOf(at(i - 1), kAskedPersons)) continue;
            if (isOneOf(at(i), kJoiners)) {
                // "the friday before please send them": the request opens a clause of its own, the
                // joiner before it ends the one before.
                if (isOneOf(at(i), kSubordinators) && at(i + 1) == "please") continue;
                if (makesClause(wordsFrom(words_, i + 1), english_) || instructionAt(i + 1))
                    found.push_back({i, ClauseStart::Kind::joined});
                else if (secondVerbAt(i, *lastVerb))
                    found.push_back({i, ClauseStart::Kind::verbPhrase});
                continue;
            }
            // With no joiner and no mark, a new clause is a sentence of its own: the model must
            // find an end likely enough there, unless a verb the lexicon reads as one on its own
            // says it to someone ("tell the others").
            const bool end = sentenceEndAt(i);
            if ((end || personWithTensedVerbAt(i) || barePluralSubjectAt(i)) && subjectAt(i) && !verbTakesClauseBefore(i))
                found.push_back({i, ClauseStart::Kind::subject});
            else if ((instructionAt(i) && (end || readings_[at(i) == "please" ? i + 1 : i].verb)) ||
                     (found.back().kind == ClauseStart::Kind::instruction && listedInstructionAt(i)))
                found.push_back({i, ClauseStart::Kind::instruction});
        }
        return found;
    }

    const std::vector<std::string>& plain() const { return plain_; }

    // Where the subject of the last run of verbs begins, where what stands before it ends a
    // clause: "the kids" of "... two cartons of milk the kids also want frozen pizza". None where a
    // word before it leads into it ("the park that i want").
    std::optional<std::size_t> lastSubjectStart() const {
        std::size_t v = words_.size();
        while (v > 0 && !verbAt(v - 1)) --v;
        if (v == 0) return std::nullopt;
        std::size_t k = v - 1;
        while (k > 0 && verbAt(k - 1)) --k;
        // "want to try" is one run, as is "was not pleased".
        while (k >= 2 && ((at(k - 1) == "to" && verbAt(k - 2)) || (at(k - 1) == "not" && isAuxiliary(at(k - 2))))) {
            k -= 2;
            while (k > 0 && verbAt(k - 1)) --k;
        }
        const std::size_t run = k;
        // A day or a time closes the slot it is said in ("the pricing page by friday"): a word in
        // "-ing" right after it, before a tensed verb, is the thing that verb is said of
        // ("marketing was"), the subject of a clause of its own.
        if (run >= 2 && isOneOf(at(run - 1), kTimeWords) && isOneOf(at(run - 2), kPrepositions) &&
            at(run).size() > 4 && at(run).ends_with("ing") && run + 1 < words_.size() && readings_[run + 1].tensed &&
            !markBefore(run))
            return run;
        while (k > 0 && isOneOf(at(k - 1), kVerbAdverbs)) --k;
        if (k == 0) return std::nullopt;
        std::size_t subject = k - 1;
        // A name said bare ("of it | lily swallowed"): the tensed verb after it makes it the subject.
        bool bareName = false;
        if (!isOneOf(at(subject), kSubjectPronouns)) {
            const auto nounsBefore = [&](std::size_t& from) {
                std::size_t nouns = 0;
                while (from > 0 && nouns < 3 && !isFunctionWord(at(from)) && !verbAt(from)) {
                    --from;
                    ++nouns;
                }
                return nouns;
            };
            const std::size_t nouns = nounsBefore(subject);
            if (nouns == 0) return std::nullopt;
            // A day or a time closes the slot it is said in, as a time that needs no preposition does:
            // a thing after it with a tensed verb of its own opens the clause ("the pricing page by
            // friday | marketing was", "the lessons for the kids tonight | dad still has").
            static constexpr std::string_view kBareTimes[] = {"today", "tonight", "tomorrow", "yesterday"};
            for (std::size_t t = k - 1; t-- > subject + 1;) {
                if (!isOneOf(at(t), kTimeWords) || !readings_[run].tensed || isOneOf(at(t + 1), kTimeWords) ||
                    markBefore(t + 1))
                    continue;
                // The slot may name its time in more than one word ("by sunday night").
                std::size_t first = t;
                while (first > subject + 1 && isOneOf(at(first - 1), kTimeWords)) --first;
                if (isOneOf(at(first - 1), kPrepositions) || isOneOf(at(t), kBareTimes)) return t + 1;
            }
            // The thing may be told by a phrase of its own: "the clause about overtime | seems", "the
            // cake with the cherries | tasted".
            const std::size_t preposition = isOneOf(at(subject), kPhraseOpeners) && subject > 0 ? subject - 1 : subject;
            if (std::size_t opener = preposition; opener > 1 && isOneOf(at(preposition), kPrepositions) && --opener > 0 &&
                                                  nounsBefore(opener) > 0 && isOneOf(at(opener), kSubjectOpeners))
                subject = opener;
            bareName = nouns == 1 && isOneOf(at(subject), kPlainObjects) && readings_[run].tensed &&
                       !readings_[subject + 1].mayBe;
            if (bareName)
                ++subject;
            else if (!isOneOf(at(subject), kSubjectOpeners))
                return std::nullopt;
        }
        if (subject == 0 || markBefore(subject)) return std::nullopt;
        const std::string_view before = at(subject - 1);
        // "may" after a preposition is the month, which closes its slot ("go ahead in may | they will").
        if (before == "may" && subject >= 2 && isOneOf(at(subject - 2), kPrepositions)) return subject;
        // A thing right after a modal's verb is that verb's object ("we should play | the whole set
        // faster"): the clause is the modal's, from the person who says it.
        if (!bareName && subject >= 3 && isOneOf(at(subject - 2), kModals) && readings_[subject - 1].mayBe &&
            isOneOf(at(subject - 3), kSubjectPronouns) && !markBefore(subject - 2) && !markBefore(subject - 1))
            return subject - 3;
        // A pronoun that is only ever an object ends the phrase before ("fair to me | the clause").
        if (bareName || isOneOf(before, kObjectsOnly)) return subject;
        if (isOneOf(before, kLeadingWords) || isOneOf(before, kPrepositions) || isOneOf(before, kPhraseOpeners) ||
            isOneOf(before, kJoiners) || isFunctionWord(before))
            return std::nullopt;
        return subject;
    }

    // Whether, past the subject and the verbs of the clause at `from`, a word that is no verb stands
    // with a modal or a tensed verb of its own ("the garden | leo wants to visit", "from billing |
    // will call"): a clause start the reader did not take for one.
    bool unseenSubjectAfter(std::size_t from) const {
        std::size_t i = from;
        while (i < words_.size() && !verbAt(i)) ++i;
        while (i < words_.size() && verbAt(i)) ++i;
        for (; i + 1 < words_.size(); ++i) {
            if ((!isOneOf(at(i), kSubjectPronouns) && isFunctionWord(at(i))) || markBefore(i + 1) ||
                verbTakesClauseBefore(i))
                continue;
            // A clause a joiner leads into hangs on the one before ("if you are out"); a thing right
            // after a verb and its article is that verb's ("craves the cinnamon rolls").
            const std::size_t before = i > 0 && isOneOf(at(i - 1), kPhraseOpeners) ? i - 1 : i;
            if (before > 0 && (isOneOf(at(before - 1), kJoiners) || isOneOf(at(before - 1), kSubordinators) ||
                               (before < i && verbAt(before - 1))))
                continue;
            std::size_t j = i + 1;
            while (isOneOf(at(j), kVerbAdverbs)) ++j;
            if (j >= words_.size()) break;
            // A word that may be a verb is a thing before a modal ("billing will", "parents can"), and
            // a plural before a verb's bare form ("refunds take"); otherwise it may be the verb.
            const bool plural = endsWith(at(i), "s") && english_.senses(at(i)).nounSenses > 0 && readings_[j].bare;
            if (isOneOf(at(j), kModals) || (readings_[i].mayBe ? plural : readings_[j].tensed)) return true;
        }
        return false;
    }

    // Whether the word before `i` waits for a thing, which a clause cannot be: a verb that takes
    // no clause ("hung"; not "i think"), a preposition, an article.
    bool awaitsThingAt(std::size_t i) const {
        if (i == 0) return false;
        // After its subject a verb takes a clause only where it says what someone thinks or says
        // ("i think | the dog"); "i fed | the dog" waits for the dog.
        const bool takesClause = verbTakesClauseBefore(i) && isOneOf(at(i - 1), kClauseVerbs);
        return (verbAt(i - 1) && !takesClause) || isOneOf(at(i - 1), kPrepositions) ||
               isOneOf(at(i - 1), kPhraseOpeners);
    }

    // Whether a clause said again from word `i` was a sentence of its own, which what stays before
    // it ends: a finished clause before it, a subject or an instruction from it.
    bool opensSentenceAt(std::size_t i) const {
        if (i == 0 || isOneOf(at(i - 1), kLeadingWords) || markBefore(i)) return false;
        bool verbBefore = false;
        for (std::size_t k = 0; k < i && !verbBefore; ++k) verbBefore = verbAt(k);
        return verbBefore && ((subjectAt(i) && !verbTakesClauseBefore(i)) || instructionAt(i));
    }

    // How many runs of verbs the words before `end` hold: more than one, and they hold more than
    // one clause. A verb after another's "to" ("intend to mop") is part of its run.
    std::size_t verbRuns(std::size_t from, std::size_t end) const {
        std::size_t runs = 0;
        for (std::size_t i = from; i < end; ++i) {
            if (!verbAt(i) || (i > 0 && verbAt(i - 1))) continue;
            // "is not confirmed", "has never been": an adverb inside a run leaves it one.
            if (i >= 2 && isOneOf(at(i - 1), kVerbAdverbs) && verbAt(i - 2) && isAuxiliary(at(i - 2))) continue;
            if (!(i >= 2 && at(i - 1) == "to" && verbAt(i - 2))) ++runs;
        }
        // A clause a verb takes as its object ("i guess it is fixed") is part of that verb's.
        for (std::size_t i = std::max<std::size_t>(from + 2, 2); i < end; ++i)
            if (verbTakesClauseBefore(i) && subjectAt(i) && runs > 1) --runs;
        return runs;
    }

    // Where the phrase holding the latest word of content `said` names again begins, when a
    // joiner or a mark sets it apart and it holds no verb: "some milk and bread and some coffee
    // for the morning" for "we still have coffee".
    std::optional<std::size_t> phraseNamedAgain(const std::vector<std::string>& said) const {
        for (std::size_t k = words_.size(); k-- > 1;) {
            const bool named = !isFunctionWord(at(k)) && !readings_[k].mayBe &&
                               std::any_of(said.begin(), said.end(), [&](const std::string& w) {
                                   return !isFunctionWord(w) && isFormOf(w, at(k));
                               });
            if (!named) continue;
            for (std::size_t j = k + 1; j-- > 1;) {
                if (verbAt(j)) return std::nullopt;
                if (markBefore(j)) return j;
                if (at(j) == "and" || at(j) == "or") return j;
            }
            return std::nullopt;
        }
        return std::nullopt;
    }

    // Whether the clause at `i` only tells which thing the word before it names: a person, their
    // verb, and no object after it, which the thing is ("the file | i made", "the request | i
    // opened this morning"); not "the keys | i left them on the table".
    bool describesThingAt(std::size_t i) const {
        if (i == 0 || !isOneOf(at(i), kDescribingSubjects)) return false;
        // The thing: a noun phrase right before it ("the pull request").
        std::size_t opener = i;
        while (opener > 0 && i - opener < 4 && !isFunctionWord(at(opener - 1)) && !holdsVerb(at(opener - 1))) --opener;
        if (opener == i || opener == 0 || !isOneOf(at(opener - 1), kPhraseOpeners)) return false;
        std::size_t j = i + 1;
        while (isOneOf(at(j), kVerbAdverbs)) ++j;
        const std::size_t verb = j;
        while (j < words_.size() && (verbAt(j) || isAuxiliary(at(j)) || (at(j) == "to" && verbAt(j + 1)))) ++j;
        if (j == verb) return false;
        if (j >= words_.size() || markBefore(j)) return true;
        const std::string_view next = at(j);
        return isOneOf(next, kPrepositions) || next == "to" || isOneOf(next, kJoiners) || isOneOf(next, kTimeWords) ||
               (isOneOf(next, kTimeDeterminers) && isOneOf(at(j + 1), kTimeWords));
    }

    bool endsSentenceBefore(std::size_t i) const { return sentenceEndAt(i); }

    // Where a phrase of a few words with no verb begins at the end of the words, after a finished
    // clause from `clause` on, with a sentence end the model hears before it ("my treat"); none
    // where the phrase leads on from the clause ("and the bread", "to my sister").
    std::optional<std::size_t> phraseOfItsOwnAtEnd(std::size_t clause) const {
        constexpr std::size_t kPhraseWords = 3;
        for (std::size_t p = words_.size(); p-- > clause + 1 && words_.size() - p <= kPhraseWords;) {
            const std::string_view w = at(p);
            if (verbAt(p) || isAuxiliary(w) || holdsVerb(w) || isOneOf(w, kSubjectPronouns) || markBefore(p)) return std::nullopt;
            if (isOneOf(w, kJoiners) || isOneOf(w, kPrepositions) || w == "to" || isOneOf(at(p - 1), kLeadingWords)) continue;
            bool verbBefore = false;
            for (std::size_t k = clause; k < p && !verbBefore; ++k) verbBefore = verbAt(k);
            // A thing named with its own determiner ("my treat"); a word that says when or how
            // ("again", "friday") belongs to the clause.
            if (!opensNounPhrase(w) || p + 1 >= words_.size() || isOneOf(at(words_.size() - 1), kTimeWords)) continue;
            if (verbBefore && sentenceEndAt(p)) return p;
        }
        return std::nullopt;
    }

private:
    std::string_view at(std::size_t i) const { return i < words_.size() ? std::string_view(words_[i].word) : ""; }

    bool markBefore(std::size_t i) const {
        return i < words_.size() && (words_[i].markBefore || (i > 0 && isSpokenClauseMark(at(i - 1))));
    }

    bool sentenceEndAt(std::size_t i) const {
        const auto odds = sentenceEndOdds(english_, plain_, i);
        return odds && *odds > kSentenceEndOdds;
    }

    // Whether word `i` is a verb there: one the lexicon reads as a verb on its own, or any word
    // with a verb sense right after its subject ("we need", "i intend"); none after a determiner
    // or a preposition ("for breakfast", "the taxi").
    bool verbAt(std::size_t i) const {
        if (i >= words_.size()) return false;
        // "all" or "both" after a plural that has no article of its own is said of it ("the backups
        // all ran"), no article of what follows.
        const bool saidOfPlural = i >= 2 && (at(i - 1) == "all" || at(i - 1) == "both") && endsWith(at(i - 2), "s") &&
                                  !isFunctionWord(at(i - 2)) && readings_[i].verb;
        if (i > 0 && !saidOfPlural && (isOneOf(at(i - 1), kPhraseOpeners) || isOneOf(at(i - 1), kPrepositions))) return false;
        if (readings_[i].verb || (readings_[i].mayBe && leadsToVerb(plain_, i))) return true;
        // A tensed form after a noun is its verb: "the dog needs"; after a word that is only ever
        // an adjective it is a noun ("the new shelves").
        if (!readings_[i].tensed || i == 0 || isFunctionWord(at(i - 1)) || readings_[i - 1].verb) return false;
        const LexicalSenses before = english_.senses(at(i - 1));
        // ...as it is after a word that is more often one, with an article before it ("the old reports").
        if (i >= 2 && isOneOf(at(i - 2), kPhraseOpeners) && before.adjectiveSenses > before.nounSenses) return false;
        return before.nounSenses > 0 || before.adjectiveSenses == 0;
    }

    bool pieceHasVerb(std::size_t from) const {
        for (std::size_t k = from; k < words_.size(); ++k) {
            if (k > from && markBefore(k)) break;
            if (verbAt(k)) return true;
        }
        return false;
    }

    // "and hung the curtains" after "we painted the bedroom": a verb right after a joiner, in the
    // tensed form of the clause's own verb, with the clause's subject.
    bool secondVerbAt(std::size_t joiner, std::size_t lastVerb) const {
        const std::size_t i = joiner + 1;
        if (at(joiner) != "and" && at(joiner) != "or" && at(joiner) != "but" && at(joiner) != "then") return false;
        if (i >= words_.size() || isAuxiliary(at(i)) || isFunctionWord(at(i))) return false;
        return readings_[i].verb && readings_[i].tensed && readings_[lastVerb].tensed && !isAuxiliary(at(lastVerb));
    }

    // A person who is only ever a subject, with a tensed verb: "she craves", "we are". After a
    // finished clause that opens one of its own whatever the model hears: it cannot be the
    // object of what went before.
    bool personWithTensedVerbAt(std::size_t i) const {
        if (!isOneOf(at(i), kSubjectsOnly)) return false;
        std::size_t j = i + 1;
        while (isOneOf(at(j), kVerbAdverbs)) ++j;
        return j < words_.size() && readings_[j].tensed;
    }

    // A subject with nothing but its verb before `i` ("i guess", "she said"): the verb takes what
    // follows as its object, a clause that is no sentence of its own ("i guess it is fixed").
    bool verbTakesClauseBefore(std::size_t i) const {
        if (i < 2 || isAuxiliary(at(i - 1)) || !readings_[i - 1].mayBe) return false;
        std::size_t k = i - 1;
        while (k > 0 && isOneOf(at(k - 1), kVerbAdverbs)) --k;
        return k > 0 && isOneOf(at(k - 1), kClauseSubjects);
    }

    // A plural named bare with "are" or "were" right after it, after a word of content that no
    // article leads ("eight sharp | parents are welcome", "black trousers | tickets are free"): a
    // subject, no thing of the phrase before ("the sales figures are" is one thing).
    bool barePluralSubjectAt(std::size_t i) const {
        const std::string_view word = at(i);
        if (i == 0 || (at(i + 1) != "are" && at(i + 1) != "were") || !endsWith(word, "s") || isFunctionWord(word) ||
            readings_[i].verb || isFunctionWord(at(i - 1)) || readings_[i - 1].verb || markBefore(i))
            return false;
        if (i >= 2 && isOneOf(at(i - 2), kPhraseOpeners)) return false;
        return english_.senses(word).nounSenses > 0;
    }

    // A subject and its verb: "it is running", "we sent", "the meeting notes are".
    bool subjectAt(std::size_t i) const {
        const std::string_view word = at(i);
        // After a verb a pronoun that can be an object is as often one ("make it work", "i told
        // you"): only a tensed verb after it makes it a subject.
        if (holdsVerb(word)) return true;
        const bool afterVerb = isOneOf(word, kObjectPronouns) && verbAt(i - 1);
        if (isOneOf(word, kSubjectPronouns)) {
            std::size_t j = i + 1;
            while (isOneOf(at(j), kVerbAdverbs)) ++j;
            if (j >= words_.size()) return false;
            return afterVerb ? readings_[j].tensed : readings_[j].mayBe;
        }
        if (barePluralSubjectAt(i)) return true;
        if (i + 1 >= words_.size() || !isOneOf(word, kSubjectOpeners) || isFunctionWord(at(i + 1)) ||
            readings_[i + 1].verb)
            return false;
        // A bare verb after a plural names what they do ("the files need it"); after a singular it
        // is more often an instruction of its own ("this morning call me").
        for (std::size_t j = i + 2; j < i + 5 && j < words_.size(); ++j) {
            if (isOneOf(at(j), kVerbAdverbs)) continue;
            if (markBefore(j) || (isFunctionWord(at(j)) && !isAuxiliary(at(j)))) return false;
            if (readings_[j].tensed) return true;
            if (readings_[j].bare) return endsWith(at(j - 1), "s");
        }
        return false;
    }

    // A bare verb with its object, said to someone: "send them", "please call me back".
    bool instructionAt(std::size_t i) const {
        std::size_t verb = i;
        if (at(verb) == "please") ++verb;
        // "i need water it is hot": the pronoun opens a clause of its own.
        if (verb + 1 >= words_.size() || markBefore(verb + 1) || subjectAt(verb + 1)) return false;
        // A pronoun that can only be an object makes any word before it its verb ("feed them",
        // "water it"), a preposition aside.
        // Right after a thing's first word a particle makes no instruction: "the coffee shop on".
        const bool secondNoun = verb >= 2 && isOneOf(at(verb - 2), kPhraseOpeners) && !isFunctionWord(at(verb - 1)) &&
                                !isOneOf(at(verb + 1), kObjectPronouns) && !isOneOf(at(verb + 1), kPhraseOpeners);
        const bool bareVerb = readings_[verb].bare && isOneOf(at(verb + 1), kInstructionObjects) && !secondNoun;
        const bool plainObject = isOneOf(at(verb + 1), kPlainObjects) && !isFunctionWord(at(verb)) &&
                                 !readings_[verb].tensed && !isSpokenClauseMark(at(verb));
        if (!bareVerb && !plainObject) return false;
        if (i == 0) return true;
        if (isOneOf(at(i - 1), kBareVerbLeads)) return false;
        return !(i >= 2 && isOneOf(at(i - 1), kObjectPronouns) && isOneOf(at(i - 2), kBareVerbLeads));
    }

    // In a list of instructions, a bare verb before a thing said with what it is like ("... the
    // deposit refund | order new name badges"): a thing is not followed by such a word.
    bool listedInstructionAt(std::size_t i) const {
        if (!readings_[i].bare || i + 2 >= words_.size() || markBefore(i + 1) || isFunctionWord(at(i + 2))) return false;
        const LexicalSenses quality = english_.senses(at(i + 1));
        return quality.adjectiveSenses > 0 && quality.nounSenses == 0 && quality.verbSenses == 0 &&
               !isFunctionWord(at(i + 1));
    }

    const std::vector<DictatedWord>& words_;
    const EnglishSources& english_;
    std::vector<std::string> plain_;
    std::vector<VerbReading> readings_;
};

// The words of a clause as a restatement would say them again: past a leading joiner or "please".
std::size_t pastLead(const std::vector<std::string>& words, std::size_t from) {
    while (from < words.size() && (isOneOf(words[from], kJoiners) || words[from] == "please")) ++from;
    return from;
}

// Whether `said` says again the clause that opens with `clause`: its first word when that has
// content of its own ("send them tonight" for "send them at noon"), else its first two ("the
// charts are fine" for "the charts should be bigger", "it is down" for "it is running").
bool restates(const std::vector<std::string>& clause, std::size_t c, const std::vector<std::string>& said,
              std::size_t s) {
    if (c >= clause.size() || s >= said.size() || !isFormOf(clause[c], said[s])) return false;
    if (!isFunctionWord(said[s])) return true;
    if (c + 1 < clause.size() && s + 1 < said.size() && isFormOf(clause[c + 1], said[s + 1])) return true;
    // One word changed between two said again: "the third chart needs" for "the second chart needs".
    return c + 3 < clause.size() && s + 3 < said.size() && !isFunctionWord(said[s + 2]) &&
           isFormOf(clause[c + 2], said[s + 2]) && isFormOf(clause[c + 3], said[s + 3]);
}

// How many words from `first` say a subject and the modal a bare verb takes after it: "i will",
// "tom will", "the team should", "she is going to", "we have to"; none where they do not.
std::size_t subjectLead(const std::vector<std::string>& plain, std::size_t first, const EnglishSources& english) {
    static constexpr std::string_view kBe[] = {"is", "are", "am", "was", "were"};
    static constexpr std::string_view kMust[] = {"have", "has", "need", "needs"};
    std::size_t k = first;
    if (k < plain.size() && isOneOf(plain[k], kClauseSubjects)) {
        ++k;
    } else {
        if (k < plain.size() && isOneOf(plain[k], kPhraseOpeners)) ++k;
        const std::size_t nouns = k;
        while (k < plain.size() && k - nouns < 2 && !isFunctionWord(plain[k]) && !isVerb(plain[k], english)) ++k;
        if (k == nouns) return 0;
    }
    const std::string_view at = k < plain.size() ? std::string_view(plain[k]) : "";
    const std::string_view next = k + 1 < plain.size() ? std::string_view(plain[k + 1]) : "";
    if (isOneOf(at, kModals)) return k + 1 - first;
    if (isOneOf(at, kBe) && next == "going" && k + 2 < plain.size() && plain[k + 2] == "to") return k + 3 - first;
    if (isOneOf(at, kMust) && next == "to") return k + 2 - first;
    return 0;
}

// How many of the said words name a person or a thing as the subject of the auxiliary after them: a
// name ("sarah will"), a title and a name ("mrs okafor will"), or a determiner and up to two words
// ("my sister will", "the new nurse will"); none where the auxiliary does not follow, or the words
// are a person's pronoun.
std::size_t namedSubjectLength(const std::vector<std::string>& said) {
    const auto auxiliaryAt = [&](std::size_t k) {
        return k + 1 < said.size() && isAuxiliary(said[k]) && !isFunctionWord(said[k + 1]);
    };
    if (said.empty()) return 0;
    if (!isFunctionWord(said[0])) {
        if (isPersonTitle(said[0]) && said.size() > 1 && !isFunctionWord(said[1]) && auxiliaryAt(2)) return 2;
        return auxiliaryAt(1) ? 1 : 0;
    }
    if (!isOneOf(said[0], kSubjectOpeners)) return 0;
    for (std::size_t k = 2; k <= 3 && k < said.size(); ++k) {
        if (isFunctionWord(said[k - 1])) return 0;
        if (auxiliaryAt(k)) return k;
    }
    return 0;
}

// Where the subject of the auxiliary at `k` begins: a person's pronoun, a name with its title, or
// a determiner with up to three words after it, unless a preposition governs that determiner ("for
// the party | tom will"), where the name alone is the subject. None where no such subject stands
// right before it.
std::optional<std::size_t> subjectStartBefore(const std::vector<std::string>& plain, std::size_t k,
                                              const EnglishSources& english) {
    if (k == 0) return std::nullopt;
    const std::string& last = plain[k - 1];
    if (isOneOf(last, kClauseSubjects)) return k - 1;
    // Right before a modal, a word the lexicon reads as a verb is the thing the modal is said of
    // ("marketing will", "catering can").
    if (isFunctionWord(last) || (isVerb(last, english) && !isOneOf(plain[k], kModals))) return std::nullopt;
    if (k >= 2 && isPersonTitle(plain[k - 2])) return k - 2;
    std::size_t j = k - 1;
    while (j > 0 && k - j < 3 && !isFunctionWord(plain[j - 1]) && !isVerb(plain[j - 1], english)) --j;
    const bool governed = j >= 2 && (isOneOf(plain[j - 2], kPrepositions) || plain[j - 2] == "to");
    if (j > 0 && isOneOf(plain[j - 1], kSubjectOpeners) && !governed) return j - 1;
    return k - 1;
}

// The person the said words open with and the verb after it ("we skim the wall"), said in the
// clause before with a verb of no modal ("we strip the tiles"): where that person and that clause's
// verb stand, the latest where they are said so. None where the said words open otherwise.
std::optional<std::pair<std::size_t, std::size_t>> bareSubjectVerb(const std::vector<std::string>& plain,
                                                                   const std::vector<std::string>& said,
                                                                   const EnglishSources& english) {
    if (said.size() < 3 || !isOneOf(said[0], kSubjectsOnly) || isFunctionWord(said[1]) || !mayBeVerb(said[1], english))
        return std::nullopt;
    for (std::size_t f = plain.size(); f-- > 0;) {
        if (plain[f] != said[0]) continue;
        std::size_t v = f + 1;
        while (v < plain.size() && isOneOf(plain[v], kVerbAdverbs)) ++v;
        if (v + 1 < plain.size() && !isFunctionWord(plain[v]) && mayBeVerb(plain[v], english)) return std::pair{f, v};
        return std::nullopt;
    }
    return std::nullopt;
}

// Where the clause that `start` joins begins: the dictation's first, or one a subject opens after
// a phrase that leads in ("for the school play | we will paint the set").
std::size_t joinedClauseStart(const ClauseStart& start, const std::vector<ClauseStart>& starts) {
    std::size_t from = starts.front().word;
    for (const ClauseStart& before : starts)
        if (before.word < start.word && before.kind == ClauseStart::Kind::subject) from = before.word;
    return from;
}

// A bare verb joined to a clause whose subject and modal it shares ("i will email the agenda and
// book the room", "she is going to call the bank and cancel the card").
bool instructionVerbPhrase(const std::vector<std::string>& plain, const ClauseStart& start,
                           const std::vector<ClauseStart>& starts, const EnglishSources& english) {
    if (start.kind != ClauseStart::Kind::joined || plain[start.word] != "and" || start.word + 1 >= plain.size()) return false;
    if (isOneOf(plain[start.word + 1], kClauseSubjects) || isFunctionWord(plain[start.word + 1])) return false;
    // The clause it joins opens with a subject and a modal.
    return subjectLead(plain, joinedClauseStart(start, starts), english) > 0;
}

// How many of the said words say again the subject (and modal) the clause at `first` opens with:
// "i will" of "i will book the room" after "i will email the agenda"; none where they differ.
std::size_t sharedSubjectLength(const std::vector<std::string>& plain, const std::vector<std::string>& said,
                                std::size_t first, const EnglishSources& english) {
    const auto from = plain.begin() + static_cast<std::ptrdiff_t>(first);
    if (const std::size_t lead = subjectLead(plain, first, english);
        lead > 0 && lead < said.size() && std::equal(from, from + static_cast<std::ptrdiff_t>(lead), said.begin()))
        return lead;
    if (first > 0) return 0;
    // The subject said again as a pronoun, with the same modal ("he will paint the porch" after
    // "the contractor will fix the railing and paint the porch").
    static constexpr std::string_view kStandIns[] = {"he", "she", "they", "it"};
    if (const std::size_t lead = subjectLead(plain, 0, english);
        lead > 0 && !said.empty() && isOneOf(said[0], kStandIns) && !isOneOf(plain[0], kClauseSubjects)) {
        // The modal is the first word after the subject's own that is an auxiliary or says "must".
        std::size_t m = 1;
        while (m < lead && !isAuxiliary(plain[m]) && plain[m] != "need" && plain[m] != "needs") ++m;
        const std::size_t modalWords = lead - m;
        if (m < lead && 1 + modalWords < said.size() &&
            std::equal(plain.begin() + static_cast<std::ptrdiff_t>(m), plain.begin() + static_cast<std::ptrdiff_t>(lead),
                       said.begin() + 1))
            return 1 + modalWords;
    }
    if (plain.empty() || said.empty() || !isOneOf(plain[0], kClauseSubjects) || plain[0] != said[0]) return 0;
    std::size_t n = 1;
    while (n < plain.size() && n < said.size() && plain[n] == said[n] &&
           (isOneOf(plain[n], kVerbAdverbs) || isAuxiliary(plain[n])))
        ++n;
    return n;
}

// Whether the words said after a take-back open a clause of their own: "the curtains still need",
// where an adverb after the thing shows the verb to come.
bool saidAsClause(const std::vector<std::string>& said, const EnglishSources& english) {
    if (makesClause(said, english)) return true;
    if (said.size() < 3 || !opensNounPhrase(said[0])) return false;
    for (std::size_t k = 2; k < said.size(); ++k)
        if (isOneOf(said[k - 1], kVerbAdverbs) && !isFunctionWord(said[k - 2]) && mayBeVerb(said[k], english)) return true;
    return false;
}

bool endsSentence(ClauseStart::Kind kind) {
    return kind == ClauseStart::Kind::subject || kind == ClauseStart::Kind::instruction;
}

// A preposition that opens the slot a thing goes to ("to maria", "in the drawer"); place
// prepositions fill one slot between them ("on the table" for "in the drawer").
bool opensSlot(std::string_view word) { return word == "to" || isOneOf(word, kPrepositions); }
bool sameSlot(std::string_view a, std::string_view b) {
    static constexpr std::string_view kPlaces[] = {"in", "on", "at", "under", "inside", "behind", "beside", "near"};
    return a == b || (isOneOf(a, kPlaces) && isOneOf(b, kPlaces));
}
// A time said bare, with no preposition to open it: "tomorrow", "this afternoon", "next week".
bool opensBareTime(const std::vector<std::string>& words, std::size_t k) {
    if (k >= words.size()) return false;
    if (isOneOf(words[k], kTimeWords)) return true;
    return k + 1 < words.size() && isOneOf(words[k], kTimeDeterminers) && words[k] != "on" && words[k] != "that" &&
           isOneOf(words[k + 1], kTimeWords);
}

// The clause at `c` said again with a pronoun for the thing it named, which the words after the
// take-back would lose: the verb and a pronoun for its object with the slot changed ("send the file
// to anna | send it to maria"), or a pronoun for its subject with the same verb ("the plumber comes
// at nine | he comes at ten"). The thing stays: the take-back reaches from the slot or the verb, and
// the said words from the same place ("Send the file to maria", "The plumber comes at ten"). None
// where the clause does not name its thing, or the slot is taken up by a pronoun too ("send it to
// them").
std::optional<TakeBackReach> thingKept(const std::vector<std::string>& plain, std::size_t c,
                                       const std::vector<std::string>& said, std::size_t s,
                                       const EnglishSources& english) {
    static constexpr std::string_view kThingPronouns[] = {"it", "them", "him", "her"};
    static constexpr std::string_view kSubjectStandIns[] = {"he", "she", "it", "they"};
    if (c >= plain.size() || s >= said.size()) return std::nullopt;
    const auto holdsContent = [&](std::size_t from, std::size_t to) {
        for (std::size_t j = from; j < to; ++j)
            if (!isFunctionWord(plain[j]) && !isOneOf(plain[j], kClauseSubjects)) return true;
        return false;
    };
    // A subject and its modal said again alike ("i put them" for "i put the keys").
    std::size_t ci = c;
    std::size_t si = s;
    while (si - s < 2 && ci < plain.size() && si < said.size() && plain[ci] == said[si] &&
           (isOneOf(said[si], kClauseSubjects) || isAuxiliary(said[si])))
        ++ci, ++si;
    // "her" before a word of the slot's own is whose it is ("send it to her manager"): a new slot.
    const bool ownerSaid = si + 4 < said.size() && said[si + 3] == "her" && !opensSlot(said[si + 4]) &&
                           !opensBareTime(said, si + 4);
    // The slot said again as a pronoun too ("forward it to them"): it stands for the slot's own thing.
    const bool slotStandsIn = si + 3 < said.size() && isOneOf(said[si + 3], kThingPronouns) && !ownerSaid;
    // A time said anew bare is a slot too ("call the office this afternoon | call them tomorrow").
    const bool timeSaid = opensBareTime(said, si + 2);
    if ((si + 3 < said.size() || timeSaid) && ci < plain.size() && isFormOf(plain[ci], said[si]) &&
        isOneOf(said[si + 1], kThingPronouns) && (opensSlot(said[si + 2]) || timeSaid) &&
        (slotStandsIn || ownerSaid || si + 3 >= said.size() || !isOneOf(said[si + 3], kObjectPronouns))) {
        // A slot that says when ("for the whole weekend") is of another kind than one that says
        // what for ("for the tournament"): it adds to the clause, and neither is lost.
        const auto saysWhen = [](const std::vector<std::string>& words, std::size_t from) {
            for (std::size_t j = from; j < words.size() && j < from + 4; ++j) {
                if (j > from && (opensSlot(words[j]) || isOneOf(words[j], kJoiners))) break;
                if (isOneOf(words[j], kTimeWords)) return true;
            }
            return false;
        };
        const bool whenSaid = !timeSaid && saysWhen(said, si + 3);
        const auto slotAt = [&](std::size_t q) {
            return timeSaid ? opensBareTime(plain, q) : sameSlot(plain[q], said[si + 2]);
        };
        std::size_t q = ci + 1;
        while (q < plain.size() && !slotAt(q)) {
            // Right after an article a word is a noun ("the file"), whatever verb senses it has.
            if (opensSlot(plain[q]) || (isVerb(plain[q], english) && !opensNounPhrase(plain[q - 1])))
                return std::nullopt;
            ++q;
        }
        if (!holdsContent(ci + 1, q)) return std::nullopt;
        if (slotStandsIn) {
            // Both the thing and the slot kept: only a slot said after them adds to the clause
            // ("forward the invoice to accounting by noon"), where the clause has none after its own.
            if (q == plain.size() || !holdsContent(q + 1, plain.size())) return std::nullopt;
            for (std::size_t j = q + 1; j < plain.size(); ++j)
                if (opensSlot(plain[j]) || (isVerb(plain[j], english) && !opensNounPhrase(plain[j - 1]))) return std::nullopt;
            TakeBackReach reach{plain.size(), false, false};
            reach.saidSkipped = si + 4;
            return reach;
        }
        // A time of the day said in a slot ("after lunch", "at noon") for a part of the day said
        // bare ("this morning"): the part of the day gives way to it. A day ("today") takes it.
        static constexpr std::string_view kDayParts[] = {"morning", "afternoon", "evening", "tonight", "night"};
        static constexpr std::string_view kTimeSlots[] = {"after", "before", "at", "by", "around"};
        static constexpr std::string_view kHours[] = {"breakfast", "lunch", "lunchtime", "dinner", "noon", "midnight"};
        if (q == plain.size() && !timeSaid && isOneOf(said[si + 2], kTimeSlots) && si + 3 < said.size() &&
            isOneOf(said[si + 3], kHours)) {
            for (std::size_t t = ci + 1; t < plain.size(); ++t) {
                if (!opensBareTime(plain, t)) continue;
                const std::size_t timeEnd = isOneOf(plain[t], kTimeWords) ? t + 1 : t + 2;
                if (timeEnd != plain.size() || !isOneOf(plain[timeEnd - 1], kDayParts) || !holdsContent(ci + 1, t)) break;
                TakeBackReach reach{t, false, false};
                reach.saidSkipped = si + 2;
                return reach;
            }
        }
        // No slot of its kind in the clause: the slot adds to it, every word of it stays ("send
        // the file | send it to maria").
        if (q < plain.size() && whenSaid && !saysWhen(plain, q + 1)) {
            for (std::size_t j = q + 1; j < plain.size(); ++j)
                if (opensSlot(plain[j]) || (isVerb(plain[j], english) && !opensNounPhrase(plain[j - 1]))) return std::nullopt;
            q = plain.size();
        }
        if (q == plain.size()) {
            // A clause mark said before the take-back goes with it.
            TakeBackReach reach{isSpokenClauseMark(plain.back()) ? q - 1 : q, false, false};
            reach.saidSkipped = si + 2;
            return reach;
        }
        // A slot's opener alone says nothing to change; a bare time is its own word ("today").
        if (q + 1 >= plain.size() && !(timeSaid && isOneOf(plain[q], kTimeWords))) return std::nullopt;
        // A place that tells where the slot's thing is goes with it ("from the bakery on elm
        // street" for "from the grocery store"); a time said there is a slot of its own.
        static constexpr std::string_view kWhereOpeners[] = {"on", "in", "at", "near", "behind", "beside"};
        const bool placeOfSlot = !timeSaid && !isOneOf(plain[q], kWhereOpeners) && !isOneOf(said[si + 2], kWhereOpeners);
        for (std::size_t j = q + 1; j < plain.size(); ++j) {
            if (placeOfSlot && isOneOf(plain[j], kWhereOpeners) && j > q + 1 && j + 1 < plain.size() &&
                !isFunctionWord(plain[j - 1]) && !opensBareTime(plain, j) && !opensBareTime(plain, j + 1) &&
                !opensBareTime(plain, j + 2))
                continue;
            if (opensSlot(plain[j]) || (isVerb(plain[j], english) && !opensNounPhrase(plain[j - 1]))) return std::nullopt;
        }
        TakeBackReach reach{q, false, false};
        reach.saidSkipped = si + 2;
        return reach;
    }
    // The same verb and a pronoun with another particle ("leave the porch light on | leave it off"):
    // only the particle changes.
    static constexpr std::string_view kTurnParticles[] = {"on", "off", "up", "down", "in", "out"};
    if (si + 2 < said.size() && ci + 2 < plain.size() && isFormOf(plain[ci], said[si]) &&
        isOneOf(said[si + 1], kThingPronouns) && isOneOf(said[si + 2], kTurnParticles) &&
        isOneOf(plain.back(), kTurnParticles) && plain.back() != said[si + 2] && holdsContent(ci + 1, plain.size() - 1)) {
        bool thingOnly = true;
        for (std::size_t j = ci + 1; j + 1 < plain.size() && thingOnly; ++j)
            thingOnly = !opensSlot(plain[j]) && !isOneOf(plain[j], kTurnParticles) &&
                        !(isVerb(plain[j], english) && !opensNounPhrase(plain[j - 1]));
        if (thingOnly) {
            TakeBackReach reach{plain.size() - 1, false, false};
            reach.saidSkipped = si + 2;
            return reach;
        }
    }
    // The pronoun with its verb in one word ("it's in the drawer" for "the report is on the desk"):
    // the clause keeps its subject and its own form of the verb.
    static constexpr std::pair<std::string_view, std::string_view> kJoinedVerbs[] = {
        {"it's", "is"}, {"he's", "is"}, {"she's", "is"}, {"they're", "are"}};
    for (const auto& [joined, verb] : kJoinedVerbs) {
        if (s + 1 >= said.size() || said[s] != joined || isOneOf(plain[c], kClauseSubjects)) continue;
        for (std::size_t v = c + 1; v < plain.size() && v <= c + 4; ++v) {
            if (plain[v] != verb) {
                if ((isVerb(plain[v], english) && !opensNounPhrase(plain[v - 1])) || opensSlot(plain[v])) break;
                continue;
            }
            if (v + 1 >= plain.size() || !holdsContent(c, v)) break;
            TakeBackReach reach{v + 1, false, false};
            reach.saidSkipped = s + 1;
            return reach;
        }
    }
    if (s + 2 < said.size() && isOneOf(said[s], kSubjectStandIns) && !isOneOf(plain[c], kClauseSubjects)) {
        for (std::size_t v = c + 1; v < plain.size() && v <= c + 4; ++v) {
            if (!isFormOf(plain[v], said[s + 1])) {
                if ((isVerb(plain[v], english) && !opensNounPhrase(plain[v - 1])) || opensSlot(plain[v])) return std::nullopt;
                continue;
            }
            if (!isVerb(plain[v], english) && !mayBeVerb(plain[v], english)) return std::nullopt;
            if (!holdsContent(c, v)) return std::nullopt;
            // A pronoun for the thing too ("the engineer replaced the fan motor | he replaced it on
            // tuesday"): read from the verb, the clause keeps its thing as well as its subject. Where
            // the change cannot be placed, every word stays: the pronouns would lose both.
            if (isOneOf(said[s + 2], kThingPronouns) && v + 1 < plain.size() && holdsContent(v + 1, plain.size())) {
                if (auto kept = thingKept(plain, v, said, s + 1, english)) return kept;
                return TakeBackReach{plain.size(), false, true};
            }
            TakeBackReach reach{v, false, false};
            reach.saidSkipped = s + 1;
            return reach;
        }
    }
    return std::nullopt;
}

// A pronoun said after a take-back for a thing or a person: the subject the said words open with
// ("he is busy"), or the object of their verb or of a slot ("email her", "forward it to them").
struct StandIn {
    std::string_view word;
    bool plural;
    bool subject = false;
    std::string_view verb = {};  // the verb an object pronoun is said with ("call them")
};
std::optional<StandIn> standInSaid(const std::vector<std::string>& said, std::size_t s, const EnglishSources& english) {
    static constexpr StandIn kSubjects[] = {{"he", false, true}, {"she", false, true}, {"it", false, true}, {"they", true, true}};
    static constexpr StandIn kObjects[] = {{"him", false}, {"her", false}, {"it", false}, {"them", true}};
    if (s + 1 < said.size())
        for (const StandIn& subject : kSubjects)
            if (said[s] == subject.word && (isAuxiliary(said[s + 1]) || mayBeVerb(said[s + 1], english) ||
                                            isOneOf(said[s + 1], kVerbAdverbs)))
                return subject;
    for (std::size_t k = s + 1; k < said.size() && k < s + 4; ++k)
        for (const StandIn& object : kObjects) {
            if (said[k] != object.word) continue;
            const bool governed = opensSlot(said[k - 1]) || (!isFunctionWord(said[k - 1]) && mayBeVerb(said[k - 1], english));
            // "her sister": a determiner, which names its own thing.
            const bool determiner = object.word == "her" && k + 1 < said.size() && !isFunctionWord(said[k + 1]) &&
                                    !isOneOf(said[k + 1], kTimeWords);
            if (!governed || determiner) continue;
            StandIn found = object;
            found.verb = said[k - 1];
            return found;
        }
    return std::nullopt;
}

// Whether the words from `from` name a thing the pronoun can stand for, which it would lose: a noun
// (a word after an article or a slot, or one with no verb sense), plural where the pronoun is, or a
// list joined by "and"; none where they name it by a pronoun of their own ("call her").
bool namesThingFor(const StandIn& pronoun, std::string_view saidAfter, const std::vector<std::string>& plain,
                   std::size_t from, const EnglishSources& english) {
    // A subject said again for a subject that was a pronoun too, with the same verb ("he is going
    // to ..." for "she is going to ..."), names someone anew, and loses no one.
    // A verb phrase with no subject of its own ("and cancel the card") shares the sentence's.
    if (const std::size_t opening = pastLead(plain, from); pronoun.subject && opening < plain.size()) {
        const bool ownSubject = isOneOf(plain[opening], kClauseSubjects) || opensNounPhrase(plain[opening]);
        const std::size_t subject = ownSubject ? opening : 0;
        if (isOneOf(plain[subject], kClauseSubjects) && subject + 1 < plain.size() && plain[subject + 1] == saidAfter)
            return false;
    }
    static constexpr std::string_view kSamePerson[][3] = {
        {"he", "him", "his"}, {"she", "her", "hers"}, {"it", "its", "it's"}, {"they", "them", "their"}};
    for (const auto& forms : kSamePerson) {
        if (std::find(std::begin(forms), std::end(forms), pronoun.word) == std::end(forms)) continue;
        for (std::size_t k = from; k < plain.size(); ++k)
            if (std::find(std::begin(forms), std::end(forms), plain[k]) != std::end(forms)) return false;
    }
    static constexpr std::string_view kCounts[] = {"one", "two", "three", "four", "five", "six", "seven",
                                                   "eight", "nine", "ten", "eleven", "twelve", "twenty", "hundred"};
    const auto noun = [&](std::size_t k) {
        const std::string_view w = plain[k];
        if (isFunctionWord(w) || isOneOf(w, kClauseSubjects) || isOneOf(w, kTimeWords) || isOneOf(w, kCounts) ||
            (!w.empty() && w.front() >= '0' && w.front() <= '9'))
            return false;
        const bool governed = k > from && (opensNounPhrase(plain[k - 1]) || opensSlot(plain[k - 1]));
        return governed || !mayBeVerb(w, english);
    };
    // "them" said with the verb the thing had stands for one thing too: a firm, a school ("call the
    // bank | i will call them").
    const auto sameVerbBefore = [&](std::size_t k) {
        for (std::size_t j = from; j < k; ++j)
            if (!isFunctionWord(plain[j]) && isFormOf(plain[j], pronoun.verb)) return true;
        return false;
    };
    bool named = false;
    for (std::size_t k = from; k < plain.size(); ++k) {
        if (!noun(k)) continue;
        if (!pronoun.plural || (!pronoun.verb.empty() && sameVerbBefore(k))) return true;
        if (endsWith(plain[k], "s") && !endsWith(plain[k], "ss")) return true;
        if (named && k >= 2 && (plain[k - 1] == "and" || plain[k - 2] == "and")) return true;
        named = true;
    }
    return false;
}

// See `takeBackReach`: the said words from `saidFrom` are a subject or none, the verb and what
// leads into it as the clause had them, then a thing the clause named second, after "and".
std::optional<TakeBackReach> secondThingSaidAgain(const std::vector<std::string>& plain,
                                                  const std::vector<ClauseStart>& starts,
                                                  const std::vector<std::string>& said, std::size_t saidFrom,
                                                  const EnglishSources& english) {
    static constexpr std::string_view kStandIns[] = {"he", "she", "they", "it"};
    std::size_t s = saidFrom;
    const bool subjectSaid = s < said.size() && (isOneOf(said[s], kClauseSubjects) || isOneOf(said[s], kStandIns));
    // A person said for a person of the clause names someone else ("she" for "we").
    if (subjectSaid && !plain.empty() && isOneOf(plain[0], kClauseSubjects) && plain[0] != said[s]) return std::nullopt;
    if (subjectSaid) ++s;
    for (std::size_t w = s + 1; w < said.size() && w <= s + 3; ++w) {
        if (isFunctionWord(said[w]) || isOneOf(said[w], kClauseSubjects) || w + 1 >= said.size()) continue;
        const bool verbSaid = std::any_of(said.begin() + static_cast<std::ptrdiff_t>(s),
                                          said.begin() + static_cast<std::ptrdiff_t>(w),
                                          [&](const std::string& v) { return isAuxiliary(v) || mayBeVerb(v, english); });
        if (!verbSaid) return std::nullopt;
        for (std::size_t a = plain.size() - 1; a-- > 2;) {
            if (plain[a] != "and" || plain[a + 1] != said[w]) continue;
            // The words before the thing said as the clause had them, in order, the last of them
            // right before the clause's first thing.
            std::size_t c = s;
            std::size_t verbAt = 0;
            for (std::size_t j = 0; j < a && c < w; ++j)
                if (isFormOf(plain[j], said[c])) verbAt = j, ++c;
            if (c < w || verbAt + 2 >= a) continue;
            bool thing = false;
            for (std::size_t j = verbAt + 1; j < a; ++j) thing = thing || !isFunctionWord(plain[j]);
            // No clause begins between the verb and the "and", nor after it with the thing.
            const bool clauseBetween = std::any_of(starts.begin(), starts.end(), [&](const ClauseStart& st) {
                return st.word > verbAt && st.word <= a + 1 &&
                       !(st.word == a && (st.kind == ClauseStart::Kind::verbPhrase || st.kind == ClauseStart::Kind::joined));
            });
            if (!thing || clauseBetween) continue;
            std::vector<std::string> rest(plain.begin() + static_cast<std::ptrdiff_t>(a) + 1, plain.end());
            if (makesClause(rest, english)) continue;
            TakeBackReach reach{a + 1, false, false};
            reach.saidSkipped = w;
            return reach;
        }
    }
    return std::nullopt;
}

}  // namespace

bool isFormOf(std::string_view a, std::string_view b) {
    if (a == b) return true;
    const std::string_view shorter = a.size() < b.size() ? a : b;
    const std::string_view longer = a.size() < b.size() ? b : a;
    return shorter.size() >= 4 && longer.substr(0, shorter.size()) == shorter;
}

bool holdsVerb(std::string_view word) {
    std::string w(word);
    for (std::size_t at; (at = w.find("\u2019")) != std::string::npos;) w.replace(at, 3, "'");
    if (endsWith(w, "n't")) return true;
    const std::size_t apostrophe = w.find('\'');
    if (apostrophe == std::string::npos || apostrophe == 0) return false;
    return isOneOf(std::string_view(w).substr(0, apostrophe), kContractingSubjects);
}

bool isAuxiliary(std::string_view word) { return isOneOf(word, kAuxiliaryVerbs); }

bool isSpokenClauseMark(std::string_view word) { return isOneOf(word, kSpokenClauseMarks); }

bool isPersonTitle(std::string_view word) { return isOneOf(word, kPersonTitles); }

bool isVerb(std::string_view word, const EnglishSources& english) { return readVerb(word, english).verb; }

bool mayBeVerb(std::string_view word, const EnglishSources& english) { return readVerb(word, english).mayBe; }

bool isTensedVerb(std::string_view word, const EnglishSources& english) { return readVerb(word, english).tensed; }

bool isFunctionWord(std::string_view word) { return isOneOf(word, kFunctionWords) || isAuxiliary(word); }

bool opensNounPhrase(std::string_view word) { return isOneOf(word, kPhraseOpeners); }

bool makesClause(const std::vector<std::string>& words, const EnglishSources& english) {
    if (words.empty()) return false;
    if (holdsVerb(words[0])) return true;
    if (isOneOf(words[0], kClauseSubjects)) {
        std::size_t i = 1;
        while (i < words.size() && isOneOf(words[i], kVerbAdverbs)) ++i;
        if (i < words.size() && (isAuxiliary(words[i]) || mayBeVerb(words[i], english))) return true;
    }
    if (opensNounPhrase(words[0]) && words.size() > 2 && !isVerb(words[1], english)) {
        static constexpr std::string_view kOneThing[] = {"a", "an", "each", "every"};
        static constexpr std::string_view kMany[] = {"few", "lot", "couple", "number", "bunch"};
        const bool singular = isOneOf(words[0], kOneThing) && !isOneOf(words[1], kMany);
        for (std::size_t i = 2; i < std::min<std::size_t>(words.size(), 5); ++i) {
            // Right after an article or a preposition a word is a noun ("for the names"), whatever
            // verb senses it has; a verb past a joiner is another clause's ("the library so we have").
            if (isOneOf(words[i], kJoiners)) break;
            if (isOneOf(words[i - 1], kPhraseOpeners) || isOneOf(words[i - 1], kPrepositions)) continue;
            // One thing takes no bare verb ("a parking pass", not "a parking passes"): a noun.
            if (singular && readVerb(words[i], english).bare) continue;
            if (isVerb(words[i], english) || isTensedVerb(words[i], english)) return true;
        }
    }
    return false;
}

std::vector<ClauseStart> clauseStarts(const std::vector<DictatedWord>& words, const EnglishSources& english) {
    return ClauseReader(words, english).starts();
}

std::optional<std::size_t> questionEnd(const std::vector<DictatedWord>& words, const EnglishSources& english) {
    std::vector<std::string_view> first;
    for (std::size_t i = 0; i < std::min<std::size_t>(words.size(), 4); ++i) first.push_back(words[i].word);
    const std::size_t lead = greetingLead(first);
    if (words.size() < lead + 3 || !isOneOf(words[lead].word, kQuestionAuxiliaries) ||
        !isOneOf(words[lead + 1].word, kQuestionSubjects))
        return std::nullopt;
    const ClauseReader reader(words, english);
    for (const ClauseStart& start : reader.starts()) {
        if (start.kind != ClauseStart::Kind::subject || start.word < lead + 3) continue;
        if (reader.describesThingAt(start.word) || !reader.endsSentenceBefore(start.word)) continue;
        return start.word;
    }
    return std::nullopt;
}

namespace {

std::optional<TakeBackReach> clauseTakenBack(const std::vector<DictatedWord>& words,
                                             const std::vector<std::string>& said, const EnglishSources& english) {
    const ClauseReader reader(words, english);
    const std::vector<ClauseStart> starts = reader.starts();
    if (starts.empty()) return TakeBackReach{};
    const std::vector<std::string>& plain = reader.plain();
    using Kind = ClauseStart::Kind;
    const std::size_t saidFrom = pastLead(said, 0);
    // Another subject with the modal and the verb a clause had ("sarah will pick up the chairs" for
    // "i will pick up the chairs", "mrs okafor will run the till" for "mr patel will run the till"):
    // that clause goes from its subject, and what leads into it stays.
    if (const std::size_t subject = namedSubjectLength(said); saidFrom == 0 && subject > 0)
        for (std::size_t k = plain.size(); k-- > 1;) {
            if (plain[k] != said[subject] || !restates(plain, k + 1, said, subject + 1)) continue;
            const std::optional<std::size_t> from = subjectStartBefore(plain, k, english);
            if (!from) continue;
            const bool ownSentence = std::any_of(starts.begin(), starts.end(), [&](const ClauseStart& st) {
                return st.word == *from && endsSentence(st.kind);
            });
            return TakeBackReach{*from, false, ownSentence};
        }
    if (saidFrom < said.size()) {
        // A second verb of the subject the said words repeat, joined where the reader saw no clause
        // ("we need to renew the passports and apply for the visas" for "we need to apply ..."):
        // only its verb phrase goes.
        // The subject is the dictation's first, or the latest person said again with its modal after
        // what leads into it: a greeting and a name ("hi grace | we will clean the garage and sort
        // the toys"), a time or a purpose ("before the workshop | i need to print the handouts and
        // set up the projector").
        std::size_t first = 0;
        for (std::size_t k = plain.size(); k-- > 1 && subjectLead(plain, 0, english) == 0 && !said.empty();)
            if (plain[k] == said[0] && isOneOf(plain[k], kClauseSubjects) && subjectLead(plain, k, english) > 0) {
                first = k;
                break;
            }
        std::size_t subject = sharedSubjectLength(plain, said, first, english);
        std::size_t lead = first + subjectLead(plain, first, english);
        // ...or a person with a verb and no modal ("tomorrow we strip the old tiles and skim the wall"
        // for "we skim the wall after lunch"), whose verb phrases no other subject stands between.
        bool bareSubject = false;
        if (subject == 0 || lead == first)
            if (const auto bare = bareSubjectVerb(plain, said, english)) {
                first = bare->first;
                lead = bare->second;
                subject = 1;
                bareSubject = true;
            }
        const auto otherClauseBetween = [&](std::size_t from, std::size_t to) {
            return std::any_of(starts.begin(), starts.end(), [&](const ClauseStart& st) {
                return st.word > from && st.word < to && st.kind != Kind::verbPhrase;
            });
        };
        if (subject > 0 && saidFrom == 0 && subject < said.size() && mayBeVerb(said[subject], english)) {
            for (std::size_t k = plain.size(); lead > first && k-- > lead + 1;) {
                if (plain[k - 1] != "and" || !restates(plain, k, said, subject)) continue;
                if (std::any_of(starts.begin(), starts.end(), [&](const ClauseStart& st) { return st.word >= k; })) break;
                if (bareSubject && otherClauseBetween(lead, k - 1)) break;
                TakeBackReach reach{k, false, false};
                reach.saidSkipped = subject;
                return reach;
            }
            // The first verb phrase said again, with a second joined after it by "and" ("we will
            // clean out the garage and paint the fence" for "we will clean out the attic"): only the
            // first goes, and the second stays after the one said, unless it is said again too.
            if (lead > first && restates(plain, lead, said, subject)) {
                std::size_t saidTo = subject + 1;
                while (saidTo < said.size() && !isOneOf(said[saidTo], kJoiners)) ++saidTo;
                for (std::size_t k = lead + 2; k + 1 < plain.size(); ++k) {
                    if (plain[k] != "and") continue;
                    const std::string& verb = plain[k + 1];
                    if (isOneOf(verb, kClauseSubjects) || isFunctionWord(verb) || !mayBeVerb(verb, english)) break;
                    // With no modal to show it, a verb phrase is one where the verb takes a thing
                    // ("and clean the windows"); a word alone after "and" names a thing of a list ("i
                    // need milk and eggs").
                    if (bareSubject && !(k + 2 < plain.size() && (opensNounPhrase(plain[k + 2]) ||
                                                                  isOneOf(plain[k + 2], kObjectPronouns))))
                        break;
                    if (std::any_of(starts.begin(), starts.end(), [&](const ClauseStart& st) { return st.word > lead && st.word < k; }))
                        break;
                    if (std::any_of(said.begin() + static_cast<std::ptrdiff_t>(saidTo), said.end(),
                                    [&](const std::string& w) { return isFormOf(w, verb); }))
                        break;
                    TakeBackReach reach{lead, false, false};
                    reach.saidSkipped = subject;
                    reach.keptFrom = k;
                    reach.saidTo = saidTo;
                    reach.keptVerb = verb;
                    return reach;
                }
            }
        }
        // The verb said again with the second of two things joined after it ("the tutor can do maths
        // with liam on tuesdays and reading on thursdays | she can do reading on fridays"): only that
        // thing and its slots go, and the first stays with the verb.
        if (const auto second = secondThingSaidAgain(plain, starts, said, saidFrom, english)) return second;
        // The clause said again with a pronoun for the thing it named where the change cannot be
        // placed in it ("order the cake from the bakery on monday | order it from the store"):
        // taking it back would lose the thing, so every word stays but the command, and the said
        // words are a sentence of their own.
        const auto keepsThingSaidAgain = [&](std::size_t clauseFrom) -> std::optional<TakeBackReach> {
            const std::optional<StandIn> object = standInSaid(said, saidFrom, english);
            if (!object || object->subject || object->verb.empty() || isFunctionWord(object->verb)) return std::nullopt;
            const bool verbSaidAgain = std::any_of(plain.begin() + static_cast<std::ptrdiff_t>(clauseFrom), plain.end(),
                                                   [&](const std::string& w) { return isFormOf(w, object->verb); });
            const std::string_view saidAfter = saidFrom + 1 < said.size() ? std::string_view(said[saidFrom + 1]) : "";
            if (!verbSaidAgain || !namesThingFor(*object, saidAfter, plain, clauseFrom, english)) return std::nullopt;
            return TakeBackReach{words.size(), false, true};
        };
        for (auto start = starts.rbegin(); start != starts.rend(); ++start) {
            const std::size_t clauseFrom = pastLead(plain, start->word);
            if (start->kind == Kind::verbPhrase || instructionVerbPhrase(plain, *start, starts, english)) {
                // A verb phrase said again with the subject it shares ("i will book the room" for
                // "i will email the agenda and book the room"): only the verb phrase goes.
                const std::size_t subject = sharedSubjectLength(plain, said, joinedClauseStart(*start, starts), english);
                if (subject > 0 && saidFrom == 0 && subject < said.size() && restates(plain, clauseFrom, said, subject)) {
                    TakeBackReach reach{clauseFrom, false, false};
                    reach.saidSkipped = subject;
                    return reach;
                }
            }
            // A pronoun a later clause already opens with stands for that clause's subject ("and he
            // is calmer | he still whines"): the thing of an earlier clause is not what it says again.
            const bool laterSubject = std::any_of(starts.rbegin(), start, [&](const ClauseStart& later) {
                const std::size_t opening = pastLead(plain, later.word);
                return opening < plain.size() && isOneOf(plain[opening], kSubjectPronouns) && plain[opening] == said[saidFrom];
            });
            if (!laterSubject)
                if (const auto kept = thingKept(plain, clauseFrom, said, saidFrom, english)) return kept;
            if (!restates(plain, clauseFrom, said, saidFrom)) continue;
            if (!laterSubject)
                if (const auto kept = keepsThingSaidAgain(clauseFrom)) return kept;
            // A joiner the restatement does not say again stays: "... but the charts are fine".
            const std::size_t from = saidFrom == 0 ? clauseFrom : start->word;
            return TakeBackReach{from, false, endsSentence(start->kind) && from > 0};
        }
        // The opening said again where no clause start was seen ("our landlord fixed the heater
        // my sister visits next week scratch that my sister visits in june"): the reach starts
        // there, never past the last sentence end.
        std::size_t bound = 0;
        for (const ClauseStart& start : starts)
            if (endsSentence(start.kind)) bound = start.word;
        // A clause said again never where the words before wait for a thing ("hung | the curtains
        // still need hooks"): what stays would run on into it.
        const bool clauseSaid = saidAsClause(said, english);
        for (std::size_t k = plain.size(); k-- > bound + 1;) {
            if (!restates(plain, k, said, saidFrom) || (clauseSaid && reader.awaitsThingAt(k))) continue;
            // ...with a pronoun for the thing it named, after a name or a greeting ("mom please
            // order the cake | order it from the store"): the thing stays, as at a clause start.
            if (const auto kept = thingKept(plain, k, said, saidFrom, english)) return kept;
            if (const auto kept = keepsThingSaidAgain(k)) return kept;
            return TakeBackReach{k, false, reader.opensSentenceAt(k)};
        }
    }
    // Nothing said again, and a pronoun said for a thing the clause it would take back names
    // ("call anna scratch that email her"): the pronoun would lose it, so nothing goes, and the
    // said words are a sentence of their own.
    const std::optional<StandIn> standIn = saidFrom < said.size() ? standInSaid(said, saidFrom, english) : std::nullopt;
    const auto keepsThing = [&](std::size_t from) -> std::optional<TakeBackReach> {
        const std::string_view saidAfter = saidFrom + 1 < said.size() ? std::string_view(said[saidFrom + 1]) : "";
        if (!standIn || !namesThingFor(*standIn, saidAfter, plain, from, english)) return std::nullopt;
        return TakeBackReach{words.size(), false, true};
    };
    // Said last after a short phrase with no verb that the model hears as a sentence of its own
    // ("... that i want to try | my treat"): that sentence is what it takes back.
    if (said.empty())
        if (const auto phrase = reader.phraseOfItsOwnAtEnd(starts.back().word)) return TakeBackReach{*phrase, false, true};
    // Nothing said again: the last clause, with the mark before it when nothing follows. A clause
    // that depends on the one before goes with it.
    auto lastMain = starts.rbegin();
    while (lastMain->kind == Kind::joined && isOneOf(words[lastMain->word].word, kSubordinators)) ++lastMain;
    const ClauseStart last = *lastMain;
    // Clauses that hang on the last ("call me when you land") are of its sentence, a verb each.
    const std::size_t verbsAllowed = 1 + static_cast<std::size_t>(lastMain - starts.rbegin());
    // One clause as far as can be seen: a phrase in it the words after name again is what they
    // take back.
    if (last.word == 0)
        if (const auto phrase = reader.phraseNamedAgain(said)) return TakeBackReach{*phrase, false, true};
    // The last clause found holds more verbs than it and the clauses hanging on it: the clause
    // taken back begins somewhere in it, where the reader cannot see.
    if (reader.verbRuns(last.word, words.size()) > verbsAllowed) {
        // Said last, or followed by words that neither say it again nor make a clause ("thanks to
        // everyone who stayed"), the take-back reaches back to the subject of the last verbs where
        // nothing before it leads into it.
        if (said.empty() || !saidAsClause(said, english)) {
            if (const auto subject = reader.lastSubjectStart(); subject && *subject > last.word)
                return TakeBackReach{*subject, false, true};
            // A joiner and a person who can only be a subject open the clause beyond doubt ("and i
            // will bring extra bottles"): what the reader takes for a second verb in it is a thing.
            if (last.kind == Kind::joined && last.word + 1 < plain.size() && isOneOf(plain[last.word + 1], kSubjectPronouns))
                return TakeBackReach{last.word, false, true};
        }
        // Where it cannot tell, it would reach back to the latest sentence end the reader finds;
        // said last, where a clause it cannot see stands after that end, the reach would take it
        // with the last one ("we will call you on sunday ... | leo wants to visit in august"):
        // every word stays but the command.
        std::size_t sentenceFrom = 0;
        for (const ClauseStart& start : starts)
            if (endsSentence(start.kind)) sentenceFrom = start.word;
        if (said.empty() && reader.unseenSubjectAfter(sentenceFrom)) return TakeBackReach{words.size(), false, false};
        return keepsThing(sentenceFrom);
    }
    if (const auto kept = keepsThing(last.word)) return kept;
    // Said last after a thing joined to a list, the subject of the last verb opens the clause
    // ("a dish and a chair | there will be a bouncy castle"): the thing stays with its list.
    if (said.empty() && last.kind == Kind::joined && !isOneOf(plain[last.word], kSubordinators))
        if (const auto subject = reader.lastSubjectStart();
            subject && *subject > last.word + 1 && reader.verbRuns(last.word + 1, *subject) == 0)
            return TakeBackReach{*subject, false, true};
    // What is said after it a clause of its own ("the curtains still need hooks"): what stays
    // before is a sentence of its own too.
    const bool clauseSaid = saidFrom < said.size() && saidAsClause(said, english);
    // A clause said in place of one joined to the clause before, with no joiner of its own ("and i
    // called the company scratch that i emailed the company"): the joiner stays, as it does where
    // the restatement is seen.
    if (last.kind == Kind::joined && clauseSaid && saidFrom == 0 && !isOneOf(plain[last.word], kSubordinators) &&
        pastLead(plain, last.word) < plain.size() && isOneOf(plain[pastLead(plain, last.word)], kClauseSubjects))
        return TakeBackReach{pastLead(plain, last.word), false, false};
    // An instruction said in place of one a joiner led in ("... left so send the draft to the
    // client | email it to legal first"): the joiner leads into the one said, and stays.
    const auto opensInstruction = [&](const std::string& w) {
        return !isFunctionWord(w) && !isOneOf(w, kClauseSubjects) && !holdsVerb(w) && mayBeVerb(w, english) &&
               !isTensedVerb(w, english);
    };
    const bool instructionSaid = saidFrom == 0 && !said.empty() && !clauseSaid && opensInstruction(said[0]);
    if (last.kind == Kind::joined && instructionSaid && !isOneOf(plain[last.word], kSubordinators)) {
        const std::size_t verb = pastLead(plain, last.word);
        if (verb > last.word && verb < plain.size() && opensInstruction(plain[verb]))
            return TakeBackReach{verb, false, false};
    }
    // Steps told in order with "then" ("open the old spreadsheet then copy the totals"), read as one
    // clause: the take-back takes the last step after its "then", never the whole list; said last,
    // the "then" goes with it.
    if ((said.empty() || instructionSaid) && last.word == 0 && pastLead(plain, 0) < plain.size() &&
        opensInstruction(plain[pastLead(plain, 0)]))
        for (std::size_t k = plain.size() - 1; k-- > 2;)
            if (plain[k] == "then" && opensInstruction(plain[k + 1])) return TakeBackReach{said.empty() ? k : k + 1, false, false};
    // The last clause read with a subject and a verb of its own past its verbs ("you can track it
    // online | refunds need a week"): taking it back would take a clause the speaker kept, or empty
    // a dictation of two clauses, so every word stays but the command.
    if (said.empty() && reader.unseenSubjectAfter(last.word)) return TakeBackReach{words.size(), false, false};
    TakeBackReach reach{last.word, false, last.word > 0 && (endsSentence(last.kind) || clauseSaid)};
    if (last.kind == Kind::afterMark && said.empty()) {
        if (isSpokenClauseMark(words[last.word - 1].word))
            --reach.from;
        else
            reach.markToo = true;
    }
    return reach;
}

}  // namespace

std::optional<TakeBackReach> takeBackReach(const std::vector<DictatedWord>& words,
                                           const std::vector<std::string>& said, const EnglishSources& english) {
    std::optional<TakeBackReach> reach = clauseTakenBack(words, said, english);
    // Said last, a clause that a person's "thinks" or "says" led into goes with the person and the
    // verb ("... either | mike thinks the server is blocking it"): left, they would run on into
    // nothing. Only where a person who can be a subject stands there, after no word leading into it.
    if (!said.empty() || !reach || reach->from < 2 || reach->from >= words.size() || reach->saidSkipped > 0 ||
        words[reach->from].markBefore || words[reach->from - 1].markBefore)
        return reach;
    // So does an instruction to tell someone ("... at eight | tell her i am at the gym").
    static constexpr std::string_view kToldPersons[] = {"her", "him", "them", "me", "us"};
    static constexpr std::string_view kTellingVerbs[] = {"tell", "remind", "warn", "promise", "show"};
    if (isOneOf(words[reach->from - 1].word, kToldPersons) && isOneOf(words[reach->from - 2].word, kTellingVerbs) &&
        !words[reach->from - 2].markBefore && (reach->from < 3 || !isOneOf(words[reach->from - 3].word, kLeadingWords) ||
                                                words[reach->from - 3].word == "please")) {
        reach->from -= reach->from >= 3 && words[reach->from - 3].word == "please" ? 3 : 2;
        reach->endSentence = reach->from > 0;
        return reach;
    }
    const std::string& verb = words[reach->from - 1].word;
    const std::string& person = words[reach->from - 2].word;
    const bool personSaid = isOneOf(person, kSubjectsOnly) ||
                            (!isFunctionWord(person) && !isOneOf(person, kClauseSubjects) && !isVerb(person, english));
    const bool ledInto = reach->from >= 3 && isOneOf(words[reach->from - 3].word, kLeadingWords);
    if (isOneOf(verb, kClauseVerbs) && (isTensedVerb(verb, english) || isOneOf(person, kSubjectsOnly)) && personSaid &&
        !ledInto) {
        reach->from -= 2;
        reach->endSentence = reach->from > 0;
    }
    return reach;
}

}  // namespace vantrel::text
