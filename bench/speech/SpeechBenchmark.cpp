// Speech recognition and capture costs on flite speech of 10 s and 60 s (made at start-up):
// decoder load and hint rebuild (without and with the command phrases), the decoder alone,
// pocketsphinx_continuous on the same file, the recognizer's file task, file transcription in
// pieces, streaming as fast as the decoder goes and at the capture's real pace (time from the end
// of the audio to the final result), and the capture path's cost per 1024-frame buffer.
#include "dictation/VoiceCommand.h"
#include "platform/linux/audio/FlitePronouncer.h"
#include "platform/linux/audio/LinuxAudioEngine.h"
#include "platform/linux/audio/PocketSphinxDecoder.h"
#include "platform/linux/audio/PocketSphinxRecognizer.h"
#include "platform/linux/audio/SndAudioFile.h"
#include "platform/memory/MemoryAudioEngine.h"
#include "platform/memory/MemoryPlatform.h"
#include "platform/memory/ScriptedSpeechRecognizer.h"
#include "speech/AudioService.h"
#include "speech/FileTranscription.h"
#include "speech/TranscriptionService.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <chrono>
#include <cstdio>
#include <map>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>

// Times speech decoding and audio capture with Google Benchmark. The benchmarks that need speech
// take it from one Corpus, built on first use and deleted at exit, and fetch it before their timed
// loop so that its cost stays out of the figures. Those that go through the recognizer or the
// services build a RealSpeechPlatform and pump its main loop until a callback reports the result,
// because nothing arrives while the loop stands still. All but the capture benchmark report manual
// wall time through SetIterationTime, and the decoding ones add counters relative to the audio's
// length. Decoders and services are loaded or warmed before the clock starts, except where loading
// is what is measured.
extern char** environ;

namespace fs = std::filesystem;
using namespace vantrel;
using namespace vantrel::platform;
using linux_audio::FlitePronouncer;
using linux_audio::PocketSphinxDecoder;
using linux_audio::PocketSphinxModel;
using linux_audio::SndAudioFile;
using WallClock = std::chrono::steady_clock;

namespace {

// Corpus speaks these in order and starts over after the last, so a change to the texts changes
// the audio behind every passage and makes figures incomparable with earlier runs.
const std::vector<std::string> kSentences = {
    "the quarterly numbers came in higher than expected",
    "sales grew in every region except the north",
    "two large customers delayed their orders until next year",
    "we should hire two more engineers before the end of the year",
    "the new office opens in march and the old one closes in april",
    "please review the budget and send me your comments by thursday",
    "we can discuss them in the meeting on friday afternoon",
    "the design team finished the first version of the new website",
    "customers asked for a simpler way to reset their passwords",
    "the support queue is shorter than it was a month ago",
};

// Turns a clock difference into fractional seconds, the unit SetIterationTime expects: 1500 ms
// becomes 1.5.
double seconds(WallClock::duration d) { return std::chrono::duration<double>(d).count(); }

// User and system time together. With 1.6 s of user and 0.7 s of system time the whole seconds
// give 1 and the microseconds 1300000, so the result is 2.3.
double cpuSeconds(const rusage& r) {
    return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}
// CPU time of this process so far, every thread included.
double processCpuSeconds() {
    rusage r{};
    // RUSAGE_SELF leaves child processes out, which is why runProgram reports a child's time
    // through wait4 instead. Callers take this value before and after the work and use the
    // difference.
    getrusage(RUSAGE_SELF, &r);
    return cpuSeconds(r);
}

// Runs a program with its standard output discarded; true when it exits with 0. `cpu` receives
// the CPU time the program used.
bool runProgram(const std::vector<std::string>& arguments, double* cpu = nullptr) {
    // The pointers borrow the strings of `arguments`, which outlive the call. The const_cast is
    // needed only because the spawn interface takes char*, and the closing nullptr marks the end
    // of the list.
    std::vector<char*> argv;
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 is opened on /dev/null in the child alone. Standard error is inherited, so a
    // program's complaints still show among the benchmark's output.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // The p variant looks the program up in PATH. A program that is not installed gives false,
    // either through a spawn error here or through a non-zero exit status below.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    rusage usage{};
    // wait4 both reaps the child and returns the resources of that one child, so earlier children
    // do not add to the figure.
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    // Set even when the program exits with an error, but left untouched when it could not be
    // spawned or waited for. Callers check the result before they use the time.
    if (cpu) *cpu = cpuSeconds(usage);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Reads the whole file in one go, with a buffer as large as the file's length, and returns the
// first channel only.
std::vector<float> samplesOf(const fs::path& file) {
    auto reader = SndAudioFile::openForReading(file);
    auto buffer = AudioPCMBuffer::make(reader->processingFormat(), static_cast<std::uint32_t>(reader->length()));
    reader->read(buffer, buffer.frameCapacity);
    return buffer.channels[0];
}

void writeFile(const fs::path& file, const std::vector<float>& samples, AudioContainer container) {
    AudioFileSettings settings;
    settings.container = container;
    settings.sampleRate = 16000;
    auto out = SndAudioFile::create(file, settings);
    auto buffer = AudioPCMBuffer::make({16000, 1}, static_cast<std::uint32_t>(samples.size()));
    buffer.channels[0] = samples;
    // Storing the samples does not say how many frames are valid. The frame length is set by hand
    // to the full capacity, which equals the number of samples, before the buffer is written.
    buffer.frameLength = buffer.frameCapacity;
    out->write(buffer);
}

// Speech of the wanted length: flite's sentences one after another, cut to size.
struct Passage {
    // Length of the audio, not of any processing. It is the divisor of the rtf counters: 2 s of
    // work on the 10 s passage gives 0.2.
    double seconds = 0;
    // The same samples are kept in three forms: a WAV file for the decoder, the command-line
    // program and the recognizer's file task, a CAF file for the dictation's file transcription,
    // and ready-made buffers for streaming and capture.
    fs::path wav;
    fs::path recording;
    std::vector<AudioBufferRef> buffers;
};

class Corpus {
public:
    // The static local is built by the first call, which runs flite and writes the files, so call
    // this outside a timed region. Its destructor removes the folder at normal exit.
    static Corpus& shared() {
        static Corpus corpus;
        return corpus;
    }
    // Only the lengths built in the constructor exist, 10 and 60. Another benchmark argument makes
    // at() throw, so a new length has to be added to the constructor's list as well.
    const Passage& passage(int length) { return passages_.at(length); }
    const fs::path& folder() const { return folder_; }

private:
    Corpus() {
        std::string pattern = (fs::temp_directory_path() / "vantrel-bench-speech-XXXXXX").string();
        // mkdtemp replaces the X characters inside `pattern` itself, so the string has to be
        // writable. The unique name keeps benchmarks running at the same time out of each other's
        // files.
        folder_ = ::mkdtemp(pattern.data());
        std::vector<float> speech;
        // Collects at least 61 s at 16 kHz, one second more than the longest passage, so that the
        // cuts below stay within the samples. A longer passage needs a higher bound here.
        for (std::size_t i = 0; speech.size() < 61 * 16000; ++i) {
            const auto wav = folder_ / ("sentence" + std::to_string(i % kSentences.size()) + ".wav");
            // The name repeats with the sentence index, so flite speaks a sentence once and later
            // rounds read the existing file again.
            if (!fs::exists(wav)) runProgram({"flite", "-voice", "rms", "-t", kSentences[i % kSentences.size()], "-o", wav.string()});
            const auto s = samplesOf(wav);
            speech.insert(speech.end(), s.begin(), s.end());
        }
        for (int length : {10, 60}) {
            Passage p;
            p.seconds = length;
            const std::vector<float> cut(speech.begin(), speech.begin() + length * 16000);
            p.wav = folder_ / ("speech" + std::to_string(length) + ".wav");
            p.recording = folder_ / ("recording_" + std::to_string(length) + ".caf");
            writeFile(p.wav, cut, AudioContainer::wave);
            writeFile(p.recording, cut, AudioContainer::caf);
            // Pieces of 1024 frames with a shorter last one. The 10 s passage has 160000 samples,
            // which gives 156 full pieces and one of 256, and the 60 s passage ends with a piece
            // of 512.
            for (std::size_t at = 0; at < cut.size(); at += 1024) {
                const std::vector<float> piece(cut.begin() + static_cast<std::ptrdiff_t>(at),
                                               cut.begin() + static_cast<std::ptrdiff_t>(std::min(at + 1024, cut.size())));
                p.buffers.push_back(memory::MemoryAudioEngine::buffer(piece, 16000));
            }
            passages_[length] = std::move(p);
        }
    }
    ~Corpus() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    fs::path folder_;
    std::map<int, Passage> passages_;
};

// Converts to the 16-bit samples the decoder takes. Clamping first keeps values beyond full scale
// from overflowing the cast: 1.2 becomes 32767, -1.0 becomes -32767 and 0.5 becomes 16384 after
// rounding.
std::vector<std::int16_t> pcm(const std::vector<float>& samples) {
    std::vector<std::int16_t> out(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        out[i] = static_cast<std::int16_t>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
    return out;
}

// The in-memory platform with the real recognizer and real files; results reach the manual main
// queue, which the benchmark runs while it waits.
struct RealSpeechPlatform {
    memory::MemoryPlatform p;
    std::shared_ptr<linux_audio::PocketSphinxRecognizer> recognizer = std::make_shared<linux_audio::PocketSphinxRecognizer>();

    RealSpeechPlatform() {
        // Replaces two services of the in-memory platform and leaves the rest as they are. It has
        // to run before a service or recognizer task is created that should use them.
        Platform::update([this](Services& s) {
            s.audioEngine = std::make_shared<linux_audio::LinuxAudioEngine>();
            s.speechRecognizer = recognizer;
        });
    }
    template <typename Pred>
    void pumpUntil(Pred done) {
        // There is no time limit, so `done` must be a condition that a callback is sure to meet,
        // on failure too. The 1 ms sleep leaves the processor to the decoder and makes measured
        // ends late by about that much.
        while (!done()) {
            p.loop->runUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Loads a decoder with the service's hints, as the launch's pre-warm does.
    void warm(TranscriptionService& service) {
        service.preWarm();
        pumpUntil([&] { return service.isWarmedUp(); });
    }
};

// A service whose sources supply no terms or settings of a user, so the figures do not depend on a
// dictation history.
std::shared_ptr<TranscriptionService> makeService() {
    return std::make_shared<TranscriptionService>(RecognitionSources{{}, {}, [] { return std::vector<std::string>{}; }, {}});
}

// The command phrases the application's decoders hear (argument 1), or none (0).
std::vector<std::string> commandPhrases(const benchmark::State& state) {
    return state.range(0) ? VoiceCommand::spokenPhrases() : std::vector<std::string>{};
}

void BM_DecoderLoad(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = WallClock::now();
        // Decoder and pronouncer are new in each iteration, so nothing loaded or looked up before
        // is reused through them. The time is taken while the decoder still exists, which keeps
        // its destruction out of the figure.
        PocketSphinxDecoder decoder(PocketSphinxModel::standard(), std::make_shared<FlitePronouncer>(),
                                    commandPhrases(state));
        state.SetIterationTime(seconds(WallClock::now() - start));
    }
}
BENCHMARK(BM_DecoderLoad)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_HintRebuild(benchmark::State& state) {
    PocketSphinxDecoder decoder(PocketSphinxModel::standard(), std::make_shared<FlitePronouncer>(),
                                commandPhrases(state));
    // The two lists share five words and differ in the others. Alternating between them means that
    // no call receives the list of the call before it; the four iterations apply a, b, a, b.
    const std::vector<std::string> a = {"SaaS", "Vantrel", "developers", "founders", "operators", "Zovi Ridi", "API"};
    const std::vector<std::string> b = {"JavaScript", "Mail", "SaaS", "Vantrel", "developers", "founders", "operators"};
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        const auto start = WallClock::now();
        decoder.applyHints(flip ? a : b);
        state.SetIterationTime(seconds(WallClock::now() - start));
    }
}
BENCHMARK(BM_HintRebuild)->Arg(0)->Arg(1)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DecoderAlone(benchmark::State& state) {
    const auto& passage = Corpus::shared().passage(static_cast<int>(state.range(0)));
    // Reading the file and converting the samples happen before the loop, as does applying the
    // hints, so the time covers the utterance alone.
    const auto samples = pcm(samplesOf(passage.wav));
    PocketSphinxDecoder decoder(PocketSphinxModel::standard(), std::make_shared<FlitePronouncer>());
    if (state.range(1)) decoder.applyHints({"SaaS", "Vantrel", "developers", "founders", "operators"});
    for (auto _ : state) {
        const auto start = WallClock::now();
        const double cpu = processCpuSeconds();
        decoder.startUtterance();
        for (std::size_t at = 0; at < samples.size(); at += 1024)
            decoder.process(samples.data() + at, std::min<std::size_t>(1024, samples.size() - at));
        benchmark::DoNotOptimize(decoder.endUtterance());
        const double elapsed = seconds(WallClock::now() - start);
        state.SetIterationTime(elapsed);
        state.counters["rtf"] = elapsed / passage.seconds;
        // Counts the CPU time of all threads, so it can exceed rtf when several work at once and
        // falls below it when the process waits.
        state.counters["cpu_rtf"] = (processCpuSeconds() - cpu) / passage.seconds;
    }
}
// Second argument: with the five fixed hints blended into the language model.
BENCHMARK(BM_DecoderAlone)->Args({10, 0})->Args({60, 0})->Args({10, 1})->Args({60, 1})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// pocketsphinx_continuous decodes the same file; its model load (timed on a tiny file) is taken
// off so that the figure compares decoding with decoding.
void BM_PocketsphinxContinuous(benchmark::State& state) {
    const auto& passage = Corpus::shared().passage(static_cast<int>(state.range(0)));
    const auto model = PocketSphinxModel::standard();
    // Each run overwrites this with its own child's CPU time, so the load's value must be copied
    // before the passage is run.
    double cpu = 0;
    auto run = [&](const fs::path& wav) {
        const auto start = WallClock::now();
        const bool ok = runProgram({"pocketsphinx_continuous", "-infile", wav.string(), "-hmm", model.acousticModel.string(),
                                    "-lm", model.languageModel.string(), "-dict", model.dictionary.string(), "-bestpath",
                                    "yes", "-logfn", "/dev/null"},
                                   &cpu);
        return ok ? seconds(WallClock::now() - start) : -1.0;
    };
    const auto tiny = Corpus::shared().folder() / "tiny.wav";
    // 3200 zero samples are 0.2 s of silence, so a run on this file is nearly all start-up and
    // model load.
    if (!fs::exists(tiny)) writeFile(tiny, std::vector<float>(3200, 0.0f), AudioContainer::wave);
    for (auto _ : state) {
        const double load = run(tiny);
        const double loadCpu = cpu;
        const double total = run(passage.wav);
        // A negative time is run's mark for failure. SkipWithError does not leave the function by
        // itself, hence the return, which also keeps the -1 out of the subtraction.
        if (load < 0 || total < 0) {
            state.SkipWithError("pocketsphinx_continuous is not installed (Debian package pocketsphinx)");
            return;
        }
        // With a load of 0.5 s and a total of 3.5 s, 3.0 s are reported, an rtf of 0.3 for the 10
        // s passage.
        state.SetIterationTime(total - load);
        state.counters["rtf"] = (total - load) / passage.seconds;
        state.counters["cpu_rtf"] = (cpu - loadCpu) / passage.seconds;
        state.counters["load_s"] = load;
    }
}
BENCHMARK(BM_PocketsphinxContinuous)->Arg(10)->Arg(60)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The recognizer's own file task on the whole file (one request, a loaded decoder, no hints):
// what the wrapper adds to the decoder.
void BM_RecognizerFileTask(benchmark::State& state) {
    const auto& passage = Corpus::shared().passage(static_cast<int>(state.range(0)));
    RealSpeechPlatform real;
    auto english = real.recognizer->recognizer("en-US");
    auto runOnce = [&] {
        SpeechURLRecognitionRequest request;
        request.url = passage.wav;
        request.options.shouldReportPartialResults = false;
        bool done = false;
        // An error ends the wait as well as a final result does; otherwise a failed task would
        // keep the pump running forever. The handler refers to the local `done`, which stays alive
        // because this function does not return until it is set.
        english->recognitionTask(request, [&](const auto& result, const auto& error) { done = error || (result && result->isFinal); });
        real.pumpUntil([&] { return done; });
    };
    runOnce();  // loads the decoder
    for (auto _ : state) {
        const auto start = WallClock::now();
        const double cpu = processCpuSeconds();
        runOnce();
        const double elapsed = seconds(WallClock::now() - start);
        state.SetIterationTime(elapsed);
        state.counters["rtf"] = elapsed / passage.seconds;
        state.counters["cpu_rtf"] = (processCpuSeconds() - cpu) / passage.seconds;
    }
}
BENCHMARK(BM_RecognizerFileTask)->Arg(10)->Arg(60)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The dictation's file transcription: a warm recognizer, pieces of at most 12 s beyond 8 s.
void BM_FileTranscription(benchmark::State& state) {
    const auto& passage = Corpus::shared().passage(static_cast<int>(state.range(0)));
    RealSpeechPlatform real;
    auto service = makeService();
    // Warming comes before the loop so that the decoder's load does not count as transcription
    // time.
    real.warm(*service);
    auto files = std::make_shared<FileTranscription>(service);
    for (auto _ : state) {
        std::optional<TranscriptionOutcome> outcome;
        const auto start = WallClock::now();
        const double cpu = processCpuSeconds();
        // The outcome arrives through the main loop, so the optional stays empty until the pump
        // below has run the callback. Success and failure both fill it, and a failure is reported
        // after the counters are set.
        files->transcribeRecordedFile(passage.recording, [&](TranscriptionOutcome o) { outcome = std::move(o); });
        real.pumpUntil([&] { return outcome.has_value(); });
        const double elapsed = seconds(WallClock::now() - start);
        state.SetIterationTime(elapsed);
        state.counters["rtf"] = elapsed / passage.seconds;
        state.counters["cpu_rtf"] = (processCpuSeconds() - cpu) / passage.seconds;
        if (!outcome->ok()) state.SkipWithError(outcome->errorDescription().c_str());
    }
}
BENCHMARK(BM_FileTranscription)->Arg(10)->Arg(60)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Streaming: buffers handed over as the capture would (`realPace`) or as fast as possible, the
// segment clock moving with the audio; measured to the final result.
void streaming(benchmark::State& state, bool realPace) {
    const auto& passage = Corpus::shared().passage(static_cast<int>(state.range(0)));
    RealSpeechPlatform real;
    auto service = makeService();
    real.warm(*service);
    for (auto _ : state) {
        bool final = false;
        // The callback refers to this iteration's flag and has to be set anew in each one. It is
        // in place before streaming starts, so a result cannot come before there is someone to
        // receive it.
        service->setOnFinalResult([&](const std::string&) { final = true; });
        service->resetStreamingState();
        service->prepareSession(true);
        const auto start = WallClock::now();
        const double cpu = processCpuSeconds();
        service->startStreaming(true);
        double audioTime = 0;
        for (const auto& buffer : passage.buffers) {
            service->appendAudioBuffer(buffer);
            const Duration length(buffer->frameLength / buffer->format.sampleRate);
            // Moves the platform's clock by the buffer's length, 0.064 s for 1024 frames at 16
            // kHz. Timers of the service thus follow the audio even when the buffers are handed
            // over faster than real time.
            real.p.loop->advance(length);
            audioTime += length.count();
            // Sleeps until a moment counted from the start instead of for one buffer's length, so
            // time spent on earlier buffers does not add up to a growing delay.
            if (realPace) std::this_thread::sleep_until(start + std::chrono::duration_cast<WallClock::duration>(Duration(audioTime)));
        }
        // Taken before the audio is ended, so final_after_end_s includes the closing call. At real
        // pace this is the telling figure, because rtf then contains the whole length of the audio
        // and cannot fall below about 1.
        const auto ended = WallClock::now();
        service->endStreamingAudio();
        real.pumpUntil([&] { return final; });
        const double elapsed = seconds(WallClock::now() - start);
        state.SetIterationTime(elapsed);
        state.counters["rtf"] = elapsed / passage.seconds;
        state.counters["final_after_end_s"] = seconds(WallClock::now() - ended);
        state.counters["cpu_rtf"] = (processCpuSeconds() - cpu) / passage.seconds;
        state.counters["segments"] = service->streamingDiagnostics().finalizedSegmentCount;
    }
}
void BM_StreamingFast(benchmark::State& state) { streaming(state, false); }
void BM_StreamingRealPace(benchmark::State& state) { streaming(state, true); }
BENCHMARK(BM_StreamingFast)->Arg(10)->Arg(60)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamingRealPace)->Arg(10)->Arg(60)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Files through libsndfile, buffers from the test engine: the capture path's own work per buffer
// (level, hand-off to the streaming request, 16-bit write of the recording).
class CaptureFiles final : public AudioEngine {
public:
    std::shared_ptr<CaptureEngine> makeCaptureEngine() override { return engines.makeCaptureEngine(); }
    std::unique_ptr<AudioFile> createFile(const fs::path& url, const AudioFileSettings& s) override {
        return SndAudioFile::create(url, s);
    }
    std::unique_ptr<AudioFile> openFile(const fs::path& url) override { return SndAudioFile::openForReading(url); }
    // Public because the benchmark sets the input format on it and fetches the engine that the
    // recording started.
    memory::MemoryAudioEngine engines;
};

void BM_CaptureBuffer(benchmark::State& state) {
    memory::MemoryPlatform p;
    auto files = std::make_shared<CaptureFiles>();
    auto scripted = std::make_shared<memory::ScriptedSpeechRecognizer>();
    Platform::update([&](Services& s) {
        s.audioEngine = files;
        s.speechRecognizer = scripted;
    });
    auto transcription = makeService();
    auto audio = std::make_shared<AudioService>([&](const AudioBufferRef& b) { transcription->appendAudioBuffer(b); });
    transcription->prepareSession(true);
    transcription->startStreaming(true);
    // The format is set before recording starts, and the engine is fetched after it, since
    // lastEngine should be the one this recording uses.
    files->engines.setInputFormat(AudioFormat{16000, 1});
    audio->startRecording();
    auto engine = files->engines.lastEngine();
    const auto& speech = Corpus::shared().passage(10).buffers;
    std::size_t i = 0;
    bool ended = false;
    for (auto _ : state) {
        // The 157 buffers of the 10 s passage are delivered round and round, so the benchmark can
        // run for as many iterations as the library chooses.
        engine->deliver(speech[i++ % speech.size()]);
        // Every 64 buffers, about 4.1 s of audio, the queued work and the request's audio are
        // taken away with the timer paused. Without this both could pile up over a long run and
        // memory growth would colour the figure.
        if (i % 64 == 0) {  // what the recognizer's thread and the main loop would take away meanwhile
            state.PauseTiming();
            p.loop->runUntilIdle();
            scripted->lastBufferTask()->bufferRequest()->take(ended);
            state.ResumeTiming();
        }
    }
    audio->stopRecording();
    // The recording lies outside the corpus folder's care, so it is removed here once recording
    // has stopped.
    if (auto url = audio->audioFileURL()) fs::remove(*url);
    // One buffer holds 64 ms of audio at 16 kHz: the share of one core the capture path takes.
    state.counters["buffers_per_s_of_core"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CaptureBuffer)->Unit(benchmark::kMicrosecond);

}  // namespace

// Supplies main, which reads the library's command-line options, such as a filter by name, and
// runs the benchmarks registered above.
BENCHMARK_MAIN();
