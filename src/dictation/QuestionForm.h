#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// Keeps a dictated question a question through polishing, and mends text that came back in
// capitals.
class QuestionForm {
public:
    // The polished text with capitals mended; when the transcript was a question and the polished
    // text no longer reads as one, the (mended) transcript instead; a question always ends in "?".
    static std::string restoreQuestionForm(std::string_view polished, std::string_view transcript);

    // Whether a transcript reads as a question: it ends with "?", or it opens the way a question
    // does. An opening word counts only as a whole word and only when the word after it makes a
    // question of it ("do you", "what time"), so "Isabel called", "Have a nice day", "Do it now"
    // and "When I get home" stay statements.
    static bool isQuestion(std::string_view text);
    // The same test for polished output, whose list of opening words is shorter (no negative
    // contractions).
    static bool looksLikeQuestion(std::string_view text);

    // Trailing ".", "!" and "?" replaced by one "?"; a blank text is returned as it is.
    static std::string ensureQuestionMark(std::string_view text);
    // Text written (almost) entirely in capitals, with at least four letters, comes back lowercased
    // and sentence-cased; anything else is returned unchanged.
    static std::string fixAllCaps(std::string_view text);
    // Capitalises the first letter of the text and of every sentence (after ".", "!", "?" or a
    // line feed), and the pronoun "i" and its contractions.
    static std::string sentenceCased(std::string_view text);
};

}  // namespace vantrel
