/*
 * Runs the polish stages over hostile, random and realistic text and checks two things: that
 * fuzz::checkPolishStages reports no broken invariant, and that processor time grows roughly in
 * step with text length. The stage table wraps functions of different signatures as plain
 * text-to-text calls, so both timing tests can loop over it; the invariant test does not use the
 * table. The adversarial units serve twice, at their base size as corpus entries and at one and
 * eight times that size for timing. The timing tests run each stage untimed before measuring.
 */
#include "PolishFuzzChecks.h"
#include "support/InstalledEnglish.h"

#include "polish/GrammarImprovements.h"
#include "polish/HomophoneCorrections.h"
#include "polish/JargonHandler.h"
#include "polish/MisspellingCorrections.h"
#include "polish/PolishUtilities.h"
#include "polish/SentenceFinishing.h"
#include "polish/SpokenNumbers.h"
#include "polish/Stage0RegionProtection.h"
#include "polish/Stage1Normalization.h"
#include "polish/TextLayout.h"
#include "polish/ToneTransformation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <random>

using namespace vantrel;

namespace {

// Processor time of this thread: the bound holds however busy the machine is.
double threadMilliseconds() {
    // CLOCK_THREAD_CPUTIME_ID counts only the calling thread, so work that a stage handed to
    // another thread would be missing from the measurement.
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    // Both parts are brought to milliseconds: 1 s and 500,000,000 ns give 1000.0 + 500.0 = 1500.0.
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double millisecondsOf(const std::function<void()>& work) {
    const double start = threadMilliseconds();
    work();
    return threadMilliseconds() - start;
}

// Copies are joined with nothing between them, so a unit must bring its own trailing space. "the "
// gives separate words, while "a" 2000 times gives a single word of 2000 letters.
std::string repeated(const std::string& unit, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += unit;
    return out;
}

// The timing tests throw away what run returns; name is what identifies the stage in a failure and
// in the printed summary.
struct Stage {
    const char* name;
    std::function<std::string(const std::string&)> run;
};

// Built once on the first call, so the returned reference stays valid for both tests. Stages that
// return a struct are reduced to their text here to fit the common signature.
const std::vector<Stage>& stages() {
    static const std::vector<Stage> all{
        {"normalizeShoutingStyleInput", [](const std::string& t) { return normalizeShoutingStyleInput(t); }},
        {"protectRegions", [](const std::string& t) { return protectRegions(t).text; }},
        {"protectUserWords",
         [](const std::string& t) { return protectUserWords(t, collectUserWords({"Acme", "C++", "Sarah"})).text; }},
        {"normalizeWhitespaceAndSpokenPunctuation",
         [](const std::string& t) { return normalizeWhitespaceAndSpokenPunctuation(t); }},
        {"removeSpeechArtifacts", [](const std::string& t) { return removeSpeechArtifacts(t, vantrel::test_support::installedEnglish()); }},
        {"insertSentenceBoundaries", [](const std::string& t) { return insertSentenceBoundaries(t, vantrel::test_support::installedEnglish()); }},
        {"insertCommas",
         [](const std::string& t) {
             // Timed together with the splitting and joining around it. The entry below leaves
             // those out and gives the comma code everything at once.
             auto sentences = splitSentences(t);
             for (auto& s : sentences) s = insertSentenceCommas(s);
             return joinSentences(sentences);
         }},
        {"insertSentenceCommas (whole text as one sentence)",
         [](const std::string& t) {
             // Skipping the split makes the one sentence as long as the whole input. Short
             // sentences could otherwise hide a cost that grows faster than sentence length.
             Sentence s;
             s.text = t;
             return insertSentenceCommas(s).text;
         }},
        {"sentenceLocalCorrections (whole text as one sentence)",
         [](const std::string& t) {
             // The misspelling step takes a plain string, so its result is written back into
             // s.text and the other fields of s carry on. The nested call then runs from the
             // inside out: numbers, question detection, capitals.
             Sentence s;
             s.text = t;
             s = correctSentenceHomophones(s);
             s.text = correctCommonMisspellings(s.text);
             return capitalizeSentence(detectQuestion(convertSpokenNumbers(s))).text;
         }},
        {"applyGrammarImprovements", [](const std::string& t) { return applyGrammarImprovements(t, true); }},
        {"applyToneTransformation (professional, brief)",
         [](const std::string& t) {
             // Each tone is an entry of its own, so a failure names the settings that were slow.
             return applyToneTransformation(t, RefinementTone::professional, Conciseness::brief, PolishToggles{});
         }},
        {"applyToneTransformation (casual)",
         [](const std::string& t) {
             return applyToneTransformation(t, RefinementTone::casual, Conciseness::elaborate, PolishToggles{});
         }},
        {"applyToneTransformation (email)",
         [](const std::string& t) {
             return applyToneTransformation(t, RefinementTone::email, Conciseness::standard, PolishToggles{});
         }},
        {"handleJargon (explain)", [](const std::string& t) { return handleJargon(t, JargonHandling::explain); }},
        {"formatListsAndStructure", [](const std::string& t) { return formatListsAndStructure(t); }},
        {"insertParagraphBreaks", [](const std::string& t) { return insertParagraphBreaks(t); }},
        {"polishPunctuation", [](const std::string& t) { return polishPunctuation(t); }},
        {"finalWhitespaceCleanup", [](const std::string& t) { return finalWhitespaceCleanup(t); }},
    };
    return all;
}

// Units that make backtracking patterns work hard, each with a repeat count giving about 300
// words.
struct Adversarial {
    std::string unit;
    // The base count. The timing test also runs the unit at eight times this, so 2000 copies of
    // "a" become 16,000 letters.
    int times;
};

// Units without a space, such as "a-" or "b-b-", grow into one unbroken token instead of many
// words. The unit ending in a quote adds one mark per copy, so its 75 copies leave an odd number
// and one mark without a partner.
const std::vector<Adversarial>& adversarialUnits() {
    static const std::vector<Adversarial> all{
        {"word and ", 150},
        {"I said that but then so and the ", 40},
        {"they went home and it ", 60},
        {"x, wait, ", 150},
        {"scratch that ", 150},
        {"the ", 300},
        {"we should ", 150},
        {"\u2014 ", 300},
        {"a", 2000},
        {"a-", 1000},
        {"open quote never closed \"", 75},
        {"it's ", 300},
        {"'a ", 300},
        {"word\n", 300},
        {"Sarah ", 300},
        {"word, ", 300},
        {"so yeah anyway i guess ", 75},
        {"like ", 300},
        {"however ", 300},
        {"I I I ", 100},
        {"period comma question mark ", 75},
        {"meeting, actually, ", 150},
        {"one two ", 150},
        {"um ", 300},
        {"uh ", 300},
        {"b-b-", 300},
        {"https://a.b/", 200},
        {"x@y.zz ", 200},
        {"/a/b/c ", 200},
        {"NASA-1 ", 300},
        {"iPhone ", 300},
        {"we, ", 300},
        {"this is a long sentence that goes on ", 40},
    };
    return all;
}

std::vector<std::string> adversarialSentences() {
    std::vector<std::string> out;
    for (const auto& a : adversarialUnits()) out.push_back(repeated(a.unit, a.times));
    return out;
}

// Fragments the generator strings together: the tables' own words, the characters the patterns
// care about, and characters the patterns do not expect.
const std::vector<std::string>& textFragments() {
    // Some entries are deliberately not valid UTF-8: a byte that cannot occur, a lead byte without
    // its continuation, and an encoded surrogate. The zero byte needs the count constructor,
    // because the literal "\0" would become an empty string. The private-use characters appear
    // both alone and as a sequence.
    static const std::vector<std::string> all{
        "um", "uh", "mm-hmm", "like", "you know", "I mean", "kind of", "sort of", "basically", "okay", "so",
        "anyway", "I guess", "and stuff", "right right", "scratch that,", "actually,", "wait,", "no,", "or rather,",
        "sorry,", "correction:", "—", "--", "period", "comma", "question mark", "new paragraph", "full stop",
        "and then", "however", "therefore", "first,", "and", "but", "for", "so", "yet", "he", "she", "they", "I",
        "it", "the", "a", "Sarah", "John Smith", "the manager", "will", "isn't it", "right", "Yes", "apples,",
        "\"", "'", "\"quoted text\"", "'single'", "https://example.com/x?y=1", "a@b.co", "/usr/bin", "~/docs",
        "config.yaml", "NASA", "CI/CD", "COVID-19", "iPhone", "macOS", "Acme", "ACME", "C++", ".", "!", "?",
        "...", "…", ",", ";", ":", "\n", "\n\n\n", "\t", "  ", "5", "mm", "five", "b-b-but", "th-this", "re-enter",
        "🎉", "e\u0301", "\u0645\u0631\u062D\u0628\u0627", "中文", "\uE000", "\uE001", "\uE105", "\uE2FF",
        "\uF8FF", "\uE000\uE101\uE200\uE300\uE001", "\xFF", "\xC3", "\xED\xA0\x80", std::string(1, '\0'), "$1",
        "\\", "(", ")", "[", "]", "HELLO", "WORLD",
    };
    return all;
}

// The generator is taken by reference so that each call moves it on; a copy would give the same
// text every time.
std::string randomText(std::mt19937& rng) {
    const auto& p = textFragments();
    // Gives 1 to 60 fragments, never none, which is why the corpus adds the empty text by itself.
    const int count = 1 + static_cast<int>(rng() % 60);
    std::string out;
    for (int i = 0; i < count; ++i) {
        // About one gap in five gets no space, so fragments fuse: "um" and "uh" become "umuh", and
        // a stray byte can land against a letter.
        if (i > 0 && rng() % 5 != 0) out += ' ';
        // Plain remainders of mt19937 output give the same choices with every standard library,
        // which the standard distributions do not promise.
        out += p[rng() % p.size()];
    }
    return out;
}

// Ends without a space, so a caller that repeats it has to add one, or "right" and "um" would run
// together as "rightum".
std::string realisticTranscript() {
    return "um so I think we should uh move the launch to next Friday because the the design review is not "
           "done yet and Sarah the manager will call the vendor tomorrow morning you know to check the budget "
           "first, the numbers for the second quarter look kind of low anyway I was like totally surprised "
           "however we can fix it scratch that, we will fix it by Monday and then John reviews the report "
           "please send the file to ops@example.com or upload it to https://example.com/upload period "
           "I wanted to go but he said no so I stayed home right";
}

}  // namespace

TEST(PolishStageRobustness, SeedCorpusAndPseudoRandomTextsKeepEveryInvariant) {
    std::vector<std::string> corpus = adversarialSentences();
    corpus.push_back("");
    corpus.push_back(realisticTranscript());
    // Each fragment also goes in alone, so a fault it causes by itself is reported with the
    // shortest input.
    for (const auto& p : textFragments()) corpus.push_back(p);
    // A fixed seed repeats the same texts on each run. Adding, removing or moving a fragment
    // changes what the seed produces.
    std::mt19937 rng(20240611u);
    for (int i = 0; i < 3000; ++i) corpus.push_back(randomText(rng));
    for (const auto& input : corpus) {
        const auto failure = fuzz::checkPolishStages(input);
        // The streamed message is evaluated only when the expectation fails, so the empty optional
        // of a passing input is never dereferenced.
        EXPECT_FALSE(failure.has_value()) << *failure << "\ninput: " << input;
    }
}

// The least processor time of a few runs: one slow run on a busy machine does not count.
double leastMilliseconds(const std::function<void()>& work) {
    double least = millisecondsOf(work);
    // Two more runs after the first, three in all.
    for (int i = 0; i < 2; ++i) least = std::min(least, millisecondsOf(work));
    return least;
}

// Eight times the text may take about eight times as long, never the sixty-four of a quadratic
// stage. Absolute times are the benchmark's business: on a loaded machine only a ratio measured
// in one run means something. Below a few milliseconds the ratio is noise and is not judged.
constexpr double kGrowthLimit = 20.0;
// Serves as two thresholds: a large run below it is skipped, and an eighth of it, 0.125 ms, is the
// least a small run counts as.
constexpr double kJudgedMilliseconds = 1.0;

TEST(PolishStageRobustness, EveryStageGrowsLinearlyOnAdversarialText) {
    for (const auto& stage : stages()) stage.run("warm up the pattern cache");
    for (const auto& stage : stages()) {
        // Stay at zero and empty when no unit of this stage reached the judged time, and the
        // summary then shows x0.0.
        double worst = 0;
        std::string worstUnit;
        for (const auto& a : adversarialUnits()) {
            const std::string small = repeated(a.unit, a.times);
            const std::string large = repeated(a.unit, a.times * 8);
            const double smallMs = leastMilliseconds([&] { stage.run(small); });
            const double largeMs = leastMilliseconds([&] { stage.run(large); });
            if (largeMs < kJudgedMilliseconds) continue;
            // The floor keeps a tiny or zero small time from inflating the ratio. With 0.01 ms and
            // then 2 ms the growth is 2 / 0.125 = 16, which passes, not 200.
            const double growth = largeMs / std::max(smallMs, kJudgedMilliseconds / 8);
            EXPECT_LT(growth, kGrowthLimit) << stage.name << " on \"" << a.unit << "\": " << smallMs << " ms, then "
                                            << largeMs << " ms for eight times the text";
            if (growth > worst) {
                worst = growth;
                worstUnit = a.unit;
            }
        }
        // Printed for passing stages too, so a drift towards the limit can be seen before it
        // fails.
        std::printf("  %-50s worst growth x%.1f on \"%s\"\n", stage.name, worst, worstUnit.c_str());
    }
}

TEST(PolishStageRobustness, AWholeTranscriptGrowsLinearly) {
    const std::string transcript = realisticTranscript();
    // The added space keeps the words at each seam apart.
    const std::string longer = repeated(transcript + " ", 8);
    for (const auto& stage : stages()) stage.run(transcript);
    for (const auto& stage : stages()) {
        const double one = leastMilliseconds([&] { stage.run(transcript); });
        const double eight = leastMilliseconds([&] { stage.run(longer); });
        std::printf("  %-50s %.3f ms, x8 text %.3f ms\n", stage.name, one, eight);
        // Eight times the text: linear is 8, quadratic 64.
        if (eight >= kJudgedMilliseconds) {
            // An expectation, not an assertion, so the remaining stages are still measured after
            // one fails.
            EXPECT_LT(eight / std::max(one, kJudgedMilliseconds / 8), kGrowthLimit) << stage.name;
        }
    }
}
