#include "text/Clauses.h"

#include <algorithm>
#include <span>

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
// Adverbs that may stand between a subject and its verb ("we just signed").
constexpr std::string_view kVerbAdverbs[] = {"just",    "really",   "also",     "still", "never", "always", "already",
                                             "finally", "actually", "probably", "only",  "even",  "not"};

// Forms of "be", the auxiliaries and the modals.
constexpr std::string_view kAuxiliaryVerbs[] = {
    "is",   "are", "was",  "were",  "be",  "been",  "being", "am",     "has", "have",  "had",  "having", "do",
    "does", "did", "will", "would", "can", "could", "shall", "should", "may", "might", "must", "let's",
};

// Common verbs in the forms speech uses. A regular past form ("signed", "tried") is read by its
// ending; these are the ones that ending does not catch.
constexpr std::string_view kLexicalVerbs[] = {
    "say",        "says",   "said",    "tell",   "tells",   "told",     "go",     "goes",    "went",   "gone",
    "going",      "come",   "comes",   "came",   "coming",  "get",      "gets",   "got",     "gotten", "getting",
    "make",       "makes",  "made",    "making", "take",    "takes",    "took",   "taken",   "know",   "knows",
    "knew",       "known",  "think",   "thinks", "thought", "see",      "sees",   "saw",     "seen",   "want",
    "wants",      "need",   "needs",   "like",   "likes",   "love",     "loves",  "call",    "calls",  "meet",
    "meets",      "met",    "give",    "gives",  "gave",    "given",    "find",   "finds",   "found",  "feel",
    "feels",      "felt",   "keep",    "keeps",  "kept",    "put",      "puts",   "bring",   "brings", "brought",
    "buy",        "buys",   "bought",  "pay",    "pays",    "paid",     "send",   "sends",   "sent",   "sign",
    "signs",      "try",    "tries",   "use",    "uses",    "work",     "works",  "start",   "starts", "stop",
    "stops",      "seem",   "seems",   "look",   "looks",   "ask",      "asks",   "show",    "shows",  "run",
    "runs",       "ran",    "read",    "reads",  "write",   "writes",   "wrote",  "written", "sit",    "sat",
    "stand",      "stood",  "hear",    "hears",  "heard",   "mean",     "means",  "meant",   "begin",  "began",
    "begun",      "happen", "happens", "help",   "helps",   "live",     "lives",  "believe", "hold",   "holds",
    "held",       "lose",   "lost",    "win",    "won",     "sell",     "sold",   "speak",   "spoke",  "spend",
    "spent",      "grow",   "grew",    "open",   "opens",   "close",    "closes", "lead",    "led",    "understand",
    "understood", "build",  "built",   "break",  "broke",   "broken",   "fall",   "fell",    "eat",    "ate",
    "eaten",      "drink",  "drank",   "drive",  "drove",   "driven",   "fly",    "flew",    "sleep",  "slept",
    "wait",       "waits",  "finish",  "forget", "forgot",  "remember", "guess",  "hope",    "hopes",  "wish",
    "agree",      "decide", "expect",  "add",    "adds",    "check",    "fix",    "become",  "became", "leave",
    "leaves",     "sound",  "sounds",  "looks",  "costs",   "cost",     "wants",  "goes",    "sing",   "sang",
    "swim",       "swam",   "teach",   "taught", "catch",   "caught",   "fight",  "fought",  "choose", "chose",
    "chosen",     "wear",   "wore",    "worn",   "hit",     "hurt",     "set",    "shut",    "let",    "lend",
    "lent",       "deal",   "dealt",
};
// Irregular past forms: a clause with one has its verb in a tense a bare command never takes.
constexpr std::string_view kPastForms[] = {
    "said",   "told",       "went",  "came",  "got",     "made",   "took",   "knew",  "thought", "saw",   "met",
    "gave",   "found",      "felt",  "kept",  "brought", "bought", "paid",   "sent",  "ran",     "wrote", "sat",
    "stood",  "heard",      "meant", "began", "held",    "lost",   "won",    "sold",  "spoke",   "spent", "grew",
    "led",    "understood", "built", "broke", "fell",    "ate",    "drank",  "drove", "flew",    "slept", "forgot",
    "became", "left",       "sang",  "swam",  "taught",  "caught", "fought", "chose", "wore",
};
// Words ending in "ed" that are no past form.
constexpr std::string_view kNotPastForms[] = {"hundred", "kindred", "sacred", "naked", "wicked", "hatred"};

constexpr std::string_view kContractingSubjects[] = {"i",     "we",   "you", "he",   "she", "it",    "they", "that",
                                                     "there", "what", "who", "here", "let", "where", "this"};

// Spoken clause marks, left as words until the polish writes them.
constexpr std::string_view kSpokenClauseMarks[] = {"comma", "dash", "colon", "semicolon", "ellipsis"};

// Words that join a clause to the one before it.
constexpr std::string_view kJoiners[] = {"and",    "but",   "so",      "then",     "or",    "because", "when",
                                         "if",     "while", "before",  "after",    "until", "unless",  "although",
                                         "though", "since", "whereas", "whenever", "once"};

// Subjects a clause after a finished one opens with ("the server it is running fine").
constexpr std::string_view kSubjectPronouns[] = {"i", "we", "you", "he", "she", "it", "they", "there"};
// Noun-phrase openers a subject after a finished clause opens with. Not "that" ("i know that the
// plan works"), "her" ("i called her the files are ready"), "a" or "an".
constexpr std::string_view kSubjectOpeners[] = {"the", "my",  "your",  "our",   "their",
                                                "his", "its", "these", "those", "this"};

// Verbs said to someone in their bare form, which open a sentence of their own after a finished
// clause when their object follows ("the slides are done send them at noon").
constexpr std::string_view kInstructionVerbs[] = {
    "send",    "call",   "text",   "email",   "tell",    "ask",   "book",    "buy",    "bring",  "take",     "make",
    "get",     "put",    "give",   "move",    "order",   "check", "restart", "reboot", "cancel", "schedule", "print",
    "invite",  "meet",   "add",    "remove",  "update",  "fix",   "pick",    "drop",   "pay",    "sign",     "open",
    "close",   "start",  "stop",   "leave",   "turn",    "try",   "use",     "keep",   "write",  "review",   "share",
    "forward", "remind", "save",   "set",     "run",     "show",  "find",    "grab",   "clean",  "lock",     "unlock",
    "charge",  "reply",  "ping",   "message", "contact", "let",   "ship",    "post",   "upload", "download", "install",
    "delete",  "copy",   "follow", "wake",    "feed",    "walk",  "water",   "wash",   "pack",   "cook"};
// What follows such a verb as its object or particle.
constexpr std::string_view kInstructionObjects[] = {
    "it",   "them", "me",   "him", "her", "us",    "everyone", "everybody", "the",   "a",
    "an",   "my",   "your", "our", "his", "their", "this",     "that",      "these", "those",
    "some", "all",  "back", "out", "up",  "down",  "over",     "off",       "on"};
// Pronouns that are only ever objects.
constexpr std::string_view kPlainObjects[] = {"it", "them", "me", "him", "us"};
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

bool isOneOf(std::string_view word, std::span<const std::string_view> words) {
    return !word.empty() && std::find(words.begin(), words.end(), word) != words.end();
}

bool endsWith(std::string_view word, std::string_view tail) {
    return word.size() >= tail.size() && word.substr(word.size() - tail.size()) == tail;
}

// "signed", "tried"; not "speed" or "hundred".
bool isRegularPast(std::string_view word) {
    return word.size() >= 5 && endsWith(word, "ed") && !endsWith(word, "eed") && !isOneOf(word, kNotPastForms);
}

// A verb in a form a bare command never takes: "is", "sent", "signed", "needs".
bool isTensedVerb(std::string_view word) {
    if (isAuxiliary(word) || holdsVerb(word) || isRegularPast(word) || isOneOf(word, kPastForms)) return true;
    return word.size() > 3 && endsWith(word, "s") && !endsWith(word, "ss") && isOneOf(word, kLexicalVerbs);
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

class ClauseReader {
public:
    explicit ClauseReader(const std::vector<DictatedWord>& words) : words_(words) {}

    std::vector<ClauseStart> starts() const {
        std::vector<ClauseStart> found;
        if (words_.empty()) return found;
        found.push_back({0, ClauseStart::Kind::first});
        for (std::size_t i = 1; i < words_.size(); ++i) {
            if (markBefore(i)) {
                // A list's comma ("the cake, the drinks") bounds no clause: what follows it needs a verb.
                if (pieceHasVerb(i)) found.push_back({i, ClauseStart::Kind::afterMark});
                continue;
            }
            if (!finishedBefore(found.back().word, i)) continue;
            if (isOneOf(at(i), kJoiners) && (makesClause(wordsFrom(words_, i + 1)) || instructionAt(i + 1)))
                found.push_back({i, ClauseStart::Kind::joined});
            else if (subjectAt(i))
                found.push_back({i, ClauseStart::Kind::subject});
            else if (instructionAt(i))
                found.push_back({i, ClauseStart::Kind::instruction});
        }
        return found;
    }

private:
    std::string_view at(std::size_t i) const { return i < words_.size() ? std::string_view(words_[i].word) : ""; }

    bool markBefore(std::size_t i) const { return words_[i].markBefore || isSpokenClauseMark(at(i - 1)); }

    bool pieceHasVerb(std::size_t from) const {
        for (std::size_t k = from; k < words_.size(); ++k) {
            if (k > from && markBefore(k)) break;
            if (isVerb(at(k))) return true;
        }
        return false;
    }

    // Whether the clause begun at `from` is finished before word `i`: it has its verb (a modal
    // alone waits for one), and its last word leads into nothing more.
    bool finishedBefore(std::size_t from, std::size_t i) const {
        if (isOneOf(at(i - 1), kLeadingWords)) return false;
        for (std::size_t k = from; k < i; ++k)
            if (isVerb(at(k)) && !isOneOf(at(k), kModals)) return true;
        return false;
    }

    // A subject and its verb: "it is running", "we sent", "the meeting notes are".
    bool subjectAt(std::size_t i) const {
        const std::string_view word = at(i);
        // After a verb a pronoun is as often its object ("make it work", "i told you"): only a
        // tensed verb after it makes it a subject.
        if (holdsVerb(word)) return true;
        const bool afterVerb = isVerb(at(i - 1));
        if (isOneOf(word, kSubjectPronouns)) {
            std::size_t j = i + 1;
            while (isOneOf(at(j), kVerbAdverbs)) ++j;
            return afterVerb ? isTensedVerb(at(j)) : isVerb(at(j));
        }
        if (!isOneOf(word, kSubjectOpeners) || isFunctionWord(at(i + 1)) || isVerb(at(i + 1))) return false;
        // A bare verb after a plural names what they do ("the files need it"); after a singular it
        // is more often an instruction of its own ("this morning call me").
        for (std::size_t j = i + 2; j < i + 5 && j < words_.size(); ++j) {
            if (markBefore(j) || isFunctionWord(at(j))) return false;
            if (isTensedVerb(at(j))) return true;
            if (isVerb(at(j))) return endsWith(at(j - 1), "s");
        }
        return false;
    }

    // A bare verb with its object, said to someone: "send them", "please call me back".
    bool instructionAt(std::size_t i) const {
        std::size_t verb = i;
        if (at(verb) == "please") ++verb;
        // "i need water it is hot": the pronoun opens a clause of its own.
        if (markBefore(verb + 1) || subjectAt(verb + 1)) return false;
        // A word no list names is a verb too where a pronoun that can only be an object follows it
        // ("feed them", "water it"): a preposition before one is a word of function.
        const bool knownVerb = isOneOf(at(verb), kInstructionVerbs) && isOneOf(at(verb + 1), kInstructionObjects);
        const bool plainObject = isOneOf(at(verb + 1), kPlainObjects) && !isFunctionWord(at(verb)) &&
                                 !isTensedVerb(at(verb)) && !isSpokenClauseMark(at(verb));
        if (!knownVerb && !plainObject) return false;
        if (i == 0) return true;
        if (isOneOf(at(i - 1), kBareVerbLeads)) return false;
        return !(i >= 2 && isOneOf(at(i - 1), kObjectPronouns) && isOneOf(at(i - 2), kBareVerbLeads));
    }

    const std::vector<DictatedWord>& words_;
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
    return c + 1 < clause.size() && s + 1 < said.size() && isFormOf(clause[c + 1], said[s + 1]);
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

bool isVerb(std::string_view word) {
    return isAuxiliary(word) || isOneOf(word, kLexicalVerbs) || holdsVerb(word) || isRegularPast(word);
}

bool isFunctionWord(std::string_view word) { return isOneOf(word, kFunctionWords) || isAuxiliary(word); }

bool opensNounPhrase(std::string_view word) { return isOneOf(word, kPhraseOpeners); }

bool makesClause(const std::vector<std::string>& words) {
    if (words.empty()) return false;
    if (holdsVerb(words[0])) return true;
    if (isOneOf(words[0], kClauseSubjects)) {
        std::size_t i = 1;
        while (i < words.size() && isOneOf(words[i], kVerbAdverbs)) ++i;
        if (i < words.size() && isVerb(words[i])) return true;
    }
    if (opensNounPhrase(words[0]) && words.size() > 2 && !isVerb(words[1])) {
        for (std::size_t i = 2; i < std::min<std::size_t>(words.size(), 5); ++i)
            if (isVerb(words[i])) return true;
    }
    return false;
}

std::vector<ClauseStart> clauseStarts(const std::vector<DictatedWord>& words) { return ClauseReader(words).starts(); }

TakeBackReach takeBackReach(const std::vector<DictatedWord>& words, const std::vector<std::string>& said) {
    const std::vector<ClauseStart> starts = clauseStarts(words);
    if (starts.empty()) return {};
    using Kind = ClauseStart::Kind;
    const std::size_t saidFrom = pastLead(said, 0);
    if (saidFrom < said.size()) {
        std::vector<std::string> plain;
        for (const DictatedWord& w : words) plain.push_back(w.word);
        for (auto start = starts.rbegin(); start != starts.rend(); ++start) {
            const std::size_t clauseFrom = pastLead(plain, start->word);
            if (!restates(plain, clauseFrom, said, saidFrom)) continue;
            // A joiner the restatement does not say again stays: "... but the charts are fine".
            const std::size_t from = saidFrom == 0 ? clauseFrom : start->word;
            return {from, false, start->kind == Kind::instruction && from > 0};
        }
    }
    // Nothing said again: the last clause, with the mark before it when nothing follows.
    const ClauseStart last = starts.back();
    TakeBackReach reach{last.word, false, last.kind == Kind::instruction && !said.empty()};
    if (last.kind == Kind::afterMark && said.empty()) {
        if (isSpokenClauseMark(words[last.word - 1].word))
            --reach.from;
        else
            reach.markToo = true;
    }
    return reach;
}

}  // namespace vantrel::text
