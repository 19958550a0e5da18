#pragma once

#include "text/EnglishSources.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel {

struct VoiceCommandPhrase;
struct VoiceCommandResult;

// A spoken editing command ("new line", "number three", "scratch that", "all caps"...).
class VoiceCommand {
public:
    enum class Kind { numberedItem, newLine, newParagraph, bulletItem, scratchThat, allCaps, lowercase };

    constexpr VoiceCommand(Kind kind, int number = 0) : kind_(kind), number_(kind == Kind::numberedItem ? number : 0) {}

    Kind kind() const { return kind_; }
    int number() const { return number_; }  // the item number of numberedItem
    // "newLine", "numberedItem(3)": the form the flow logs.
    std::string description() const;
    friend bool operator==(const VoiceCommand&, const VoiceCommand&) = default;

    // "one" ... "twenty"; other numbers as digits.
    static std::string numberWord(int n);

    // The 33 phrases in table order, built once.
    static const std::vector<VoiceCommandPhrase>& phraseTable();
    // The table's phrases alone, for a recognizer to be asked to hear.
    static std::vector<std::string> spokenPhrases();
    // Longest first; equal lengths keep their order, so a phrase is consumed before the shorter
    // phrases inside it ("new line of thought" before "new line").
    static std::vector<VoiceCommandPhrase> sortPhrasesLongestFirst(std::vector<VoiceCommandPhrase> phrases);

    // Where the polish will write a sentence end for a dictated word ("period", "question mark"):
    // the UTF-8 byte ranges of those words in a text, in order.
    using SpokenSentenceEnds = std::function<std::vector<std::pair<std::size_t, std::size_t>>(std::string_view)>;

    // Finds the command phrases spoken as commands (see CommandReading.h: a phrase that belongs to
    // the sentence around it, "bite the bullet", "my number one priority", "the kittens scratch that
    // chair", is left as speech) and applies their edits in the order spoken, each on the text the
    // ones before it left, in one pass over the transcript.
    //
    // "Scratch that" (and "delete that", "scratch the last sentence") takes back the sentence being
    // spoken, which begins at the last sentence end, ".", "!" or "?", typed or dictated
    // (`spokenEnds`), a line break or a list marker (which stays), or the start of the dictation.
    // The recogniser puts no sentence ends in, so within that it takes back the clause the words
    // after it say again, or else the last clause (text/Clauses.h); what stays before an
    // instruction taken back is ended as a sentence. Said at the start of a sentence it takes back
    // the sentence before it, with its end. A mark said with it ("scratch that comma") goes with
    // it. With nothing before it to take back it goes where what follows starts afresh ("scratch
    // that, send it Monday") and is words of what follows elsewhere ("scratch that off the list").
    // Line and paragraph breaks that meet (around a take-back, or said twice) make one, never more
    // than one empty line.
    // `english` tells where clauses begin (see text/Clauses.h); without it a take-back reaches less.
    static VoiceCommandResult applyCommands(std::string_view transcript, const SpokenSentenceEnds& spokenEnds = {},
                                            const text::EnglishSources& english = text::noEnglishSources());

private:
    Kind kind_;
    int number_;
};

struct VoiceCommandPhrase {
    std::string phrase;  // lowercase
    VoiceCommand command;
};

struct VoiceCommandResult {
    std::string text;
    std::vector<VoiceCommand> commands;  // in the order applied
    std::vector<std::string> phrases;    // the text each match covered, as spoken
};

}  // namespace vantrel
