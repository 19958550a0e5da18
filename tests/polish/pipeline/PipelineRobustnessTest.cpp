#include "PipelineFuzzChecks.h"

#include "platform/memory/MemoryPlatform.h"
#include "polish/RuleBasedPolisher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

using namespace vantrel;

namespace {

std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// The fuzz target's seed corpus: one input per file.
std::vector<std::string> seedCorpus() {
    std::vector<std::string> out;
    const char* root = std::getenv("VANTREL_SOURCE_DIR");
    if (!root) return out;
    const std::filesystem::path dir = std::filesystem::path(root) / "fuzz" / "corpus";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        out.push_back(s.str());
    }
    return out;
}

// Texts built to make the pipeline's own patterns and scans work hard, about 300 words each.
std::vector<std::string> adversarialTexts() {
    return {
        repeated("their there they're your you're ", 60),
        repeated("its it's to to to ", 60),
        repeated("twenty five hundred and ", 75),
        repeated("one point ", 150),
        repeated("quarter to quarter past ", 75),
        repeated("firstly secondly thirdly ", 100),
        repeated("need to a, b, and ", 60),
        repeated("was made by was built by ", 60),
        repeated("etc. ", 300),
        repeated("kind of sort of just ", 75),
        repeated("he don't she don't ", 75),
        repeated("turn of cut of ", 100),
        repeated("I've we've 've ", 100),
        repeated("bandwidth pipeline leverage ", 100),
        repeated("buy-in stakeholders ", 150),
        repeated("Please could you can you. ", 60),
        repeated("Hi Sam, ", 150),
        repeated("is it, right ", 100),
        repeated("a - b -- c ... ", 75),
        repeated("\n\n\n ", 200),
        repeated("$1 \\1 ", 150),
        repeated("from two thirty to three fifteen to ", 40),
        repeated("went up by two thousand ten thousand ", 50),
        repeated("on friday may march ", 75),
    };
}

const std::vector<std::string>& pieces() {
    static const std::vector<std::string> all{
        "um", "uh", "like", "you know", "their", "there", "they're", "your", "you're", "its", "it's", "to", "too",
        "then", "than", "affect", "effect", "accept", "advice", "loose", "teh", "dont", "gonna", "ve", "I've",
        "tree", "den", "turn of", "one", "two", "twenty", "five", "hundred", "thousand", "point", "dollars",
        "percent", "quarter", "past", "o'clock", "noon", "pm", "3:30pm", "half", "firstly", "secondly",
        "thirdly", "need to", "the following:", "however", "he said", "was written by", "Sam", "the team",
        "etc.", "kind of", "just", "basically", "leverage", "pipeline", "ping", "buy-in", "stakeholders",
        "Please", "could you", "Hi Sam,", "thanks", "he don't", "an hour", "real quick", "right", "isn't it",
        ",", ".", "?", "!", "...", "—", "-", "(", ")", "\n", "\t", "https://example.com/a?b=1", "bob@example.com",
        "Acme", "C++", "kubectl", "NASA", "iPhone", "\"quoted\"", "'", "¤", "\uE000", "\xFF", "e\u0301", "中文",
        "$1", "\\", "march", "may", "august", "friday", "by", "from", "at", "avenue", "fifth",
    };
    return all;
}

std::string randomText(std::mt19937& rng) {
    const auto& p = pieces();
    const int count = 1 + static_cast<int>(rng() % 40);
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && rng() % 6 != 0) out += ' ';
        out += p[rng() % p.size()];
    }
    return out;
}

double threadMilliseconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

class PipelineRobustness : public ::testing::Test {
protected:
    platform::memory::MemoryPlatform platform;
};

TEST_F(PipelineRobustness, SeedsAdversarialAndPseudoRandomTextsKeepEveryInvariant) {
    std::vector<std::string> corpus = seedCorpus();
    for (auto& t : adversarialTexts()) corpus.push_back(std::move(t));
    for (const auto& p : pieces()) corpus.push_back(p);
    corpus.push_back("");
    std::mt19937 rng(20260314u);
    for (int i = 0; i < 400; ++i) corpus.push_back(randomText(rng));
    for (const auto& input : corpus) {
        const auto failure = fuzz::checkRuleBasedPipeline(input);
        EXPECT_FALSE(failure.has_value()) << *failure << "\ninput: " << input;
    }
}

TEST_F(PipelineRobustness, AdversarialTextsStayFast) {
    // Processor time of this thread, so the bound holds however busy the machine is.
    constexpr double kBudgetMilliseconds = 250.0;
    const RuleBasedPolisher polisher;
    polisher.polish("warm up the pattern cache", IntelligenceContext{});
    for (const auto& input : adversarialTexts()) {
        const double start = threadMilliseconds();
        polisher.polish(input, IntelligenceContext{});
        const double ms = threadMilliseconds() - start;
        EXPECT_LT(ms, kBudgetMilliseconds) << input.substr(0, 40);
    }
}

}  // namespace
