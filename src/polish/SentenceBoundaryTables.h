#pragma once

#include <array>
#include <string_view>

namespace vantrel::sentence_tables {

// Connecting words that open a new sentence (insertSentenceBoundaries), each list in order.
constexpr std::array<std::string_view, 8> kSequenceConnectors{
    "and then", "so then", "but then", "and so", "after that", "afterwards", "next", "subsequently"};
constexpr std::array<std::string_view, 6> kContrastConnectors{
    "however", "on the other hand", "in contrast", "nevertheless", "nonetheless", "conversely"};
constexpr std::array<std::string_view, 5> kConsequenceConnectors{
    "therefore", "thus", "as a result", "consequently", "hence"};
constexpr std::array<std::string_view, 8> kOrdinalOpeners{
    "first", "second", "third", "fourth", "fifth", "firstly", "secondly", "thirdly"};
constexpr std::array<std::string_view, 3> kTopicShifts{"anyway", "anyhow", "moving on"};

// What may open the clause after a connector ("however it is", "thus we know"); anything else
// means the connector sits inside a clause ("we therefore decided", "do it however you like").
inline constexpr std::string_view kClauseOpeners[] = {
    "i",     "we",   "you",  "they", "he",     "she",    "it",    "there", "this",      "that",      "these",
    "those", "the",  "a",    "an",   "my",     "our",    "your",  "his",   "her",       "their",     "its",
    "some",  "many", "most", "all",  "nobody", "no",     "none",  "one",   "both",      "each",      "people",
    "everyone", "everybody", "nothing", "let", "let's", "what",  "when",  "if",        "i'm",       "we're",
};
// "however you like": the manner reading, not a contrast.
inline constexpr std::string_view kHoweverMannerVerbs[] = {
    "like", "likes", "want", "wants", "wish", "wishes", "please", "pleases", "choose", "chooses", "prefer",
    "prefers", "see", "need", "needs", "can", "think", "feel",
};
// "the first, second ...", "came in first, then": the ordinal belongs to the clause before.
inline constexpr std::string_view kOrdinalNotAfter[] = {
    "the", "a", "an", "my", "your", "his", "her", "its", "our", "their", "this", "that", "every", "each",
    "in", "at", "came", "come", "finished", "finish", "was", "is", "be", "ranked", "placed", "were", "are",
    "and", "or", "go", "goes", "went",
};
// "we are moving on to", "I keep moving on": the topic shift is part of the clause.
inline constexpr std::string_view kTopicShiftNotAfter[] = {
    "am", "is", "are", "was", "were", "be", "been", "being", "keep", "keeps", "kept", "just", "i'm", "we're",
    "they're", "you're", "he's", "she's", "it's", "before", "after", "about", "start", "started", "get", "got",
};

// Commas inside a sentence (insertSentenceCommas).
constexpr std::array<std::string_view, 7> kConjunctions{"for", "and", "nor", "but", "or", "yet", "so"};
constexpr std::array<std::string_view, 12> kTagQuestions{
    "isn't it",  "isn't that right", "don't you", "don't you think", "won't they", "wouldn't they",
    "can't you", "could you",        "doesn't it", "didn't you",     "haven't you", "hasn't it"};
inline constexpr std::string_view kFormsOfBe[] = {"is", "are", "was", "were", "be", "been", "being", "am"};

// Who can open a clause after a conjunction. "for" is a preposition far more often than a
// conjunction, so after it only a subject pronoun counts ("for I was tired", not "for it").
inline constexpr std::string_view kNominativeSubjects[] = {"i", "he", "she", "we", "they"};
inline constexpr std::string_view kClauseSubjects[] = {
    "i",    "i'm",  "i've",   "i'll",   "i'd",    "he",   "he's",  "he'll", "he'd",  "she",   "she's",
    "she'll", "she'd", "we",  "we're",  "we've",  "we'll", "we'd", "they",  "they're", "they've", "they'll",
    "they'd", "it's", "that's", "there's", "you're", "you've", "you'll", "you'd",
};
// "it", "that", "this", "there" and "you" are objects as often as subjects: they open a clause only
// when a verb follows ("but it was", "and that is").
inline constexpr std::string_view kAmbiguousSubjects[] = {"you", "it", "that", "this", "there"};
inline constexpr std::string_view kFiniteVerbs[] = {
    "is", "was", "are", "were", "will", "would", "can", "could", "should", "has", "have", "had", "might",
    "must", "do", "does", "did", "don't", "doesn't", "didn't", "isn't", "wasn't", "won't", "can't", "seems",
    "looks", "may", "shall", "works", "worked", "makes", "made", "means", "sounds", "said", "says",
};

// A capitalised word before "the ... will" names a person only if it is not one of these.
inline constexpr std::string_view kNotAppositiveHeads[] = {
    "I", "We", "You", "He", "She", "They", "It", "This", "That", "The", "A", "An", "These", "Those", "After",
    "Before", "During", "If", "When", "While", "Then", "Now", "Today", "Tomorrow", "Yesterday", "Morning",
    "Evening", "Night", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday",
    "January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
    "November", "December", "First", "Second", "Third", "Fourth", "Fifth", "Last", "Next", "Also", "And",
    "But", "Or", "So", "Yet", "However", "Although", "Because", "Subject", "Hi", "Hello", "Hey", "Dear",
    "Thanks", "Thank", "Please", "Regards", "Best", "Sincerely", "Cheers", "Sorry", "From", "To", "Once",
    "Until", "Since", "Where", "Why", "How", "What", "Maybe", "Perhaps", "Here", "There", "Sometimes",
    "Finally", "Hopefully", "Unfortunately", "Luckily", "Actually", "Basically", "Tonight", "Soon", "Later",
    "Usually", "Suddenly", "Eventually", "Meanwhile", "Unless", "Whether", "Did", "Does", "Will", "Can", "Is",
    "Was", "Should", "Would", "Could", "Has", "Had", "Yes", "No", "Oh", "Well", "Okay", "Only", "Even", "Just",
    "Clearly", "Obviously", "Still", "Again", "Besides", "Otherwise", "Instead", "Overall", "Currently",
    "Recently", "Ideally", "Honestly", "Anyway", "Next",
};
// Words that open an introductory phrase set off by a comma ("After lunch, Bob and Sue left"): the
// comma there is not a list separator.
inline constexpr std::string_view kIntroductoryWords[] = {
    "after", "before", "when", "if", "while", "since", "because", "although", "though", "once", "as", "in",
    "on", "at", "during", "for", "with", "without", "by", "from", "unless", "until", "whenever", "hi", "hello",
    "hey", "dear", "thanks", "yes", "no", "well", "so", "okay", "oh", "now", "then", "also", "however",
};
// Words before a final "right" that make it a direction or a judgement, not a tag ("turn right",
// "do it right", "that's right").
inline constexpr std::string_view kRightNotAfter[] = {
    "turn",  "turned", "turns",    "turning", "go",    "going",  "goes",  "went",     "keep",    "bear",
    "veer",  "head",   "heading",  "move",    "moved", "swipe",  "scroll", "shift",   "step",    "lean",
    "far",   "top",    "bottom",   "upper",   "lower", "the",    "to",    "on",       "at",      "just",
    "exactly", "quite", "absolutely", "all",  "alright", "not",  "do",    "did",      "done",    "got",
    "get",   "it",     "that",     "this",    "nothing", "something", "everything", "anything", "thing",
    "things", "exit",  "hand",     "left",    "center", "centre", "and",  "or",       "your",    "my",
};
inline constexpr std::string_view kTagNotAfter[] = {
    "that", "this", "it", "he", "she", "they", "we", "you", "i", "there", "which", "what", "who", "why", "how",
    "where", "when", "and", "but", "or", "so", "if", "whether",
};

}  // namespace vantrel::sentence_tables
