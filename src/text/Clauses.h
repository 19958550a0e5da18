#pragma once

#include "text/EnglishSources.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::text {

// How dictated English falls into clauses when the recogniser gives no punctuation: the one
// reading both the spoken edits ("scratch that") and the spoken corrections ("I mean") use, so
// that they agree on where a clause begins and what a restatement replaces. Words are lower-cased
// UTF-8, as said. The closed word classes (pronouns, auxiliaries, joiners) are listed here; verbs
// come from the lexicon of `EnglishSources`, and sentence ends with no joiner or mark from its
// word-sequence model. Without them the reader cannot tell, and finds fewer clauses.

// A word that reads as a verb on its own: an auxiliary, a word holding one ("it's", "don't"), a
// past form, or a form whose verb has more senses than its noun or adjective ("send", "visits").
bool isVerb(std::string_view word, const EnglishSources& english);
// A word that is a verb where its place makes one plain ("we need", "to plan"): any word of
// content the lexicon has a verb for, besides the verbs above.
bool mayBeVerb(std::string_view word, const EnglishSources& english);
// A verb in a form a bare command never takes: "is", "sent", "signed", "visits".
bool isTensedVerb(std::string_view word, const EnglishSources& english);
// A subject or an auxiliary with its verb in one word: "it's", "we're", "don't", "let's".
bool holdsVerb(std::string_view word);
// The forms of "be", "have", "do" and the modals.
bool isAuxiliary(std::string_view word);
// A word with no content of its own ("the", "we", "to", "just"): a phrase said again from one of
// them is no sign of a restatement.
bool isFunctionWord(std::string_view word);
// A word that opens a noun phrase: "the", "my", "these"...
bool opensNounPhrase(std::string_view word);
// A word said before a name that makes the two one person: "mrs", "dr", "aunt", "coach".
bool isPersonTitle(std::string_view word);
// "comma", "dash", "colon", "semicolon", "ellipsis": a clause mark said as a word.
bool isSpokenClauseMark(std::string_view word);
// The same word, or one a form of the other ("thank"/"thanks", "call"/"calling").
bool isFormOf(std::string_view a, std::string_view b);

// Whether the words make a clause of their own: a subject and its verb ("that was the price", "the
// client signed the contract", "we tried to"), or a verb with its subject in it ("don't go").
bool makesClause(const std::vector<std::string>& words, const EnglishSources& english);

// A word of a dictation, with whether a typed clause mark (",", ";", ":", a dash) stands between it
// and the word before.
struct DictatedWord {
    std::string word;
    bool markBefore = false;
};

// Where a clause begins among `words`, which hold no sentence end.
struct ClauseStart {
    enum class Kind {
        first,        // the first word
        afterMark,    // after a typed or spoken clause mark ("hi sam comma the files are ready")
        joined,       // a conjunction leads it ("and i sent it", "but the charts are fine")
        subject,      // a subject and its verb after a finished clause, where the model reads a sentence
                      // end ("the server is down it is running")
        instruction,  // a verb said to someone after a finished clause, where the model reads a
                      // sentence end ("the slides are done send them")
        verbPhrase,   // a second verb of the same subject, joined ("we painted the room and hung the
                      // curtains"): no sentence of its own
    };
    std::size_t word;
    Kind kind;
};
// The first is always {0, first}; none for no words.
std::vector<ClauseStart> clauseStarts(const std::vector<DictatedWord>& words, const EnglishSources& english);

// Where a question said in question order ("can you look at the request i opened this morning")
// ends among `words`, which hold no sentence end: where a clause with a subject and a verb of its
// own begins after it, with a sentence end the model reads before it ("... this morning | it changes
// the login page"). A clause that only tells which thing the question means ("the file i made",
// "the request i opened this morning") is part of it. None where the words open no such question,
// or no such clause follows them: the reader cannot tell, and the question runs to the end.
std::optional<std::size_t> questionEnd(const std::vector<DictatedWord>& words, const EnglishSources& english);

// What a take-back said after `words` removes, given the words said after it (`said`, up to the
// next mark; empty for nothing, or for a new sentence begun with a mark): the latest clause those
// words say again, or where their opening was said before since the last sentence end, or else
// the last clause, or where there is one clause in sight, the phrase in it they name again ("and
// some coffee for the morning" for "we still have coffee"). `from` is the first word removed; `markToo` when the typed mark before it goes
// as well; `endSentence` when what stays before it is a sentence of its own, which a punctuating
// recogniser would have ended ("the slides are done. Send them tonight"); `from` is the number of
// words where nothing goes and the said words add to the clause. None where no clause
// start is found in words whose verbs make more than one clause: what it takes back cannot be
// told.
struct TakeBackReach {
    std::size_t from = 0;
    bool markToo = false;
    bool endSentence = false;
    // The first said words that say again only the subject a verb phrase shares with the clause
    // before it ("i will" of "i will book the room" for "... and book the room"): they go with the
    // take-back, as the verb phrase is said again in its place.
    std::size_t saidSkipped = 0;
    // The first of two verb phrases said again ("we will clean out the attic" for "we will clean out
    // the garage and paint the fence"): the words from `keptFrom` ("and paint the fence") stay, after
    // the said words up to `saidTo`, the verb phrase said in place of the first. 0 for none. Where
    // more is said after them, they stay only if `keptVerb` ("paint") is not said again there.
    std::size_t keptFrom = 0;
    std::size_t saidTo = 0;
    std::string keptVerb;
};
std::optional<TakeBackReach> takeBackReach(const std::vector<DictatedWord>& words,
                                           const std::vector<std::string>& said, const EnglishSources& english);

}  // namespace vantrel::text
