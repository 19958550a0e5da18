// vantrel-cli polish: the text a dictation pastes for a transcript read from standard input.
#include "app/AppSettings.h"
#include "app/SettingsEnumerations.h"
#include "dictation/session/PolishRouter.h"
#include "dictation/session/TextRoad.h"
#include "platform/Ascii.h"
#include "platform/Platform.h"
#include "platform/linux/core/EventLoopMainQueue.h"
#include "platform/linux/audio/LinuxAudioServices.h"
#include "platform/linux/core/LinuxPlatform.h"
#include "polish/IntelligenceContext.h"
#include "polish/PlatformEnglishSources.h"
#include "polish/RuleBasedPolisher.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::cli {
namespace {

constexpr const char* kUsage =
    "usage: vantrel-cli polish [--tone professional|casual|email] [--conciseness brief|standard|elaborate]\n"
    "                          [--jargon preserve|simplify|explain] [--rule-stage [--json]] [--repeat N]\n\n"
    "Reads a transcript on standard input and prints what a dictation of it pastes with the default\n"
    "settings and the rule-based polisher: its spoken editing commands applied, polished, cleaned up and\n"
    "checked by the safety net, as the dictation session does it. The options override those settings.\n"
    "--rule-stage prints the rule-based polisher's text alone; with --json, its text, appliedRules,\n"
    "warnings, stageTimings and confidence. --repeat N runs the same input N times and prints\n"
    "median_ms=<value> on standard error.\n";

int usageError(const std::string& message) {
    std::fprintf(stderr, "vantrel-cli polish: %s\n\n%s", message.c_str(), kUsage);
    return 2;
}

// The polisher logs a line per call; a measurement run keeps the user's log and journal out of it.
class SilentSystemLog final : public platform::SystemLog {
public:
    void write(std::string_view, std::string_view, platform::LogType, std::string_view) override {}
};

class NoLogFolderPaths final : public platform::Paths {
public:
    explicit NoLogFolderPaths(std::shared_ptr<platform::Paths> inner) : inner_(std::move(inner)) {}
    std::optional<std::filesystem::path> applicationSupport() const override { return std::nullopt; }
    std::filesystem::path caches() const override { return inner_->caches(); }
    std::filesystem::path documents() const override { return inner_->documents(); }
    std::filesystem::path temporary() const override { return inner_->temporary(); }

private:
    std::shared_ptr<platform::Paths> inner_;
};

void installQuietPlatform() {
    auto services =
        platform::makeLinuxServices(std::make_shared<platform::EventLoopMainQueue>(), {VANTREL_VERSION, {}});
    services.systemLog = std::make_shared<SilentSystemLog>();
    services.paths = std::make_shared<NoLogFolderPaths>(services.paths);
    platform::linux_audio::addLinuxLanguageSources(services);
    platform::Platform::install(services);
    // Each source is read when a transcript first needs it, so a line that needs neither reads
    // neither. The log is kept quiet: a source that cannot be read is said here instead.
    PlatformEnglishSources::Report report;
    report.cannotRead = [](const std::string& message) {
        std::fprintf(stderr, "vantrel-cli polish: %s\n", message.c_str());
    };
    RuleBasedPolisher::installShared(std::make_shared<RuleBasedPolisher>(
        std::make_shared<FixedPolishEnvironment>(),
        std::make_shared<PlatformEnglishSources>(services.englishSourceFiles, std::move(report))));
}

template <typename E>
std::optional<E> parseCase(const std::string& raw) {
    // Accept the stored display string ("Professional") and its lower-case form.
    for (const auto& [value, name] : RawValueCases<E>::cases) {
        const std::string lower = platform::asciiLowercased(name);
        if (raw == name || raw == lower) return value;
    }
    return std::nullopt;
}

struct Options {
    std::optional<RefinementTone> tone;
    std::optional<Conciseness> conciseness;
    std::optional<JargonHandling> jargon;
    bool ruleStage = false;
    bool json = false;
    int repeat = 1;
};

std::optional<Options> parse(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return std::nullopt;
            }
            return args[++i];
        };
        if (a == "--json") {
            o.json = true;
        } else if (a == "--rule-stage") {
            o.ruleStage = true;
        } else if (a == "--tone") {
            auto v = value();
            if (!v) return std::nullopt;
            if (!(o.tone = parseCase<RefinementTone>(*v))) error = "--tone must be professional, casual or email";
        } else if (a == "--conciseness") {
            auto v = value();
            if (!v) return std::nullopt;
            if (!(o.conciseness = parseCase<Conciseness>(*v)))
                error = "--conciseness must be brief, standard or elaborate";
        } else if (a == "--jargon") {
            auto v = value();
            if (!v) return std::nullopt;
            if (!(o.jargon = parseCase<JargonHandling>(*v))) error = "--jargon must be preserve, simplify or explain";
        } else if (a == "--repeat") {
            auto v = value();
            if (!v) return std::nullopt;
            try {
                std::size_t used = 0;
                o.repeat = std::stoi(*v, &used);
                if (used != v->size() || o.repeat < 1) error = "--repeat must be a positive number";
            } catch (const std::exception&) {
                error = "--repeat must be a positive number";
            }
        } else {
            error = "unknown argument '" + a + "'";
        }
        if (!error.empty()) return std::nullopt;
    }
    if (o.json && !o.ruleStage) {
        error = "--json describes the rule stage: use it with --rule-stage";
        return std::nullopt;
    }
    return o;
}

void printJson(const PolishResult& result) {
    nlohmann::ordered_json out;
    out["text"] = result.text;
    out["appliedRules"] = result.appliedRules;
    out["warnings"] = result.warnings;
    nlohmann::ordered_json timings = nlohmann::ordered_json::object();
    for (const auto& [label, ms] : result.stageTimings) timings[label] = ms;
    out["stageTimings"] = timings;
    out["confidence"] = result.confidence;
    std::printf("%s\n", out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

// The longest transcript polished, many hours of speech: the polisher's time grows with the text,
// about three seconds a megabyte on a busy machine, so this one answers within a few seconds. A larger one is refused at once, the limit named, so a script can split its text.
constexpr std::size_t kMaxTranscriptBytes = 1024 * 1024;

// The transcript on standard input, whole; why it cannot be, otherwise. An input that cannot be
// read (a folder, a closed descriptor) is no empty transcript, and a NUL byte would end the text
// everything after it passes through. Reading stops at the first NUL and once the limit is passed:
// an endless input (/dev/zero, a stream of text) is refused as soon as it shows what it is.
std::optional<std::string> readStandardInput(std::string& input) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            if (errno == EBADF) return std::string("standard input is closed: there is no transcript to read");
            return std::string("cannot read standard input: ") + std::strerror(errno);
        }
        const std::string_view chunk(buffer, static_cast<std::size_t>(got));
        if (const auto nul = chunk.find('\0'); nul != std::string_view::npos)
            return "standard input holds a NUL byte (byte " + std::to_string(input.size() + nul + 1) +
                   "): a transcript is text, and the words after it would be lost";
        input.append(chunk);
        if (input.size() > kMaxTranscriptBytes)
            return "standard input holds more than " + std::to_string(kMaxTranscriptBytes) +
                   " bytes: a transcript that long takes the polisher minutes; give it in parts of at most " +
                   std::to_string(kMaxTranscriptBytes) + " bytes (1 MiB)";
    }
    return std::nullopt;
}

}  // namespace

int runPolishCommand(const std::vector<std::string>& args) {
    if (std::find(args.begin(), args.end(), "--help") != args.end()) {
        std::printf("%s", kUsage);
        return 0;
    }
    std::string error;
    const auto options = parse(args, error);
    if (!options) return usageError(error);

    std::string input;
    if (const auto failure = readStandardInput(input)) {
        std::fprintf(stderr, "vantrel-cli polish: %s\n", failure->c_str());
        return 1;
    }
    installQuietPlatform();

    AppSettings settings;
    if (options->tone) settings.refinementTone = *options->tone;
    if (options->conciseness) settings.conciseness = *options->conciseness;
    if (options->jargon) settings.jargonHandling = *options->jargon;
    // What a dictation with these settings works from, where no application's own tone applies.
    PolishRequest request;
    request.settings = settings;
    request.context = IntelligenceContext::fromSettings(settings, settings.refinementTone);
    request.provider = PostProcessProvider::ruleBased;
    request.effectiveTone = settings.refinementTone;
    TextRoad::Checking checking{settings.autoCorrectHesitations, request.context};
    checking.cleanupContext.polishRewriteActionId.reset();
    const PolishRouter router(nullptr, nullptr, RuleBasedPolisher::shared());

    std::string text;
    std::optional<std::string> keptAsHeard;
    PolishResult ruleStage;
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(options->repeat));
    for (int i = 0; i < options->repeat; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (options->ruleStage) {
            ruleStage = RuleBasedPolisher::shared().polish(input, request.context);
            keptAsHeard = ruleStage.keptAsHeard;
        } else {
            auto pasted = TextRoad::run(input, request, checking, router).pasted;
            text = std::move(pasted.text);
            keptAsHeard = std::move(pasted.keptAsHeard);
        }
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    if (options->json)
        printJson(ruleStage);
    else
        std::printf("%s\n", (options->ruleStage ? ruleStage.text : text).c_str());
    // What a dictation of it would paste, so not a failure; but a script must not take the text
    // for a polished one.
    if (keptAsHeard)
        std::fprintf(stderr,
                     "vantrel-cli polish: the text is given as heard, unpolished: the polished text lost what was "
                     "said (%s)\n",
                     keptAsHeard->c_str());
    if (options->repeat > 1) {
        std::sort(times.begin(), times.end());
        const std::size_t n = times.size();
        const double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2.0;
        std::fprintf(stderr, "median_ms=%.4f\n", median);
    }
    return 0;
}

}  // namespace vantrel::cli
