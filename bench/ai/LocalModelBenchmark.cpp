// Load time and generation speed of the local-model service on a generated model of realistic
// shape, next to llama.cpp driven directly on the same model, prompt, sampler and thread count; and
// the process's resident memory before a load and after the unload.
//
// The model (about 420 MB, Q4_K weights, 32k vocabulary) is made on first run into
// <build>/bench/models and reused; VANTREL_BENCH_MODEL names another GGUF file instead.
#include "ai/LocalModelError.h"
#include "ai/LocalModelGenerationRules.h"
#include "ai/LocalModelService.h"
#include "ai/MemoryLocalModelSettings.h"
#include "ai/PolishInstructions.h"
#include "app/ProviderIds.h"
#include "platform/Platform.h"
#include "platform/linux/core/EventLoopMainQueue.h"
#include "platform/linux/core/LinuxPlatform.h"
#include "tinymodel/TinyModel.h"

#include <benchmark/benchmark.h>
#include <llama.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace vantrel;
namespace fs = std::filesystem;
namespace Rules = LocalModelGenerationRules;

// The cap passed to the service and the exact number of tokens the direct run samples; the token
// rates are computed from this constant, not from a count of what came back.
constexpr int kGeneratedTokens = 128;
constexpr const char* kTranscript =
    "so um I wanted to follow up on the meeting from yesterday about the quarterly budget and make sure "
    "everyone has the updated numbers before friday because the finance team needs them for the board "
    "review next week and uh if anything is missing please let me know as soon as you can thanks";

fs::path gModel;
std::unique_ptr<LocalModelService> gService;
// Holds the prompt before any chat template is applied. It has to be filled before a DirectModel
// is constructed, because the constructor tokenises it.
std::string gPrompt;

// Scans the kernel's status file word by word for the VmRSS key, whose value is in kB: "VmRSS:
// 524288 kB" gives 512. Returns 0 when the file can't be read or has no such key.
double residentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        // Skips the value and unit, so that the next word read is the key of the following line.
        std::string rest;
        std::getline(status, rest);
    }
    return 0;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// An environment value wins and is returned unchecked. Otherwise the file sits in a models folder
// beside the executable and is reused by name alone, so a change to the options below has no
// effect until the old file is deleted.
fs::path benchmarkModel(const char* argv0) {
    if (const char* given = std::getenv("VANTREL_BENCH_MODEL")) return given;
    const fs::path dir = fs::absolute(argv0).parent_path() / "models";
    const fs::path path = dir / "bench-realistic-q4k.gguf";
    if (fs::exists(path)) return path;
    fs::create_directories(dir);
    tinymodel::TinyModelOptions options;
    options.seed = 42;
    options.embeddingLength = 2048;
    options.layerCount = 12;
    options.headCount = 16;
    options.feedForwardLength = 5632;
    options.paddingTokens = 32000 - 261;
    options.weightType = tinymodel::WeightType::q4_k;
    options.name = "vantrel-bench";
    const auto start = std::chrono::steady_clock::now();
    const auto made = tinymodel::writeTinyModel(path, options);
    std::fprintf(stderr, "made %s: %.0f MB in %.1f s\n", path.c_str(), made.fileSize / 1048576.0, secondsSince(start));
    return path;
}

// llama.cpp on its own, as the service configures it: same context length, threads and sampler.
struct DirectModel {
    llama_model* model = nullptr;
    llama_context* context = nullptr;
    // Tokenised once in the constructor, so generate() spends its time on decoding and sampling
    // and none on the template.
    std::vector<llama_token> prompt;

    // Needs gPrompt filled and the platform installed. The thread count comes from the platform's
    // SystemInfo, so an override set in main reaches this side too.
    explicit DirectModel(const fs::path& path) {
        llama_model_params mp = llama_model_default_params();
        model = llama_model_load_from_file(path.c_str(), mp);
        llama_context_params cp = llama_context_default_params();
        cp.n_ctx = LocalModelService::kContextSize;
        const int threads = platform::Platform::systemInfo().processorCount();
        cp.n_threads = threads;
        cp.n_threads_batch = threads;
        context = llama_init_from_model(model, cp);
        const llama_vocab* vocab = llama_model_get_vocab(model);
        const auto messages = Rules::chatMessages(gPrompt, LocalModelTier::pro);
        llama_chat_message chat{"user", messages[0].content.c_str()};
        std::vector<char> text(16384);
        const int n = llama_chat_apply_template(llama_model_chat_template(model, nullptr), &chat, 1, true, text.data(),
                                                static_cast<int>(text.size()));
        // A token normally covers at least one byte, so the byte length plus 8 leaves room: 900
        // bytes give 908 slots, and the second resize trims them to the real count.
        prompt.resize(static_cast<std::size_t>(n) + 8);
        // The flags add no extra beginning token and turn the template's own markers into control
        // tokens instead of spelling them out as ordinary text.
        const int count = llama_tokenize(vocab, text.data(), n, prompt.data(), static_cast<int>(prompt.size()), false, true);
        prompt.resize(static_cast<std::size_t>(count));
    }
    // The context refers to the model, so it has to go first.
    ~DirectModel() {
        llama_free(context);
        llama_model_free(model);
    }

    // Works through the prompt and then samples exactly the given number of tokens, without
    // stopping at an end-of-text token, so calls do equal amounts of work.
    void generate(int tokens) {
        // Without this the prompt would be placed after the previous run's tokens and repeated
        // runs would in the end fill the context.
        llama_memory_clear(llama_get_memory(context), true);
        for (std::size_t at = 0; at < prompt.size(); at += Rules::kPromptChunkTokens) {
            // The last chunk may be shorter: with a chunk size of 100, a prompt of 250 tokens
            // would go in as 100, 100 and 50.
            const int count = static_cast<int>(std::min<std::size_t>(Rules::kPromptChunkTokens, prompt.size() - at));
            llama_decode(context, llama_batch_get_one(prompt.data() + at, count));
        }
        llama_sampler_chain_params sp = llama_sampler_chain_default_params();
        sp.no_perf = true;
        llama_sampler* chain = llama_sampler_chain_init(sp);
        // Samplers run in the order added: the three filters narrow the candidates, the
        // temperature reshapes what remains and the last stage draws the token.
        llama_sampler_chain_add(chain, llama_sampler_init_top_k(40));
        llama_sampler_chain_add(chain, llama_sampler_init_top_p(0.95f, 1));
        llama_sampler_chain_add(chain, llama_sampler_init_min_p(0.05f, 1));
        llama_sampler_chain_add(chain, llama_sampler_init_temp(Rules::kPolishTemperature));
        llama_sampler_chain_add(chain, llama_sampler_init_dist(LLAMA_DEFAULT_SEED));
        const llama_vocab* vocab = llama_model_get_vocab(model);
        std::string bytes;
        for (int i = 0; i < tokens; ++i) {
            // Index -1 reads the logits of the last decoded token: the end of the prompt on the
            // first pass, the previous sample afterwards.
            llama_token t = llama_sampler_sample(chain, context, -1);
            char piece[64];
            const int n = llama_token_to_piece(vocab, t, piece, sizeof piece, 0, false);
            if (n > 0) bytes.append(piece, static_cast<std::size_t>(n));
            llama_sampler_accept(chain, t);
            llama_decode(context, llama_batch_get_one(&t, 1));
        }
        benchmark::DoNotOptimize(bytes);
        llama_sampler_free(chain);
    }
};

// The service stops at its cap and reports the reply as cut short; the work done is the same.
void serviceGenerate() {
    try {
        benchmark::DoNotOptimize(gService->generate(gPrompt, kGeneratedTokens, Rules::kPolishTemperature));
    } catch (const LocalModelError&) {
    }
}

void BM_ServiceLoad(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        gService->loadModel(LocalModelTier::pro, false);
        // Manual time is what gets reported, and it is taken before the unload, which therefore
        // stays out of the figure.
        state.SetIterationTime(secondsSince(start));
        state.PauseTiming();
        gService->unloadModel();
        state.ResumeTiming();
    }
}

// Service and direct generation take turns within each iteration (the order alternating), so a
// change in the machine's load hits both alike.
void BM_GenerateServiceVsDirect(benchmark::State& state) {
    DirectModel direct(gModel);
    gService->loadModel(LocalModelTier::pro, false);
    direct.generate(kGeneratedTokens);  // warm-ups
    serviceGenerate();
    double serviceSeconds = 0;
    double directSeconds = 0;
    bool serviceFirst = false;
    for (auto _ : state) {
        double serviceTurn = 0;
        for (int turn = 0; turn < 2; ++turn) {
            // With serviceFirst false, turn 0 gives true == false, a direct run, and turn 1 gives
            // false == false, a service run; once the flag flips, the order is reversed.
            const bool service = (turn == 0) == serviceFirst;
            const auto start = std::chrono::steady_clock::now();
            if (service)
                serviceGenerate();
            else
                direct.generate(kGeneratedTokens);
            const double seconds = secondsSince(start);
            if (service)
                serviceTurn = seconds;
            else
                directSeconds += seconds;
        }
        serviceSeconds += serviceTurn;
        serviceFirst = !serviceFirst;
        state.SetIterationTime(serviceTurn);
    }
    const double tokens = static_cast<double>(kGeneratedTokens) * static_cast<double>(state.iterations());
    state.counters["service_tok_s"] = tokens / serviceSeconds;
    state.counters["direct_tok_s"] = tokens / directSeconds;
    // Above 1 the service is faster: 10 s direct against 12.5 s for the service gives 0.8.
    state.counters["service_vs_direct"] = directSeconds / serviceSeconds;
    gService->unloadModel();
}

BENCHMARK(BM_ServiceLoad)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
// An even number of iterations lets each side go first equally often, here four times.
BENCHMARK(BM_GenerateServiceVsDirect)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

// The machine's facts with another thread count (VANTREL_BENCH_THREADS), for the service and the
// direct run alike.
class ThreadCountOverride final : public platform::SystemInfo {
public:
    ThreadCountOverride(std::shared_ptr<platform::SystemInfo> real, int threads) : real_(std::move(real)), threads_(threads) {}
    std::string osName() const override { return real_->osName(); }
    std::string osVersionString() const override { return real_->osVersionString(); }
    platform::OsVersion osVersion() const override { return real_->osVersion(); }
    std::uint64_t physicalMemoryBytes() const override { return real_->physicalMemoryBytes(); }
    int processorCount() const override { return threads_; }
    std::string architecture() const override { return real_->architecture(); }
    std::filesystem::path executablePath() const override { return real_->executablePath(); }
    std::string bundleVersion() const override { return real_->bundleVersion(); }

private:
    std::shared_ptr<platform::SystemInfo> real_;
    int threads_;
};

}  // namespace

// The setup order matters: the scratch folder comes before the platform, the thread override
// before anything reads the count, and the model and prompt before the service and the benchmarks
// that use them.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Keep the benchmark's log lines out of the user's own Vantrel log.
    char folder[] = "/tmp/vantrel-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    ::setenv("XDG_DATA_HOME", folder, 1);
    ::setenv("XDG_CACHE_HOME", folder, 1);
    platform::installLinuxPlatform(std::make_shared<platform::EventLoopMainQueue>(), {"bench", {}});
    if (const char* threads = std::getenv("VANTREL_BENCH_THREADS")) {
        // atoi gives 0 for text that doesn't start with a number, so such a value keeps the
        // machine's real count.
        const int count = std::atoi(threads);
        if (count > 0)
            platform::Platform::update([count](platform::Services& services) {
                // The argument is evaluated before the assignment, so the override wraps the
                // SystemInfo it is about to replace.
                services.systemInfo = std::make_shared<ThreadCountOverride>(services.systemInfo, count);
            });
    }

    gModel = benchmarkModel(argv[0]);
    ::setenv(LocalModelService::kSmokeTestModelVariable, gModel.c_str(), 1);
    gPrompt = Rules::polishPrompt(kTranscript, polishInstruction(std::nullopt));

    LocalModelService::Dependencies deps;
    deps.settings = std::make_shared<MemoryLocalModelSettings>(LocalModelSettingsSnapshot{kLocalModelProviderId, true, "pro", true});
    deps.statusBox = std::make_shared<LocalModelStatusBox>();
    gService = std::make_unique<LocalModelService>(std::move(deps));

    // Resident memory around one load, generation and unload.
    const double idle = residentMegabytes();
    // These figures are taken before the registered benchmarks, whose loads and DirectModel would
    // change the idle reading.
    const auto loadStart = std::chrono::steady_clock::now();
    gService->loadModel(LocalModelTier::pro, false);
    const double firstLoad = secondsSince(loadStart);
    const double loaded = residentMegabytes();
    serviceGenerate();
    const double afterGeneration = residentMegabytes();
    gService->unloadModel();
    const double afterUnload = residentMegabytes();
    std::printf("model: %s (%.0f MB), threads %d, %d generated tokens per run\n", gModel.c_str(),
                fs::file_size(gModel) / 1048576.0, platform::Platform::systemInfo().processorCount(), kGeneratedTokens);
    std::printf("first load: %.3f s\n", firstLoad);
    std::printf("RSS: idle %.1f MB, loaded %.1f MB, after generation %.1f MB, after unload %.1f MB\n", idle, loaded,
                afterGeneration, afterUnload);
    std::fflush(stdout);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Destroyed before the scratch folder disappears; the error code keeps a failed removal from
    // throwing.
    gService.reset();
    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}
