/*
 * Checks two judgements on a dictated text: how risky it is to paste without a preview, and
 * whether polishing has lost a question. PreviewRisk::assess turns the input into a list of
 * reasons, a score and a level, and forcesPreview then decides from that result. QuestionForm
 * compares the polished text with the transcript and repairs the question mark, the capitals or
 * the whole sentence. The tests are mostly tables, with the expected result written beside the
 * input.
 */
#include "dictation/PreviewRisk.h"
#include "dictation/QuestionForm.h"
#include "dictation/TranscriptScoring.h"

#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

using namespace vantrel;
using namespace vantrel::platform::memory;

namespace {
// A baseline that yields no reasons, as the first row of ReasonTable confirms, so whatever a test
// finds comes from the fields it changed.
PreviewRiskInput cleanInput(int words = 50) {
    PreviewRiskInput in;
    in.confidence = 0.9;
    in.source = "streaming";
    in.wordCount = words;
    return in;
}
}  // namespace

TEST(PreviewRisk, OneOrTwoWordsForceThePreview) {
    MemoryPlatform p;
    for (const char* text : {"hello", "hello there"}) {
        PreviewRiskInput in;
        // Confidence and word count come from the real scoring, so a change in how
        // TranscriptScoring rates one or two words can fail this test too.
        in.confidence = TranscriptScoring::transcriptConfidence(text).total;
        in.source = "streaming";
        in.wordCount = TranscriptScoring::transcriptStats(text).words;
        const auto risk = PreviewRisk::assess(in);
        // The vectors are compared in order, so the sequence of the reasons is part of what is
        // checked.
        EXPECT_EQ(risk.reasons, (std::vector<std::string>{"very_low_confidence", "too_few_words"})) << text;
        EXPECT_DOUBLE_EQ(risk.score, 0.9);
        EXPECT_EQ(risk.level, PreviewRiskLevel::high);
        // Even with the argument false the preview is forced here, unlike the high risk in the
        // next test.
        EXPECT_TRUE(risk.forcesPreview(false));
    }
}

TEST(PreviewRisk, HighOnlyThroughOtherReasonsDoesNotForce) {
    auto in = cleanInput();
    // The fallback source and the timed-out wait together make 0.5, which is medium: enough to
    // force the preview when the argument is true, not when it is false.
    in.source = "streaming_fallback";
    in.finalWaitTimedOut = true;
    auto risk = PreviewRisk::assess(in);
    EXPECT_DOUBLE_EQ(risk.score, 0.5);
    EXPECT_EQ(risk.level, PreviewRiskLevel::medium);
    EXPECT_FALSE(risk.forcesPreview(false));
    EXPECT_TRUE(risk.forcesPreview(true));

    // The recording length adds 0.15 to the 0.5 from before, and 0.65 is already high.
    in.recordingDuration = 46;
    risk = PreviewRisk::assess(in);
    EXPECT_DOUBLE_EQ(risk.score, 0.65);
    EXPECT_EQ(risk.level, PreviewRiskLevel::high);
    // The level alone does not decide: confidence and word count are still those of the clean
    // input, so a high score forces nothing.
    EXPECT_FALSE(risk.forcesPreview(false));
}

TEST(PreviewRisk, ReasonTable) {
    struct Case {
        PreviewRiskInput input;
        std::vector<std::string> reasons;
        PreviewRiskLevel level;
    };
    // Changes a fresh copy of the clean input and returns it, so no row can affect another.
    auto with = [](auto change) {
        auto in = cleanInput();
        change(in);
        return in;
    };
    // A word count of 0 is not reported as too few words, while a count of 2 is.
    const Case cases[] = {
        {cleanInput(), {}, PreviewRiskLevel::low},
        {cleanInput(0), {}, PreviewRiskLevel::low},
        {with([](auto& in) { in.confidence = 0.3; }), {"low_confidence"}, PreviewRiskLevel::medium},
        {with([](auto& in) {
             // Without a confidence value there is no confidence reason, neither low nor very low;
             // the two words alone make the risk medium.
             in.confidence.reset();
             in.wordCount = 2;
         }),
         {"too_few_words"},
         PreviewRiskLevel::medium},
        {with([](auto& in) {
             // A streaming risk counts for this source, though by itself it leaves the level low.
             // The next row sets the same flag for a file transcription, where it is ignored.
             in.source = "streaming_assembled";
             in.streamingRiskSeen = true;
         }),
         {"unrecovered_streaming_risk"},
         PreviewRiskLevel::low},
        {with([](auto& in) {
             in.source = "file_transcription";
             in.streamingRiskSeen = true;
         }),
         {},
         PreviewRiskLevel::low},
        {with([](auto& in) {
             in.strongRepetition = true;
             in.likelyIncomplete = true;
             // Twenty seconds are enough for the long recording reason.
             in.recordingDuration = 20;
         }),
         {"strong_repetition", "likely_incomplete", "long_recording"},
         PreviewRiskLevel::high},
        {with([](auto& in) {
             in.confidence = 0.1;
             in.strongRepetition = true;
             // Set last but reported before the repetition: the reasons follow the order of the
             // checks, not that of the assignments here.
             in.finalWaitTimedOut = true;
         }),
         {"very_low_confidence", "final_wait_timeout", "strong_repetition"},
         PreviewRiskLevel::high},
    };
    for (const auto& c : cases) {
        const auto risk = PreviewRisk::assess(c.input);
        EXPECT_EQ(risk.reasons, c.reasons);
        EXPECT_EQ(risk.level, c.level);
        EXPECT_LE(risk.score, 1.0);
    }
}

// When the polished text still reads as a question, just its mark is mended. When it does not, the
// transcript itself comes back with a question mark: "Let me know the time." gives "what time is
// it?". "Won't you come." takes that path too, hence the small w, since looksLikeQuestion does not
// accept such contractions (see OpeningWords). With no question in the transcript, text in
// capitals is put into sentence case, but a short "OK" is left alone.
TEST(QuestionForm, RestoreTable) {
    MemoryPlatform p;
    struct Case {
        const char* polished;
        const char* transcript;
        const char* expected;
    } cases[] = {
        {"What time is it.", "what time is it", "What time is it?"},
        {"Let me know the time.", "what time is it", "what time is it?"},
        {"Won't you come.", "won't you come", "won't you come?"},
        {"HELLO THERE. HOW ARE YOU", "greetings to all", "Hello there. How are you"},
        {"OK", "fine", "OK"},
        {"I THINK I'M RIGHT", "i think i am right", "I think I'm right"},
        {"Is the meeting at five?!", "is the meeting at five", "Is the meeting at five?"},
        // Statements that merely begin with an opening word stay statements.
        {"Have a nice day.", "have a nice day", "Have a nice day."},
        {"Do it now.", "do it now", "Do it now."},
        {"When I get home, I'll call.", "when I get home I'll call", "When I get home, I'll call."},
        {"May is my favourite month.", "may is my favourite month", "May is my favourite month."},
        // Only the sentence that asks gets the question mark.
        {"Can you send me the report. I need it for the board meeting tomorrow.",
         "can you send me the report. i need it for the board meeting tomorrow.",
         "Can you send me the report? I need it for the board meeting tomorrow."},
        {"I need the report today. Can you send it.", "i need the report today. can you send it",
         "I need the report today. Can you send it?"},
        {"Thanks.\nDid you book the room. We start at nine.", "thanks. did you book the room. we start at nine",
         "Thanks.\nDid you book the room? We start at nine."},
        {"Version 2.5 is out. Is it stable.", "version 2.5 is out. is it stable", "Version 2.5 is out. Is it stable?"},
        // A line break ends what was said before it, with a mark or without: the question mark
        // goes to the line that asked, before or after the break.
        {"What time works for you\n\nThanks.", "what time works for you \n\n thanks",
         "What time works for you?\n\nThanks."},
        {"Thanks\n\nWhat time works for you.", "thanks \n\n what time works for you",
         "Thanks\n\nWhat time works for you?"},
        {"We ship today\nIs it ready?", "we ship today \n is it ready", "We ship today\nIs it ready?"},
        {"Dear team\n\nThe build is green.", "dear team \n\n the build is green", "Dear team\n\nThe build is green."},
        // Any white space ends a sentence, and what follows the last one is kept.
        {"I need the report today.\u00a0Can you send it.\r\n", "i need the report today. can you send it",
         "I need the report today.\u00a0Can you send it?\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuestionForm::restoreQuestionForm(c.polished, c.transcript), c.expected) << c.polished;
    // The log covers the whole table, so this shows that the fallback was reported at least once,
    // not for which row.
    EXPECT_TRUE(
        p.log->contains("[WARNING] Polished output lost question form; restoring question-preserving fallback"));
}

TEST(QuestionForm, OpeningWords) {
    struct Case {
        const char* text;
        // What isQuestion says of the text; the next field is what looksLikeQuestion says. They
        // differ in two rows, "won't you stay" and "isn't it late", which count as questions in a
        // transcript but not in polished text.
        bool transcript;
        bool polished;
    } cases[] = {
        {"what time is it", true, true},
        {"  How are you  ", true, true},
        {"did you eat", true, true},
        {"won't you stay", true, false},
        {"isn't it late", true, false},
        {"Is John coming", true, true},
        {"anything else?", true, true},
        {"", false, false},
        {"what", false, false},
        // Only whole opening words count.
        {"Isabel went home", false, false},
        {"Howard called twice", false, false},
        {"Canada is big", false, false},
        {"Whatever works for you", false, false},
        {"Dogs bark", false, false},
        {"Mayor Smith spoke", false, false},
        {"Wasabi is spicy", false, false},
        // An opening word that is not asking.
        {"Will is coming tomorrow", false, false},
        {"Do the dishes first", false, false},
        {"What I want is rest", false, false},
        {"Didn't work for me", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuestionForm::isQuestion(c.text), c.transcript) << c.text;
        EXPECT_EQ(QuestionForm::looksLikeQuestion(c.text), c.polished) << c.text;
    }
}

TEST(QuestionForm, MarksAndCase) {
    // The outer spaces go, and the whole run of closing marks becomes a single question mark.
    EXPECT_EQ(QuestionForm::ensureQuestionMark(" Really?!. "), "Really?");
    // Blank text comes back untouched, neither trimmed nor given a mark.
    EXPECT_EQ(QuestionForm::ensureQuestionMark("  "), "  ");
    // Accented capitals are lowered as well, so the change of case is not limited to ASCII.
    EXPECT_EQ(QuestionForm::fixAllCaps("ÉCOLE FERMÉE"), "École fermée");
    // Six of the ten letters are capitals, too small a share to count as all caps.
    EXPECT_EQ(QuestionForm::fixAllCaps("Hello WORLD"), "Hello WORLD");
    // Five of seven letters are capitals; were the two caseless ones left out, it would be five of
    // five and the word would be lowered.
    EXPECT_EQ(QuestionForm::fixAllCaps("東京 TOKYO"), "東京 TOKYO");  // caseless letters keep the share low
    // A digit does not use up the capital due at the start of a sentence, so "2 items" becomes "2
    // Items". A line break starts a sentence as well, and a lone "i" is raised in mid-sentence,
    // also before an apostrophe.
    EXPECT_EQ(QuestionForm::sentenceCased("hi. 2 items\nnext! i think i'd go"), "Hi. 2 Items\nNext! I think I'd go");
}
