// Stop-to-paste time of a whole dictation with the rule-based polisher and a recognizer whose final
// result is already in when the shortcut goes up. The session's own overhead is what remains once
// the polishing work (the polisher and the safety net's rule-based clean-up) is taken away.
#include "app/AppState.h"
#include "app/ProviderIds.h"
#include "dictation/session/DictationService.h"
#include "dictation/session/PolishRouter.h"
#include "dictation/session/SafetyNet.h"
#include "dictation/session/TextRoad.h"
#include "platform/memory/MemoryPlatform.h"
#include "polish/RuleBasedPolisher.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <string_view>

namespace vantrel {
namespace {

using Steady = std::chrono::steady_clock;

struct InstantSpeech : session::SpeechSession {
    Handlers handlers;
    void begin(Handlers h) override { handlers = std::move(h); }
    void endAudio() override {}
    void cancel() override {}
    RecognitionDiagnostics diagnostics() override { return {}; }
    void transcribeFile(const std::filesystem::path&, std::optional<double>, std::function<void(FileText)>) override {}
    void transcribeAcrossLocales(const std::filesystem::path&, double, std::function<void(std::string, std::string)>) override {}
};
struct NoCapture : session::Capture {
    void start() override {}
    void stop() override {}
    std::optional<std::filesystem::path> recordingFile() override { return std::nullopt; }
};
struct TimedPaster : session::Paster {
    Steady::time_point pastedAt;
    void paste(const std::string&, const session::PasteTarget&, std::function<void(PasteResult)> done) override {
        pastedAt = Steady::now();
        platform::Platform::mainQueue().async([done] { done(PasteResult::ok()); });
    }
};
struct NoHistory : session::HistorySink {
    void learnTerms(const std::string&) override {}
    void save(const session::HistoryRecord&) override {}
    void refreshRecent() override {}
};

std::string transcript(int words) {
    static const char* kWords[] = {"so", "we", "should", "send", "the", "quarterly", "report", "to", "the", "finance",
                                   "team", "before", "friday", "and", "then", "review", "it", "together", "next", "week"};
    std::string t;
    for (int i = 0; i < words; ++i) {
        t += kWords[i % 20];
        t += (i % 20 == 19) ? ". " : " ";
    }
    return t;
}

void BM_StopToPaste(benchmark::State& state) {
    platform::memory::MemoryPlatform platform;
    AppState appState;
    AppSettings settings = appState.settings();
    settings.postProcessProviderId = kRuleBasedProviderId;
    settings.audioFeedbackEnabled = false;
    appState.setSettings(settings);
    auto speech = std::make_shared<InstantSpeech>();
    auto paster = std::make_shared<TimedPaster>();
    DictationService::Dependencies d;
    d.speech = speech;
    d.capture = std::make_shared<NoCapture>();
    d.paster = paster;
    d.history = std::make_shared<NoHistory>();
    d.appState = &appState;
    d.recordTelemetry = [](LatencyTelemetryService::LatencyTraceSummary) {};
    auto service = DictationService::make(std::move(d));
    const std::string text = transcript(static_cast<int>(state.range(0)));
    RuleBasedPolisher::shared().polish(text, IntelligenceContext{});  // compiled patterns warm

    double totalMs = 0, polishMs = 0;
    for (auto _ : state) {
        service->startDictation();
        platform.loop->runUntilIdle();
        speech->handlers.partial(text);
        speech->handlers.final(text);
        platform.loop->runUntilIdle();
        const auto released = Steady::now();
        service->stopDictation();
        platform.loop->runUntilIdle();
        totalMs += std::chrono::duration<double, std::milli>(paster->pastedAt - released).count();

        // The same polishing work on its own: what the Parts make the session spend.
        const auto polishStart = Steady::now();
        PolishRequest request;
        request.text = text;
        request.settings = appState.settings();
        request.provider = PostProcessProvider::ruleBased;
        request.fieldKind = FocusedFieldKind::standard;
        PolishRouter router(nullptr, nullptr, RuleBasedPolisher::shared());
        const auto outcome = router.polish(request);
        auto context = IntelligenceContext::fromSettings(request.settings, request.settings.refinementTone);
        benchmark::DoNotOptimize(SafetyNet::apply({outcome.text, outcome.providerId, std::nullopt, text, true, context},
                                                  SafetyNet::standardChecks()));
        polishMs += std::chrono::duration<double, std::milli>(Steady::now() - polishStart).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["stopToPaste_ms"] = totalMs / n;
    state.counters["polish_ms"] = polishMs / n;
    state.counters["overhead_ms"] = (totalMs - polishMs) / n;
}
BENCHMARK(BM_StopToPaste)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

// The spoken commands of a long dictation, in kilobytes of text: take-backs said over and over, and
// the same phrase as words of ordinary sentences. The stage must grow with the text, not its square.
std::string repeated(std::string_view unit, std::size_t bytes) {
    std::string t;
    while (t.size() < bytes) t += unit;
    return t;
}

void BM_SpokenCommands(benchmark::State& state, std::string_view unit) {
    const std::string text = repeated(unit, static_cast<std::size_t>(state.range(0)) * 1024);
    for (auto _ : state) benchmark::DoNotOptimize(TextRoad::applyCommands(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK_CAPTURE(BM_SpokenCommands, takeBacks, std::string_view("scratch that "))
    ->Arg(10)->Arg(20)->Arg(80)->Arg(320)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpokenCommands, restatements, std::string_view("we need more paper scratch that we need toner "))
    ->Arg(10)->Arg(20)->Arg(80)->Arg(320)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpokenCommands, ordinarySentences, std::string_view("the horses scratch that fence every morning "))
    ->Arg(10)->Arg(20)->Arg(80)->Arg(320)->Unit(benchmark::kMillisecond);
// A dictated sentence end every few words: each is found, and placed in the text, once.
BENCHMARK_CAPTURE(BM_SpokenCommands, dictatedSentenceEnds,
                  std::string_view("we shipped the new release this morning period the team is happy period "))
    ->Arg(10)->Arg(20)->Arg(80)->Arg(160)->Arg(320)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel

BENCHMARK_MAIN();
