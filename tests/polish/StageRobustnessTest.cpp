#include "PolishFuzzChecks.h"

#include "polish/PolishUtilities.h"
#include "polish/Stage0RegionProtection.h"
#include "polish/Stage1Normalization.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <random>

using namespace vantrel;

namespace {

// Processor time of this thread: the bound holds however busy the machine is.
double threadMilliseconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double millisecondsOf(const std::function<void()>& work) {
    const double start = threadMilliseconds();
    work();
    return threadMilliseconds() - start;
}

std::string repeated(const std::string& unit, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += unit;
    return out;
}

struct Stage {
    const char* name;
    std::function<std::string(const std::string&)> run;
};

const std::vector<Stage>& stages() {
    static const std::vector<Stage> all{
        {"normalizeShoutingStyleInput", [](const std::string& t) { return normalizeShoutingStyleInput(t); }},
        {"protectRegions", [](const std::string& t) { return protectRegions(t).text; }},
        {"protectUserWords",
         [](const std::string& t) { return protectUserWords(t, collectUserWords({"Acme", "C++", "Sarah"})).text; }},
        {"normalizeWhitespaceAndSpokenPunctuation",
         [](const std::string& t) { return normalizeWhitespaceAndSpokenPunctuation(t); }},
        {"removeSpeechArtifacts", [](const std::string& t) { return removeSpeechArtifacts(t); }},
        {"insertSentenceBoundaries", [](const std::string& t) { return insertSentenceBoundaries(t); }},
        {"insertCommas",
         [](const std::string& t) {
             auto sentences = splitSentences(t);
             for (auto& s : sentences) s = insertSentenceCommas(s);
             return joinSentences(sentences);
         }},
        {"insertSentenceCommas (whole text as one sentence)",
         [](const std::string& t) {
             Sentence s;
             s.text = t;
             return insertSentenceCommas(s).text;
         }},
    };
    return all;
}

// Texts of about 300 words built to make backtracking patterns work hard.
std::vector<std::string> adversarialSentences() {
    return {
        repeated("word and ", 150),
        repeated("I said that but then so and the ", 40),
        repeated("they went home and it ", 60),
        repeated("x, wait, ", 150),
        repeated("scratch that ", 150),
        repeated("the ", 300),
        repeated("we should ", 150),
        repeated("\u2014 ", 300),
        std::string(2000, 'a'),
        repeated("a-", 1000),
        "\"" + repeated("open quote never closed ", 75),
        repeated("it's ", 300),
        repeated("word\n", 300),
        repeated("Sarah ", 300),
        repeated("word, ", 300),
        repeated("so yeah anyway i guess ", 75),
        repeated("like ", 300),
        repeated("however ", 300),
        repeated("I I I ", 100),
        repeated("period comma question mark ", 75),
        repeated("meeting, actually, ", 150),
        repeated("one two ", 150),
        repeated("um ", 300),
        repeated("b-b-", 300),
        repeated("https://a.b/", 200),
        repeated("x@y.zz ", 200),
        repeated("/a/b/c ", 200),
        repeated("NASA-1 ", 300),
        repeated("iPhone ", 300),
        repeated("we, ", 300) + "and he",
        repeated("this is a long sentence that goes on ", 40),
    };
}

// Fragments the generator strings together: the tables' own words, the characters the patterns
// care about, and characters the patterns do not expect.
const std::vector<std::string>& textFragments() {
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

std::string randomText(std::mt19937& rng) {
    const auto& p = textFragments();
    const int count = 1 + static_cast<int>(rng() % 60);
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && rng() % 5 != 0) out += ' ';
        out += p[rng() % p.size()];
    }
    return out;
}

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
    for (const auto& p : textFragments()) corpus.push_back(p);
    std::mt19937 rng(20240611u);
    for (int i = 0; i < 3000; ++i) corpus.push_back(randomText(rng));
    for (const auto& input : corpus) {
        const auto failure = fuzz::checkPolishStages(input);
        EXPECT_FALSE(failure.has_value()) << *failure << "\ninput: " << input;
    }
}

TEST(PolishStageRobustness, AdversarialThreeHundredWordSentencesStayFast) {
    constexpr double kBudgetMilliseconds = 50.0;
    for (const auto& stage : stages()) stage.run("warm up the pattern cache");
    for (const auto& stage : stages()) {
        double worst = 0;
        std::string worstInput;
        for (const auto& input : adversarialSentences()) {
            const double ms = millisecondsOf([&] { stage.run(input); });
            EXPECT_LT(ms, kBudgetMilliseconds) << stage.name << " on: " << input.substr(0, 60) << "...";
            if (ms > worst) {
                worst = ms;
                worstInput = input.substr(0, 24);
            }
        }
        std::printf("  %-50s worst %6.2f ms on \"%s...\"\n", stage.name, worst, worstInput.c_str());
    }
}

TEST(PolishStageRobustness, HundredWordTranscriptCost) {
    const std::string transcript = realisticTranscript();
    for (const auto& stage : stages()) stage.run(transcript);
    constexpr int kRounds = 50;
    double total = 0;
    for (const auto& stage : stages()) {
        const double ms = millisecondsOf([&] {
                              for (int i = 0; i < kRounds; ++i) stage.run(transcript);
                          }) /
                          kRounds;
        if (std::string_view(stage.name).starts_with("insertSentenceCommas (")) continue;
        total += ms;
        std::printf("  %-42s %.3f ms\n", stage.name, ms);
    }
    std::printf("  %-42s %.3f ms for %zu bytes\n", "all stages of this issue", total, transcript.size());
    RecordProperty("stagesMilliseconds", std::to_string(total));
    EXPECT_LT(total, 50.0);
}
