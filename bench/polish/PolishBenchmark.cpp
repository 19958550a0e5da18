// The rule-based polisher on dictations of 10, 100 and 1,000 words and on 1 MiB of dictation with
// no mark: time per polish (median of the repetitions) and the stage that took longest on average;
// the number, date and question rules of the sentence stage on their own. The polisher reads
// clauses with the sources the application installs (the recognizer's n-gram model, WordNet).
#include "PolishCorpus.h"

#include "platform/linux/audio/LinuxAudioServices.h"
#include "platform/memory/MemoryPlatform.h"
#include "polish/PlatformEnglishSources.h"
#include "polish/RuleBasedPolisher.h"
#include "polish/SentenceFinishing.h"
#include "polish/SpokenNumbers.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

using namespace vantrel;

class SilentSystemLog final : public platform::SystemLog {
public:
    void write(std::string_view, std::string_view, platform::LogType, std::string_view) override {}
};

// The polisher logs a line per call: nothing is kept, so the log does not grow with the runs.
void installQuietPlatform() {
    static platform::memory::MemoryPlatform* memory = [] {
        auto* p = new platform::memory::MemoryPlatform();
        p->paths->setApplicationSupportAvailable(false);
        platform::Platform::update([](platform::Services& s) { s.systemLog = std::make_shared<SilentSystemLog>(); });
        return p;
    }();
    (void)memory;
}

// The application's polisher: read once, as at its start.
const RuleBasedPolisher& applicationPolisher() {
    static const RuleBasedPolisher* polisher = [] {
        platform::Services services;
        platform::linux_audio::addLinuxLanguageSources(services);
        return new RuleBasedPolisher(std::make_shared<FixedPolishEnvironment>(), quietEnglishSourcesOf(services));
    }();
    return *polisher;
}

void BM_RuleBasedPolish(benchmark::State& state) {
    installQuietPlatform();
    const std::string text = bench::dictationCorpus(static_cast<int>(state.range(0)));
    const RuleBasedPolisher& polisher = applicationPolisher();
    const IntelligenceContext context;
    benchmark::DoNotOptimize(polisher.polish(text, context));  // patterns compiled before timing

    std::map<std::string, double> stageTotals;
    std::int64_t runs = 0;
    for (auto _ : state) {
        PolishResult result = polisher.polish(text, context);
        benchmark::DoNotOptimize(result);
        for (const auto& [label, ms] : result.stageTimings) stageTotals[label] += ms;
        ++runs;
    }
    std::string slowest;
    double slowestMs = 0;
    for (const auto& [label, total] : stageTotals)
        if (total > slowestMs) {
            slowestMs = total;
            slowest = label;
        }
    const double mean = runs ? slowestMs / static_cast<double>(runs) : 0.0;
    state.SetLabel("slowest=" + slowest);
    state.counters["slowest_stage_ms"] = mean;
    state.counters["words"] = static_cast<double>(state.range(0));
}

BENCHMARK(BM_RuleBasedPolish)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A mebibyte of dictation with no mark at all, the longest text the command line is given: the
// clause reader and the long-text cut read every word of it.
void BM_RuleBasedPolishOneMebibyte(benchmark::State& state) {
    installQuietPlatform();
    const std::string words = bench::dictationCorpus(1000);
    std::string text;
    while (text.size() < (std::size_t{1} << 20)) text += words + ' ';
    text.resize(std::size_t{1} << 20);
    const RuleBasedPolisher& polisher = applicationPolisher();
    const IntelligenceContext context;
    for (auto _ : state) benchmark::DoNotOptimize(polisher.polish(text, context));
}

BENCHMARK(BM_RuleBasedPolishOneMebibyte)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The end of the sentence stage on sentences the number, date and time rules look at: spoken
// numbers written, the question found, names capitalised. Time per sentence.
void BM_NumbersDatesAndQuestions(benchmark::State& state) {
    const auto& sentences = bench::numbersAndDatesSentences();
    auto finish = [](const std::string& text) {
        return capitalizeSentence(detectQuestion(convertSpokenNumbers(Sentence{"", text, "", "", false})));
    };
    for (const auto& s : sentences) benchmark::DoNotOptimize(finish(s));  // patterns compiled before timing
    for (auto _ : state)
        for (const auto& s : sentences) benchmark::DoNotOptimize(finish(s));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(sentences.size()));
}

BENCHMARK(BM_NumbersDatesAndQuestions)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A filler said over and over: the cost per word must not grow with the length of the dictation.
void BM_RuleBasedPolishRepeatedFiller(benchmark::State& state) {
    installQuietPlatform();
    std::string text;
    for (std::int64_t i = 0; i < state.range(0); ++i) text += "uh ";
    const RuleBasedPolisher& polisher = applicationPolisher();
    const IntelligenceContext context;
    benchmark::DoNotOptimize(polisher.polish(text, context));
    for (auto _ : state) benchmark::DoNotOptimize(polisher.polish(text, context));
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_RuleBasedPolishRepeatedFiller)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
