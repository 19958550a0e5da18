// vantrel-cli transcribe / stream: the recognition paths of a dictation, run on a sound file.
//   transcribe FILE  the file transcription used when the streaming text is not good enough
//   stream FILE      the file as the microphone, at its real pace, through capture and streaming
#include "cli/SoundFileLength.h"
#include "dictation/VoiceCommand.h"
#include "platform/Platform.h"
#include "platform/linux/audio/LinuxAudioEngine.h"
#include "platform/linux/audio/LinuxAudioServices.h"
#include "platform/linux/core/EventLoopMainQueue.h"
#include "platform/linux/core/LinuxPlatform.h"
#include "speech/AudioService.h"
#include "speech/FileTranscription.h"
#include "speech/TranscriptionService.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::cli {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kTranscribeUsage =
    "usage: vantrel-cli transcribe FILE [--deadline SECONDS]\n\n"
    "Transcribes a recording (WAVE or Core Audio Format) as a dictation's file transcription does:\n"
    "as one utterance up to the recognizer's limit (600 s), beyond it in overlapping pieces joined at\n"
    "a pause. Prints the text; timings go to standard error.\n";
constexpr const char* kStreamUsage =
    "usage: vantrel-cli stream FILE [--cold]\n\n"
    "Plays the file as the microphone at its real pace through capture and streaming recognition,\n"
    "printing each partial result with its time, then the final text. The recognizer is warmed up\n"
    "first, as the application does at launch, unless --cold is given.\n";

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

int usageError(const char* command, const std::string& message, const char* usage) {
    std::fprintf(stderr, "vantrel-cli %s: %s\n\n%s", command, message.c_str(), usage);
    return 2;
}

// The longest wait, in whole seconds, the monotonic clock can still count from now, with an hour
// to spare for the time the transcription takes to start.
double longestDeadline() {
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(platform::MonotonicTime::max() - Clock::now());
    return static_cast<double>(left.count() - 3600);
}

std::shared_ptr<platform::EventLoopMainQueue> installPlatform() {
    auto loop = std::make_shared<platform::EventLoopMainQueue>();
    platform::installLinuxPlatform(loop);
    platform::linux_audio::installLinuxAudioServices({.commandPhrases = VoiceCommand::spokenPhrases()});
    return loop;
}

// Asks every 20 ms whether the recognizer has warmed up, then begins. Each ask queues a copy of
// itself: nothing is left holding it once it has begun, and it holds nothing of the caller's
// stack but what lives as long as the loop runs.
struct AwaitWarmUp {
    platform::EventLoopMainQueue* loop;  // outlives every task queued on it
    std::shared_ptr<TranscriptionService> transcription;
    Clock::time_point warming;
    std::function<void()> begin;

    void operator()() const {
        if (!transcription->isWarmedUp()) {
            loop->asyncAfter(platform::Duration(0.02), *this);
            return;
        }
        std::fprintf(stderr, "recognizer warmed up in %.2f s\n", since(warming));
        begin();
    }
};

}  // namespace

int runTranscribeCommand(const std::vector<std::string>& args) {
    if (args.empty() || args[0] == "--help") return args.empty() ? usageError("transcribe", "missing FILE", kTranscribeUsage)
                                                                  : (std::fputs(kTranscribeUsage, stdout), 0);
    std::optional<double> deadline;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--deadline" && i + 1 < args.size()) {
            const std::string& text = args[++i];
            char* end = nullptr;
            deadline = std::strtod(text.c_str(), &end);
            if (text.empty() || !end || *end != '\0' || !(*deadline >= 0))
                return usageError("transcribe", "--deadline is a number of seconds, 0 or more", kTranscribeUsage);
            // The transcription counts its deadline on the monotonic clock: a wait past the clock's
            // end cannot be counted, and would overflow into a deadline long gone.
            const auto longest = longestDeadline();
            if (!(*deadline <= longest))
                return usageError("transcribe",
                                  "--deadline " + text + " is longer than the clock can count (at most " +
                                      std::to_string(static_cast<long long>(longest)) + " seconds)",
                                  kTranscribeUsage);
        } else {
            return usageError("transcribe", "unknown argument '" + args[i] + "'", kTranscribeUsage);
        }
    }
    const auto seconds = soundFileSeconds("transcribe", args[0]);
    if (!seconds) return 1;

    auto loop = installPlatform();
    auto service = std::make_shared<FileTranscription>(std::make_shared<TranscriptionService>());
    int status = 0;
    const auto started = Clock::now();
    auto done = [&](TranscriptionOutcome outcome) {
        platform::Platform::mainQueue().async([&, outcome = std::move(outcome)] {
            if (outcome.ok()) {
                std::printf("%s\n", outcome.value().c_str());
                std::fprintf(stderr, "%.2f s of audio transcribed in %.2f s (real-time factor %.3f)\n", *seconds,
                             since(started), since(started) / *seconds);
            } else {
                std::fprintf(stderr, "vantrel-cli transcribe: %s\n", outcome.errorDescription().c_str());
                status = 1;
            }
            loop->quit();
        });
    };
    if (deadline)
        service->transcribeRecordedFileWithDeadline(args[0], *deadline, done);
    else
        service->transcribeRecordedFile(args[0], done);
    loop->run();
    return status;
}

int runStreamCommand(const std::vector<std::string>& args) {
    if (args.empty() || args[0] == "--help") return args.empty() ? usageError("stream", "missing FILE", kStreamUsage)
                                                                  : (std::fputs(kStreamUsage, stdout), 0);
    bool cold = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--cold")
            cold = true;
        else
            return usageError("stream", "unknown argument '" + args[i] + "'", kStreamUsage);
    }
    const auto seconds = soundFileSeconds("stream", args[0]);
    if (!seconds) return 1;
    ::setenv(platform::linux_audio::LinuxAudioEngine::inputFileVariable, args[0].c_str(), 1);

    auto loop = installPlatform();
    auto transcription = std::make_shared<TranscriptionService>();
    auto audio = std::make_shared<AudioService>(
        [transcription](const platform::AudioBufferRef& buffer) { transcription->appendAudioBuffer(buffer); });

    int status = 0;
    Clock::time_point started;
    std::optional<Clock::time_point> audioEnded;
    auto finish = [&](int code) {
        if (auto url = audio->audioFileURL()) {
            std::error_code ignored;
            std::filesystem::remove(*url, ignored);  // the recording has served its purpose
        }
        status = code;
        loop->quit();
    };

    transcription->setOnPartialResult([&](const std::string& text) {
        platform::Platform::mainQueue().async([&, text] { std::printf("[%6.2fs] %s\n", since(started), text.c_str()); });
    });
    transcription->setOnFinalResult([&](const std::string& text) {
        platform::Platform::mainQueue().async([&, text] {
            const double latency = audioEnded ? since(*audioEnded) : 0.0;
            std::printf("final: %s\n", text.c_str());
            std::fprintf(stderr, "final result %.2f s after the end of the audio (%.2f s of audio)\n", latency, *seconds);
            finish(0);
        });
    });
    transcription->setOnStreamingError([&](const platform::SpeechRecognitionError& error) {
        platform::Platform::mainQueue().async([&, error] {
            std::fprintf(stderr, "vantrel-cli stream: %s\n", error.description().c_str());
            finish(1);
        });
    });

    auto begin = [&] {
        try {
            transcription->resetStreamingState();
            transcription->prepareSession(true);
            transcription->startStreaming(true);
            started = Clock::now();
            audio->startRecording();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "vantrel-cli stream: %s\n", e.what());
            transcription->cancelStreaming();
            audio->stopRecording();
            finish(1);
            return;
        }
        // The file ends, then the key goes up a moment later, as after the last word of a dictation.
        platform::Platform::mainQueue().asyncAfter(platform::Duration(*seconds + 0.3), [&] {
            audioEnded = Clock::now() - std::chrono::milliseconds(300);
            audio->stopRecording();
            transcription->endStreamingAudio();
        });
    };

    if (cold) {
        loop->async(begin);
    } else {
        transcription->preWarm();
        loop->async(AwaitWarmUp{loop.get(), transcription, Clock::now(), begin});
    }
    loop->run();
    return status;
}

}  // namespace vantrel::cli
