#pragma once

#include "dictation/VoiceCommand.h"

#include <string>
#include <vector>

namespace vantrel {

// What stands around a command phrase, read from both sides: before it, the text as the commands
// spoken earlier left it; after it, the words as they were said.
struct PhraseSurroundings {
    // What comes right after the phrase.
    enum class Next {
        words,        // a word of the same clause
        nothing,      // the end of the dictation
        sentenceEnd,  // a typed or spoken ".", "?" or "!", or a line break
        clauseMark,   // a typed or spoken ",", ";" or ":"
        command,      // another command phrase ("scratch that new line")
    };

    // The word right before the phrase in its clause, lower-cased; empty after punctuation, a line
    // break or at the start.
    std::string wordBefore;
    // The one before that, under the same rule.
    std::string secondWordBefore;
    // The word before is a pronoun that is the object of the verb before it ("visit you", "chewed
    // it"), not a person who does what the phrase says.
    bool objectBefore = false;
    // The phrase follows a sentence end: a take-back there takes back the sentence before.
    bool opensSentence = false;
    // The sentence a take-back would remove is a list item: it follows a bullet or a number.
    bool listItem = false;
    // Nothing of the dictation stands before the phrase to take back.
    bool nothingBefore = false;
    // With nothing before it, the phrase says again at once the take-back just made.
    bool repeatsTakeBack = false;
    // The words after a take-back are only the part the speaker changes, and a phrase of its kind
    // stands in the clause before ("meet me at two scratch that at three").
    bool fragmentReplaces = false;
    // ...or they are such a part, of a kind only a phrase is ("at three", "six", "friday").
    bool fragmentFollows = false;
    // The words a take-back would remove, lower-cased, in order (at most the last
    // `kSentenceWordsKept`); `wholeSentence` when none was left out.
    std::vector<std::string> sentence;
    bool wholeSentence = true;

    Next next = Next::nothing;
    // Up to three words after the phrase, lower-cased, while no mark or line break comes between;
    // `endsAfter[i]` when nothing of the clause follows `after[i]` (the end, a mark, a line break).
    std::vector<std::string> after;
    std::vector<bool> endsAfter;

    static constexpr std::size_t kSentenceWordsKept = 40;
};

// Whether a command phrase is spoken as the command or as words of the sentence around it: the one
// place that decides, from both sides of the phrase. Where neither side tells, it is words: a
// phrase left in the text is mended in a second, words taken away are gone. A take-back that ends
// its clause is the command after a finished clause ("send it monday scratch that") and words
// where the clause still waits for its verb ("please do not delete that").
bool readsAsCommand(const VoiceCommand& command, const PhraseSurroundings& around);

}  // namespace vantrel
