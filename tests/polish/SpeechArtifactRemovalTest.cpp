#include "polish/Stage1Normalization.h"
#include "support/InstalledEnglish.h"

#include <gtest/gtest.h>

using namespace vantrel;

namespace {
struct Case {
    std::string input;
    std::string expected;
};

void expectAll(std::initializer_list<Case> cases) {
    for (const auto& c : cases) EXPECT_EQ(removeSpeechArtifacts(c.input, vantrel::test_support::installedEnglish()), c.expected) << c.input;
}
}  // namespace

TEST(RemoveSpeechArtifacts, HesitationsAndFillers) {
    expectAll({
        {"um so I think uh we should go", "I think we should go"},
        // The removed word opened the sentence in capitals, so the new opening word does too.
        {"UH we should go", "We should go"},
        {"Um, we should go", "We should go"},
        {"mm-hmm that works", "that works"},
        {"Mm-hmm that works", "That works"},
        {"I was like totally lost", "I was totally lost"},
        {"Like I said we need it", "I said we need it"},
        {"it was, like, great", "it was, like, great"},
        {"it was kind of good anyway", "it was good"},
        {"we can do it I guess", "we can do it"},
        {"we can do it, I guess.", "we can do it."},
        {"so yeah that is all", "that is all"},
        {"it was, you know, great", "it was great"},
        {"the move is a reset if you will for the whole team", "the move is a reset for the whole team"},
        {"if you will, a reset", "a reset"},
        {"you know, it works", "it works"},
        {"it works, you know.", "it works."},
        {"I honestly think it's fine", "I think it's fine"},
        {"we basically finished", "we finished"},
        // With no value before it to correct, "I mean" is a filler.
        {"it was I mean really good", "it was really good"},
        {"I mean we could try again", "We could try again"},
    });
}

TEST(RemoveSpeechArtifacts, LeadingDiscourseWord) {
    expectAll({
        {"So we went home", "We went home"},
        {"So, we went home", "So, we went home"},  // punctuation attached: not the bare word
        {"Okay let's start", "Let's start"},
        {"okay okay let's start", "let's start"},
        {"Listen we need to talk", "We need to talk"},
    });
}

TEST(RemoveSpeechArtifacts, SelfCorrections) {
    expectAll({
        // The full stop after the correction stays: it may end one sentence of several.
        {"Use blue, or rather, green.", "Use green."},
        {"Send it Monday, wait, no, Tuesday", "Send it Tuesday"},
        {"Send it Monday, wait, no, Tuesday. Then call Bob.", "Send it Tuesday. Then call Bob."},
        {"Meet at five, actually, six o'clock", "Meet at six o'clock"},
        {"correction: Friday at noon", "Friday at noon"},
        {"I went to the store — actually, no, the mall", "I went to the mall"},
        {"I went to the store — actually, the mall.", "I went to the mall."},
        {"Sorry, I meant Tuesday", "I meant Tuesday"},
        // The word before the cue is what the speaker replaced.
        {"Use blue, actually use green instead", "Use green"},
        {"Paint it blue, actually use green instead", "Paint it green"},
        {"it is done —", "it is done"},
        {"it is done — —", "it is done"},
        {"let me rephrase, we ship Friday", "we ship Friday"},
        {"let me rephrase we should wait until friday", "we should wait until friday"},
        // A cue that names nothing it replaces corrects only where it opens a sentence.
        {"What I meant to say is we should wait", "We should wait"},
        {"Done. What I meant is we wait.", "Done. We wait."},
        // "I mean" between two values of one kind, or before the word that led into the value.
        {"the call is at four I mean five", "the call is at five"},
        {"at four thirty i mean five we start", "at five we start"},
        {"the meeting is on monday i mean tuesday", "the meeting is on tuesday"},
        {"paint the door red i mean blue", "paint the door blue"},
        {"ask Peter I mean Paul", "ask Paul"},
        {"ask peter I mean paul", "ask paul"},
        {"give it to tom i mean to jerry", "give it to jerry"},
        {"I want the blue one I mean the red one", "I want the red one"},
    });
}

// The value after a correction cue replaces the whole value of the same shape before it: its
// number with its unit, a phrase said again from its first word. Neither value is left beside the
// other, and where they do not pair every word stays.
TEST(RemoveSpeechArtifacts, CorrectionsKeepTheWholeCorrectedValue) {
    expectAll({
        {"it costs ten dollars i mean twelve dollars", "it costs twelve dollars"},
        {"the total is four hundred dollars i mean five hundred dollars", "the total is five hundred dollars"},
        {"meet me at three pm i mean four pm", "meet me at four pm"},
        {"the flight is at nine am i mean ten am", "the flight is at ten am"},
        {"at four I mean five pm", "at five pm"},
        {"the call is at five actually six", "the call is at six"},
        {"it is fifty percent i mean sixty percent", "it is sixty percent"},
        {"the invoice says $30.20 I mean $30.25", "the invoice says $30.25"},
        {"room five i mean room six", "room six"},
        {"we need three chairs i mean we need four chairs", "we need four chairs"},
        {"go to the bank i mean go to the post office", "go to the post office"},
        {"turn left i mean turn right", "turn right"},
        {"ask Maria i mean Sofia", "ask Sofia"},
        {"the call is at four wait no five", "the call is at five"},
        {"use the blue folder or rather the green folder", "use the green folder"},
        // No pair: the cue stays between the two amounts.
        {"it costs ten dollars i mean twelve", "it costs ten dollars i mean twelve"},
        {"we have two kids actually three dogs", "we have two kids actually three dogs"},
        // ...and between values of two kinds, which do not pair either.
        {"meet me at noon actually one", "meet me at noon actually one"},
        {"see you monday i mean at five", "see you monday i mean at five"},
        {"it was actually fine on monday", "it was fine on monday"},
        {"the flight is at nine am i mean later", "the flight is at nine am later"},
        // The cue words as words.
        {"there is no wait time at the bank", "there is no wait time at the bank"},
        {"What I mean is we should go", "What I mean is we should go"},
    });
}

TEST(RemoveSpeechArtifacts, WhatTheSpeakerKept) {
    EXPECT_EQ(withSpokenCorrections("the call is at 5 actually 6", vantrel::test_support::installedEnglish()), "the call is at 6");
    EXPECT_EQ(withSpokenCorrections("Send it Monday, wait, no, Tuesday", vantrel::test_support::installedEnglish()), "Send it Tuesday");
    EXPECT_EQ(withSpokenCorrections("ask Maria i mean Sofia", vantrel::test_support::installedEnglish()), "ask Sofia");
    // Fillers are no correction: they stay.
    EXPECT_EQ(withSpokenCorrections("um it was like not bad", vantrel::test_support::installedEnglish()), "um it was like not bad");
}

TEST(RemoveSpeechArtifacts, RepetitionsAndStutters) {
    expectAll({
        {"the the report is ready", "the report is ready"},
        {"and and then", "and then"},
        {"I I I think so", "I think so"},
        {"we should we should go", "we should go"},
        {"b-b-but it works", "but it works"},
        {"th-this is fine", "this is fine"},
        {"No no no that is wrong", "No that is wrong"},
    });
}

TEST(RemoveSpeechArtifacts, OrdinaryEnglishIsLeftAlone) {
    // Each of these reads a filler or cue word as content; none may change.
    const std::string unchanged[] = {
        "I like pizza",
        "he was like his father",
        "it's just like that",
        "do you know him",
        "you know the answer",
        "I mean it",
        "what kind of music do you like",
        "a sort of magic",
        "is it all right",
        "that's okay with me",
        "he answered honestly",
        "I'll take it seriously now",
        "he was seriously injured",
        "that's what I mean",
        "it's as I said",
        "I'm sorry, I can't make it",
        "Sorry, I'm late",
        "the screw is 5 mm long",
        "call five five five one two three four",
        "we said one two one two",
        "please re-enter the e-mail",
        "my ex-wife bought a T-shirt",
        // Real prefixes and hyphenated compounds, not stutters.
        "we need to re-read the contract",
        "we need to de-densify the layout",
        "my co-counsel will attend",
        "let's have a one-on-one tomorrow",
        // A cue between commas that is an aside, not a correction.
        "It was, actually, fine.",
        "The meeting, actually, is at five",
        "It was, no, not that bad",
        // A take-back is a spoken command, applied before the polish or not at all: here every word
        // stays, never all but the phrase.
        "we could try to scratch that record later",
        "I like cats scratch that I like dogs",
        "scratch that, send it Monday",
        "I explained what I meant is not what she heard",
        // A frame before what it governs, not before a restatement.
        "let me rephrase the question for the new students",
        "what I meant is in the email I sent you",
        // A correction whose values do not plainly pair keeps every word, "I mean" too.
        "call me tomorrow I mean the day after",
        "it is what it is I mean it is fine",
        "he asked for a correction: the date was wrong",
        "the launch is Friday let me rephrase the launch is Monday",
        "So much to do",
        "See you tomorrow",
        "Look at this chart",
        "Now is the time",
        "the things and stuff we need",
        "I did everything and everything worked",
        "turn right right now",
        // "if you will" before the verb it governs is a condition, not an aside.
        "leave a key with the caretaker if you will be out",
        "call me if you will not need the van",
        "if you will need a lift let me know",
        "tell us if you will still come",
        "I guess so",
        "right right",  // a repeated word is not nothing
        "um",
    };
    for (const auto& text : unchanged) EXPECT_EQ(removeSpeechArtifacts(text, vantrel::test_support::installedEnglish()), text);
}

TEST(RemoveSpeechArtifacts, EmptyAndBlank) {
    EXPECT_EQ(removeSpeechArtifacts("", vantrel::test_support::installedEnglish()), "");
    EXPECT_EQ(removeSpeechArtifacts("   ", vantrel::test_support::installedEnglish()), "");
}
