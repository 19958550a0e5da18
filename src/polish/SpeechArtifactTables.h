#pragma once

#include <array>
#include <span>
#include <string_view>

namespace vantrel::speech_artifacts {

// Word lists of the speech-artifact stage. Many fillers are also ordinary English ("I like pizza",
// "do you know him", "what kind of car", "is it all right"), so each filler carries the contexts
// in which it is a filler; outside them it is content and stays.

enum class FillerPlace {
    anywhere,
    // At the start of the text or of a sentence, or right before the end, a line break or a mark.
    clauseEdge,
    // At the start of the text or of a sentence only.
    leading,
    // Before the end, a line break or a mark only.
    trailing,
};

struct FillerRule {
    std::string_view phrase;
    // Not a filler after one of these words.
    std::span<const std::string_view> notAfter = {};
    // When set, a filler only after one of these words (or at a sentence start).
    std::span<const std::string_view> onlyAfter = {};
    // Not a filler before one of these words.
    std::span<const std::string_view> notBefore = {};
    FillerPlace place = FillerPlace::anywhere;
    // When set, a filler at the start of the text only before a comma or one of these phrases.
    std::span<const std::string_view> leadingOnlyBefore = {};
    // When set, a filler inside a sentence only when a word follows (so not "answered honestly.").
    bool needsFollowingWord = false;
    // Also a correction cue: kept between two amounts, where it is the only sign of which is meant.
    bool correctionCue = false;
    // Not a filler before a verb it can govern: "leave a key if you will be out" is a condition.
    bool notBeforeVerb = false;
};

// Longer members first where one member contains another ("mm-hmm" before "mm" and "hm").
constexpr std::array<std::string_view, 10> kHesitationWords{"mm-hmm", "uh-huh", "hmm", "erm", "um", "uh",
                                                            "er",     "ah",     "mm",  "hm"};
// "mm" after a number is the unit ("5 mm").
constexpr std::string_view kHesitationNotAfterNumber = "mm";

constexpr std::array<std::string_view, 7> kDiscourseStarters{"so", "okay", "now", "alright", "look", "listen", "see"};

inline constexpr std::string_view kSubjectPronouns[] = {"i", "we", "they", "he", "she"};
inline constexpr std::string_view kPronounsAndDeterminers[] = {
    "i", "we", "you", "they", "he", "she", "it", "the", "a", "an", "this", "that", "these", "those", "there",
    "my", "our", "your", "his", "her", "their", "what", "how", "why", "when", "where", "who", "which", "let",
    "let's", "if", "in", "at", "on", "yeah", "yes", "basically", "anyway", "um", "uh", "then", "next", "first",
    "everyone", "everybody", "nobody", "someone", "somebody", "all", "some", "most",
};
// "Look at this", "see you tomorrow", "so much to do": a discourse word only before a clause.
inline constexpr std::string_view kVerbDiscourseFollowers[] = {
    "i", "we", "they", "he", "she", "i'm", "we're", "they're", "he's", "she's", "it's", "there's", "that's", "if",
};

inline constexpr std::string_view kYouKnowNotAfter[] = {
    "do",  "does",  "did",  "don't", "doesn't", "didn't", "if",    "would", "will",    "could", "should",
    "can", "can't", "won't", "wouldn't", "couldn't", "to",  "let", "as",    "whether", "what",  "how",
    "when", "where", "who",  "why",   "that",
};
inline constexpr std::string_view kYouKnowNotBefore[] = {
    "him", "her", "them", "me", "us", "it", "that", "this", "these", "those", "what", "how", "where", "who",
    "whom", "why", "when", "whether", "if", "about", "the", "a", "an", "my", "your", "his", "their", "our", "its",
    "someone", "anyone", "something", "anything", "everything", "everyone", "nothing", "nobody", "somebody",
    "anybody", "everybody", "more", "better", "best", "all", "any", "some", "no", "which", "too", "each",
    "exactly", "i", "we", "they", "he", "she", "you",
};
inline constexpr std::string_view kIMeanNotAfter[] = {"what", "do", "did", "does", "don't", "didn't", "doesn't",
                                                      "if", "that", "which"};
// "I mean" inside a sentence is a filler only where no value stands before it that it could
// correct: after a verb of being, a conjunction, an adverb or a mark (the empty word). After a
// value ("ask peter I mean paul") it is a correction; one that does not plainly pair keeps its
// words.
inline constexpr std::string_view kIMeanOnlyAfter[] = {
    "", "is", "was", "are", "were", "be", "been", "am", "it's", "that's", "i'm", "we're", "they're", "you're",
    "he's", "she's", "there's", "and", "but", "so", "or", "because", "then", "well", "yeah", "yes", "no",
    "oh", "just", "really", "very", "pretty", "quite", "like", "um", "uh",
};
inline constexpr std::string_view kIMeanNotBefore[] = {
    "it", "that", "this", "what", "to", "him", "her", "them", "you", "us", "me", "business", "well", "no",
    "nothing", "any", "every", "both", "everything", "anything", "something", "exactly", "for",
};
inline constexpr std::string_view kKindOfNotAfter[] = {
    "a", "an", "the", "this", "that", "these", "those", "my", "your", "his", "her", "its", "our", "their", "some",
    "any", "no", "every", "each", "what", "which", "whatever", "whichever", "one", "another", "same", "other",
    "different", "new", "right", "wrong", "good", "bad", "best", "worst", "only", "first", "last", "all",
    "certain", "particular", "special", "similar", "whole", "strange", "odd", "weird", "funny", "perfect",
    "rare", "unique", "usual", "many", "several", "various", "two", "three",
};
inline constexpr std::string_view kLikeOnlyAfter[] = {
    "was", "is", "were", "am", "are", "be", "been", "being", "and", "but", "so", "it's", "that's", "he's",
    "she's", "i'm", "we're", "they're", "you're", "um", "uh",
};
inline constexpr std::string_view kLikeNotBefore[] = {
    "a", "an", "the", "this", "that", "these", "those", "my", "your", "his", "her", "its", "our", "their", "him",
    "me", "us", "them", "you", "i", "he", "she", "it", "we", "they", "what", "how", "when", "where", "who",
    "someone", "something", "anyone", "anything", "everyone", "everything", "nothing", "one", "to", "if",
    "crazy", "new", "so", "hell", "mad", "magic", "clockwork", "family", "home",
};
inline constexpr std::string_view kLikeLeadingBefore[] = {"i said", "we said", "you said", "he said", "she said",
                                                          "they said"};
inline constexpr std::string_view kOkayOnlyAfter[] = {"so", "and", "but", "well", "oh", "alright", "right", "okay"};
inline constexpr std::string_view kAsISaidNotAfter[] = {"is", "was", "it's", "that's", "exactly", "just", "be",
                                                        "been", "it", "that", "this", "are", "were"};
inline constexpr std::string_view kGuessNotBefore[] = {"so", "not", "that", "what", "which", "how", "who", "why",
                                                       "when", "where", "if", "the", "it"};
inline constexpr std::string_view kWhatIMeanOnlyAfter[] = {"know", "see", "understand", "get"};
// "What I mean is we should go": the phrase is the sentence's subject, not a filler.
inline constexpr std::string_view kWhatIMeanNotBefore[] = {"is", "was", "isn't", "wasn't"};
// Words that follow a modal where the lexicon reads no bare verb: the bare auxiliaries and the
// adverbs before a verb ("if you will be out", "if you will not need it").
inline constexpr std::string_view kAfterModal[] = {"be",   "have", "do",   "not",    "still",      "just",
                                                   "also", "only", "really", "definitely", "probably"};
inline constexpr std::string_view kRightRightNotBefore[] = {"now", "away", "after", "before", "here", "there",
                                                            "back", "in", "on", "at", "then", "behind", "next"};

// Removed after a word and at the start of the text.
inline constexpr FillerRule kFillerPhrases[] = {
    {.phrase = "you know what i mean"},
    {.phrase = "if that makes sense"},
    {.phrase = "to be honest"},
    {.phrase = "if you will", .notBeforeVerb = true},
    {.phrase = "in a sense"},
    {.phrase = "you know", .notAfter = kYouKnowNotAfter, .notBefore = kYouKnowNotBefore},
    {.phrase = "i mean",
     .notAfter = kIMeanNotAfter,
     .onlyAfter = kIMeanOnlyAfter,
     .notBefore = kIMeanNotBefore,
     .correctionCue = true},
    {.phrase = "sort of", .notAfter = kKindOfNotAfter},
    {.phrase = "kind of", .notAfter = kKindOfNotAfter},
    {.phrase = "like", .onlyAfter = kLikeOnlyAfter, .notBefore = kLikeNotBefore, .leadingOnlyBefore = kLikeLeadingBefore},
    {.phrase = "basically"},
    {.phrase = "literally"},
    {.phrase = "actually", .correctionCue = true},
    {.phrase = "honestly", .onlyAfter = kSubjectPronouns, .needsFollowingWord = true},
    {.phrase = "frankly", .onlyAfter = kSubjectPronouns, .needsFollowingWord = true},
    {.phrase = "seriously", .onlyAfter = kSubjectPronouns, .needsFollowingWord = true},
    {.phrase = "okay", .onlyAfter = kOkayOnlyAfter},
};

// Removed where they close a clause, or open one ("so yeah that is all").
inline constexpr FillerRule kTrailingFillers[] = {
    {.phrase = "so anyway", .place = FillerPlace::clauseEdge},
    {.phrase = "so yeah", .place = FillerPlace::clauseEdge},
    {.phrase = "anyway", .place = FillerPlace::clauseEdge},
    {.phrase = "i guess", .notBefore = kGuessNotBefore, .place = FillerPlace::clauseEdge},
    {.phrase = "i suppose", .notBefore = kGuessNotBefore, .place = FillerPlace::clauseEdge},
    {.phrase = "or something", .place = FillerPlace::trailing},
    {.phrase = "or whatever", .place = FillerPlace::trailing},
    {.phrase = "and stuff", .place = FillerPlace::trailing},
    {.phrase = "and things", .place = FillerPlace::trailing},
    {.phrase = "and everything", .place = FillerPlace::trailing},
};

// Removed wherever their context allows, in this order.
inline constexpr FillerRule kFixedFillerPhrases[] = {
    {.phrase = "you know", .notAfter = kYouKnowNotAfter, .notBefore = kYouKnowNotBefore},
    {.phrase = "sort of", .notAfter = kKindOfNotAfter},
    {.phrase = "kind of", .notAfter = kKindOfNotAfter},
    {.phrase = "I mean",
     .notAfter = kIMeanNotAfter,
     .onlyAfter = kIMeanOnlyAfter,
     .notBefore = kIMeanNotBefore,
     .correctionCue = true},
    {.phrase = "I guess", .notBefore = kGuessNotBefore, .place = FillerPlace::clauseEdge},
    {.phrase = "as I was saying"},
    {.phrase = "as I said", .notAfter = kAsISaidNotAfter},
    {.phrase = "if you know what I mean"},
    {.phrase = "so basically"},
    {.phrase = "pretty much"},
    {.phrase = "not gonna lie"},
    {.phrase = "if I'm being honest"},
    {.phrase = "all right", .onlyAfter = kOkayOnlyAfter, .place = FillerPlace::leading},
    {.phrase = "and stuff", .place = FillerPlace::trailing},
    {.phrase = "and things", .place = FillerPlace::trailing},
    {.phrase = "or whatever", .place = FillerPlace::trailing},
    {.phrase = "or stuff", .place = FillerPlace::trailing},
    {.phrase = "or things", .place = FillerPlace::trailing},
    {.phrase = "what I mean", .onlyAfter = kWhatIMeanOnlyAfter, .notBefore = kWhatIMeanNotBefore},
    {.phrase = "like I said", .notAfter = kAsISaidNotAfter},
    {.phrase = "as it were"},
    {.phrase = "right right", .notBefore = kRightRightNotBefore},
    {.phrase = "okay okay"},
};

// Spoken self-corrections: what follows the cue replaces what came before it. The corrected part
// runs to the next full stop, which stays (dropping it would glue two sentences together).
// "Scratch that" is no cue here: it is a spoken command, and one the command stage did not take
// is part of a sentence ("we could try to scratch that record"), whose words all stay.
//
// A cue that names no word it replaces ("what I meant is", "let me rephrase", "correction:") only
// opens a sentence as a correction: it is then dropped and what follows stays. Inside a sentence it
// is part of it ("I explained what I meant is not what she heard"), and every word stays.
//
// A cue set off by commas is as often a parenthetical aside ("It was, actually, fine", "The
// meeting, I mean, is at five"): such a rule is marked `mayBeAside` and corrects only where the
// word before the cue can be replaced and the words after it do not simply continue the clause.
struct SelfCorrectionRule {
    std::string_view pattern;
    std::string_view replacement;
    // Every match contains it, in any letter case: without it in the text the rule is skipped.
    std::string_view keyword;
    bool mayBeAside = false;
    bool opensSentenceOnly = false;
    // The cue can also take what follows as its object ("let me rephrase the question", "what I
    // meant is in the email"): only a clause of its own, or words set off by a comma, restate.
    bool framesRestatement = false;
};
inline constexpr SelfCorrectionRule kSelfCorrections[] = {
    // "no" set off by a comma, or by the dash that closes the aside: "— actually no — text me".
    {R"(\b\w+\s*—\s*actually\s*,?\s*no\b\s*[,—]?\s*(.+?)(?=\s*$|\.))", "$1", "actually"},
    {R"(\b\w+\s*—\s*actually\s*+,?\s*+(?!no\b)(.+?)(?=\s*$|\.))", "$1", "actually"},
    {R"(\b\w+\s*,\s*actually\s*,\s*(?:no\s*,\s*)?(.+?)(?=\s*$|\.))", "$1", "actually", true},
    {R"(\b\w+\s*,\s*[iI]\s+mean\s*,\s*(.+?)(?=\s*$|\.))", "$1", "mean", true},
    {R"((?i)what\s+i\s+meant\s+(?:is|to\s+say(?:\s+is)?)\s+(?:that\s+)?(.+?)(?=\s*$|\.))", "$1", "meant", false, true,
     true},
    {R"((?i)let\s+me\s+rephrase\s*,?\s*(.+?)(?=\s*$|\.))", "$1", "rephrase", false, true, true},
    {R"(\b\w+\s*,\s*or\s+rather\s*,\s*(.+?)(?=\s*$|\.))", "$1", "rather", true},
    {R"(\b\w+\s*,\s*(?:wait|no)\s*,\s*(?:no\s*,\s*|wait\s*,\s*)?(.+?)(?=\s*$|\.))", "$1", ",", true},
    {R"((?i)\bi\s+should\s+say\s*,\s*(.+?)(?=\s*$|\.))", "$1", "should", false, true},
    {R"((?i)\bcorrection\s*:\s*(.+?)(?=\s*$|\.))", "$1", "correction", false, true},
    // "Sorry, I meant Tuesday" corrects; "Sorry, I'm late" and "I'm sorry, I can't" apologise.
    {R"((?i)(?<!\b(?:i'm|im|am|so|very|really|truly|was|were|are|is|be|feel|felt|we're|they're|you're|he's|she's)\s)\bsorry\s*,\s*((?:i\s+meant?|i\s+should\s+say|make\s+that|rather)\b.+?)(?=\s*$|\.))",
     "$1", "sorry"},
    // The word before the cue is what gets replaced: "Use blue, actually use green instead" is
    // "Use green".
    {R"((?i)\b\w+\s*,\s*actually\s+use\s+(.+?)\s+instead\b)", "$1", "instead"},
};

// An aside, not a correction: the cue follows a word that is no thing to replace ("It was,
// actually, fine"), or what follows the cue carries on the clause ("The meeting, actually, is at
// five", "I think, I mean, we should go").
inline constexpr std::string_view kAsideBefore[] = {
    "is", "was", "are", "were", "be", "been", "am", "it", "i", "we", "you", "they", "he", "she", "the", "a",
    "an", "to", "of", "in", "on", "at", "and", "but", "or", "so", "that", "this", "it's", "i'm", "that's",
    "there's", "has", "have", "had", "will", "would", "can", "could", "should", "do", "did", "does", "not",
    "just", "think", "thought", "guess", "believe", "mean", "know", "seems", "seemed",
};
inline constexpr std::string_view kAsideAfter[] = {
    "is", "was", "are", "were", "be", "am", "i", "we", "you", "they", "he", "she", "it", "it's", "i'm", "that's",
    "there's", "has", "have", "had", "will", "would", "can", "could", "should", "do", "did", "does", "not",
    "quite", "very", "really", "pretty", "just", "too", "also",
};

// Values a spoken "I mean" corrects when both sides are of one kind ("at four I mean five").
inline constexpr std::string_view kTimesOfDay[] = {"noon", "midnight", "morning", "afternoon", "evening", "night",
                                                   "tonight", "today", "tomorrow", "yesterday"};
inline constexpr std::string_view kColours[] = {"red",  "blue",  "green", "yellow", "black", "white", "orange",
                                                "purple", "pink", "brown", "grey",   "gray",  "silver", "gold"};
// Heads that are real prefixes or words, not the start of a word said twice: "re-read",
// "de-densify", "co-counsel".
inline constexpr std::string_view kWordPrefixes[] = {"re", "de", "co", "un", "ex", "bi", "in", "on", "up", "e"};

inline constexpr std::string_view kNumberWords[] = {
    "zero", "oh", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven",
    "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty",
    "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety", "hundred", "thousand", "million",
    "double", "triple",
};

}  // namespace vantrel::speech_artifacts
