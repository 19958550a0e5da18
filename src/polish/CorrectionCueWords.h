#pragma once

#include <string_view>

namespace vantrel::speech_artifacts {

// Word classes the correction cues ("I mean", "actually", "wait, no") read to tell a correction
// from a clause of its own. They are deliberately small: where a word is in none of them the cue
// corrects nothing, and every word the speaker said stays.

// Words that carry no content of their own: a phrase said again from one of them ("the", "we",
// "to") is no sign that the speaker restates the phrase.
inline constexpr std::string_view kFunctionWords[] = {
    "a", "an", "the", "this", "that", "these", "those", "my", "your", "his", "her", "its", "our", "their", "some",
    "any", "no", "every", "each", "all", "both", "i", "me", "we", "us", "you", "he", "him", "she", "they", "them",
    "it", "there", "here", "to", "of", "in", "on", "at", "for", "with", "from", "by", "about", "into", "onto",
    "over", "under", "up", "down", "off", "out", "and", "or", "but", "so", "then", "if", "when", "as", "than",
    "just", "really", "very", "also", "still", "not", "too", "even", "again", "now", "please", "thanks", "thank",
    "okay", "ok", "yes", "yeah", "sure", "well", "oh", "sorry", "right", "fine", "what", "which", "who", "how",
    "why", "where", "maybe", "perhaps", "though", "instead", "either", "yet", "later", "soon", "ever", "never",
    "always", "sometimes", "often", "anyway", "anymore", "whatever", "indeed", "else", "wow", "gosh", "man",
};

// Subjects that open a clause of their own ("that was the price", "we tried to").
inline constexpr std::string_view kClauseSubjects[] = {"i", "we", "you", "he", "she", "they", "it", "that",
                                                       "this", "there", "these", "those", "everyone",
                                                       "nobody", "someone", "everything", "nothing"};
// Words that open a noun phrase, which a verb after it makes a subject ("the client signed").
inline constexpr std::string_view kPhraseOpeners[] = {"the", "a", "an", "my", "your", "his", "her", "its", "our",
                                                      "their", "this", "that", "these", "those", "some", "every",
                                                      "each", "all", "both", "no"};
// Adverbs that may stand between a subject and its verb ("we just signed").
inline constexpr std::string_view kVerbAdverbs[] = {"just", "really", "also", "still", "never", "always", "already",
                                                    "finally", "actually", "probably", "only", "even", "not"};

// Forms of "be", the auxiliaries and the modals: verbs, but not what a restated phrase shares.
inline constexpr std::string_view kAuxiliaryVerbs[] = {
    "is", "are", "was", "were", "be", "been", "being", "am", "has", "have", "had", "having", "do", "does", "did",
    "will", "would", "can", "could", "shall", "should", "may", "might", "must", "let's",
};

// Common verbs in the forms speech uses. A regular past form ("signed", "tried") is read by its
// ending; these are the ones that ending does not catch.
inline constexpr std::string_view kLexicalVerbs[] = {
    "say", "says", "said", "tell", "tells", "told", "go", "goes", "went", "gone", "going", "come", "comes",
    "came", "coming", "get", "gets", "got", "gotten", "getting", "make", "makes", "made", "making", "take",
    "takes", "took", "taken", "know", "knows", "knew", "known", "think", "thinks", "thought", "see", "sees",
    "saw", "seen", "want", "wants", "need", "needs", "like", "likes", "love", "loves", "call", "calls", "meet",
    "meets", "met", "give", "gives", "gave", "given", "find", "finds", "found", "feel", "feels", "felt", "keep",
    "keeps", "kept", "put", "puts", "bring", "brings", "brought", "buy", "buys", "bought", "pay", "pays", "paid",
    "send", "sends", "sent", "sign", "signs", "try", "tries", "use", "uses", "work", "works", "start", "starts",
    "stop", "stops", "seem", "seems", "look", "looks", "ask", "asks", "show", "shows", "run", "runs", "ran",
    "read", "reads", "write", "writes", "wrote", "written", "sit", "sat", "stand", "stood", "hear", "hears",
    "heard", "mean", "means", "meant", "begin", "began", "begun", "happen", "happens", "help", "helps", "live",
    "lives", "believe", "hold", "holds", "held", "lose", "lost", "win", "won", "sell", "sold", "speak", "spoke",
    "spend", "spent", "grow", "grew", "open", "opens", "close", "closes", "lead", "led", "understand",
    "understood", "build", "built", "break", "broke", "broken", "fall", "fell", "eat", "ate", "eaten", "drink",
    "drank", "drive", "drove", "driven", "fly", "flew", "sleep", "slept", "wait", "waits", "finish", "forget",
    "forgot", "remember", "guess", "hope", "hopes", "wish", "agree", "decide", "expect", "add", "adds", "check",
    "fix", "become", "became", "leave", "leaves", "sound", "sounds", "looks", "costs", "cost", "wants", "goes",
    "sing", "sang", "swim", "swam", "teach", "taught", "catch", "caught", "fight", "fought", "choose", "chose",
    "chosen", "wear", "wore", "worn", "hit", "hurt", "set", "shut", "let", "lend", "lent", "deal", "dealt",
};

// Prepositions that open a place, a person or a time said again: "on my cell wait no on my work
// phone", "to anna I mean to maria".
inline constexpr std::string_view kPhrasePrepositions[] = {
    "to",    "in",   "on",     "at",     "for",     "with",    "from",   "by",     "about", "into",   "onto",  "over",
    "under", "near", "behind", "inside", "outside", "through", "across", "around", "after", "before", "until", "during",
};
// Pronouns that take up a thing or a place said before: "I saw the movie actually I saw it twice"
// says the clause again about the same movie. "her", "that" and the like are such a pronoun only
// where no noun of their own follows ("I met her at the gym", not "I met her brother").
inline constexpr std::string_view kTakenUpPronouns[] = {"it", "them", "him", "there"};
inline constexpr std::string_view kTakenUpDeterminers[] = {"her", "that", "this", "these", "those"};
// What a clause said again adds about the same thing: how often, when.
inline constexpr std::string_view kAddedAdverbs[] = {"once",     "twice", "again",  "yesterday", "today",    "tonight",
                                                     "tomorrow", "last",  "every",  "already",   "too",      "early",
                                                     "late",     "first", "before", "myself",    "ourselves"};

// Ordinals as said: "the third house", "the fifth floor".
inline constexpr std::string_view kOrdinalWords[] = {
    "first", "second", "third", "fourth", "fifth", "sixth", "seventh", "eighth", "ninth", "tenth", "eleventh",
    "twelfth", "thirteenth", "fourteenth", "fifteenth", "sixteenth", "seventeenth", "eighteenth", "nineteenth",
    "twentieth", "thirtieth", "fortieth", "fiftieth", "hundredth", "last",
};
// Words that shade a colour and belong to its value ("dark green").
inline constexpr std::string_view kColourShades[] = {"dark", "light", "pale", "bright", "deep", "navy", "sky",
                                                     "lime", "olive", "hot"};
// Units an amount carries ("two dollars fifty", "nine am"), singular and plural alike.
inline constexpr std::string_view kAmountUnits[] = {
    "dollar", "dollars", "cent", "cents", "buck", "bucks", "pound", "pounds", "euro", "euros", "percent", "am",
    "pm", "o'clock", "hour", "hours", "minute", "minutes", "day", "days", "week", "weeks", "month", "months",
    "year", "years", "mile", "miles", "kilometre", "kilometres", "kilometer", "kilometers", "metre", "metres",
    "meter", "meters", "kilo", "kilos", "gram", "grams", "degree", "degrees",
};
// Words that join the parts of one amount ("three to one", "two point five").
inline constexpr std::string_view kAmountJoiners[] = {"to", "point", "by", "and"};
// Words after a correction's value that stand for the noun of the value it replaces ("the blue one").
inline constexpr std::string_view kNounStandIns[] = {"one", "ones"};

}  // namespace vantrel::speech_artifacts
