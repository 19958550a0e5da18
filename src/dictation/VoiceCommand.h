#pragma once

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
    // Longest first; equal lengths keep their order, so a phrase is consumed before the shorter
    // phrases inside it ("new line of thought" before "new line").
    static std::vector<VoiceCommandPhrase> sortPhrasesLongestFirst(std::vector<VoiceCommandPhrase> phrases);

    // Where the polish will write a sentence end for a dictated word ("period", "question mark"):
    // the UTF-8 byte ranges of those words in a text, in order.
    using SpokenSentenceEnds = std::function<std::vector<std::pair<std::size_t, std::size_t>>(std::string_view)>;

    // Finds the command phrases spoken as commands and applies their edits. A phrase that belongs
    // to the sentence around it ("bite the bullet", "my number one priority", "please delete that
    // file", "we could try to scratch that record", "a new line of products") is left as speech.
    //
    // Line and list commands are applied first, then the take-backs in the order spoken, then the
    // case commands. "Scratch that" (and "delete that", "scratch the last sentence") takes back the
    // sentence being spoken, back to the last sentence end: ".", "!" or "?", typed or dictated
    // (`spokenEnds`), a spoken line or paragraph break, a bullet or number (whose marker stays).
    // Said at the start of a sentence it takes back the sentence before it, with its end. In text
    // without any sentence end (the recognizer gives none) the "sentence" would be the whole
    // dictation, so there it takes back only the last clause: back to the nearest comma, semicolon
    // or colon (removed with it), or to the nearest conjunction ("and", "but", "so", "because"...;
    // removed with it), and never more than eight words. With nothing before it to take back, the
    // phrase is words of what follows ("scratch that idea").
    static VoiceCommandResult applyCommands(std::string_view transcript, const SpokenSentenceEnds& spokenEnds = {});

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
