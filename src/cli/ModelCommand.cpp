// vantrel-cli model: polishes text with a GGUF model through the local-model service, downloads a
// tier, makes a tiny test model.
#include "ai/GGUFDownloadError.h"
#include "ai/GGUFModelDownloader.h"
#include "ai/LocalModelService.h"
#include "ai/MemoryLocalModelSettings.h"
#include "app/ProviderIds.h"
#include "platform/Platform.h"
#include "platform/PrivateFolders.h"
#include "platform/linux/core/EventLoopMainQueue.h"
#include "platform/linux/core/LinuxPlatform.h"
#include "platform/linux/net/CurlUrlDownloader.h"
#include "polish/IntelligenceContext.h"
#include "rewrite/actions/RewriteAction.h"
#include "tinymodel/TinyModel.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::cli {
namespace {

namespace fs = std::filesystem;

// Runs the model subcommands of the command-line tool: polishing one text with a given GGUF file,
// downloading a tier's model and writing a tiny model. runModelCommand picks a handler by the
// first argument, and each handler puts its arguments through the shared parse and checks them
// before it touches the platform, the network or a file. generate and download then need
// installPlatform to have run before they use the model service or the downloader, while makeTiny
// goes straight to the writer. Results go to standard output, and timings, progress and errors to
// standard error. The exit status is 0 for success, 1 for work that failed and 2 for a wrong
// command line.
constexpr const char* kUsage =
    "usage: vantrel-cli model generate --model FILE [--tier lite|pro] [--action ID] TEXT\n"
    "       vantrel-cli model download --tier lite|pro [--base-url URL] [--dest DIR] [--sha256 HEX]\n"
    "       vantrel-cli model make-tiny OUT.gguf [--script TEXT] [--seed N]\n\n"
    "generate  polishes TEXT with the GGUF file as the given tier (pro unless told) through the\n"
    "          local-model service and prints the result; timings go to standard error.\n"
    "download  fetches the tier's model from the model hub (or --base-url) into DIR/model.gguf\n"
    "          (the tier's own folder without --dest), verified against the tier's published\n"
    "          SHA-256 (or --sha256); Ctrl-C cancels and keeps an older model.\n"
    "make-tiny writes a tiny random model, or one that always answers --script.\n";

// Returns the exit status, so a handler can report a wrong command line and leave in one
// statement.
int usageError(const std::string& message) {
    std::fprintf(stderr, "vantrel-cli model: %s\n\n%s", message.c_str(), kUsage);
    return 2;
}

// Options ("--name value", each once) and the remaining positional arguments.
struct Arguments {
    // Keys keep their leading dashes, so lookups use "--tier", not "tier".
    std::map<std::string, std::string> options;
    std::vector<std::string> positional;
};

// Returns nothing and sets error on the first bad argument. For generate --model m.gguf hello it
// gives the option --model with m.gguf and the single positional hello. Whether a required option
// is present, and how many positionals there are, is left to the caller.
std::optional<Arguments> parse(const std::vector<std::string>& args, const std::vector<std::string>& allowed,
                               std::string& error) {
    Arguments out;
    // Starts at 1 because args[0] is the subcommand's own name.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Only a leading double dash marks an option, so "-x" counts as positional, while a TEXT
        // that starts with "--" is taken for an option.
        if (arg.rfind("--", 0) != 0) {
            out.positional.push_back(arg);
            continue;
        }
        if (std::find(allowed.begin(), allowed.end(), arg) == allowed.end()) {
            error = "unknown option '" + arg + "'";
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            error = "option '" + arg + "' needs a value";
            return std::nullopt;
        }
        // The word after an option is its value whatever it looks like, even another "--name".
        // emplace leaves an existing entry alone and reports false, which is how a repeated option
        // is noticed.
        if (!out.options.emplace(arg, args[++i]).second) {
            error = "option '" + arg + "' given twice";
            return std::nullopt;
        }
    }
    return out;
}

// An option given with an empty value comes back as an empty string, not as absent, so callers
// must still check the content.
std::optional<std::string> option(const Arguments& a, const char* name) {
    auto it = a.options.find(name);
    return it == a.options.end() ? std::nullopt : std::optional<std::string>(it->second);
}

// Without --tier this falls back to the pro tier, and error is written only when the name is not
// recognised. A command that must not fall back, like download, has to test for the option first.
std::optional<LocalModelTier> tierOption(const Arguments& a, std::string& error) {
    const std::string raw = option(a, "--tier").value_or(std::string(kProTierName));
    auto tier = localModelTierFromRawValue(raw);
    if (!tier) error = "--tier must be lite or pro, not '" + raw + "'";
    return tier;
}

// The command line runs without the application: this machine's services around a main loop that
// never runs (status and settings updates posted to it are simply dropped at exit).
void installPlatform() {
    // A platform that is already installed is kept. The logic_error from current() is taken to
    // mean that there is none yet, and only then are the Linux services installed.
    try {
        platform::Platform::current();
    } catch (const std::logic_error&) {
        platform::installLinuxPlatform(std::make_shared<platform::EventLoopMainQueue>(), {VANTREL_VERSION, {}});
    }
    platform::Platform::update([](platform::Services& s) {
        if (!s.urlDownloader) s.urlDownloader = std::make_shared<platform::linux_net::CurlUrlDownloader>();
    });
}

// Uses the steady clock, so a change of the system time during a run cannot distort a measured
// duration.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int generate(const std::vector<std::string>& args) {
    std::string error;
    const auto a = parse(args, {"--model", "--tier", "--action"}, error);
    if (!a) return usageError(error);
    const auto model = option(*a, "--model");
    if (!model) return usageError("generate needs --model FILE");
    if (a->positional.size() != 1) return usageError("generate needs exactly one TEXT");
    const auto tier = tierOption(*a, error);
    if (!tier) return usageError(error);
    IntelligenceContext context;
    if (const auto action = option(*a, "--action")) {
        if (!rewriteActionFromRawValue(*action)) {
            std::string ids;
            // Joins the known ids with commas, putting the separator before each id but the first.
            for (const auto& info : kRewriteActions) ids += std::string(ids.empty() ? "" : ", ") + std::string(info.id);
            return usageError("unknown action '" + *action + "' (one of " + ids + ")");
        }
        context.polishRewriteActionId = *action;
    }
    std::error_code ec;
    // With the error_code overload a path that cannot be examined gives false instead of throwing,
    // so it ends in the same message as a missing file or a folder.
    if (!fs::is_regular_file(*model, ec)) {
        std::fprintf(stderr, "vantrel-cli model: no model file at %s\n", model->c_str());
        return 1;
    }

    installPlatform();
    // The service loads whatever this variable names, for every tier.
    ::setenv(LocalModelService::kSmokeTestModelVariable, fs::absolute(*model).c_str(), 1);
    LocalModelService::Dependencies deps;
    deps.settings = std::make_shared<MemoryLocalModelSettings>(
        LocalModelSettingsSnapshot{kLocalModelProviderId, true, std::string(tierName(*tier)), true});
    deps.statusBox = std::make_shared<LocalModelStatusBox>();
    LocalModelService service(std::move(deps));
    try {
        const auto loadStart = std::chrono::steady_clock::now();
        // Loading is a separate call ahead of polishText so that the two durations can be reported
        // apart.
        service.loadModel(*tier, false);
        const double loadSeconds = secondsSince(loadStart);
        const auto polishStart = std::chrono::steady_clock::now();
        const std::string result = service.polishText(a->positional[0], context);
        std::fprintf(stderr, "load %.3f s, polish %.3f s\n", loadSeconds, secondsSince(polishStart));
        std::printf("%s\n", result.c_str());
        return 0;
    } catch (const LocalModelError& e) {
        std::fprintf(stderr, "vantrel-cli model: %s (%s)\n", e.description().c_str(), e.caseName().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vantrel-cli model: %s\n", e.what());
    }
    // Both handlers above fall through to here, so a failed load or polish ends with status 1 and
    // nothing on standard output.
    return 1;
}

int download(const std::vector<std::string>& args) {
    std::string error;
    const auto a = parse(args, {"--tier", "--base-url", "--dest", "--sha256"}, error);
    if (!a) return usageError(error);
    if (!a->positional.empty()) return usageError("download takes no positional arguments");
    if (!option(*a, "--tier")) return usageError("download needs --tier lite|pro");
    const auto tier = tierOption(*a, error);
    if (!tier) return usageError(error);
    ModelHub hub;
    if (auto base = option(*a, "--base-url")) {
        // rfind with position 0 is a prefix test. It also rejects an empty value, which the call
        // to back() below relies on.
        if (base->rfind("https://", 0) != 0 && base->rfind("http://", 0) != 0)
            return usageError("--base-url must be an http or https address");
        hub.baseURL = base->back() == '/' ? *base : *base + "/";
    }
    if (auto digest = option(*a, "--sha256")) {
        // 64 hexadecimal digits are the 32 bytes of a SHA-256. Only the digest of the chosen tier
        // is replaced below.
        if (digest->size() != 64 || digest->find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return usageError("--sha256 needs 64 hexadecimal digits");
        (*tier == LocalModelTier::lite ? hub.liteSHA256 : hub.proSHA256) = *digest;
    }

    // Ctrl-C cancels the download (the older model stays) instead of killing the process midway.
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    // Must come before any thread is started here: new threads inherit the mask, and sigwait needs
    // the signal blocked, or SIGINT could still take its default action and end the process.
    pthread_sigmask(SIG_BLOCK, &interrupt, nullptr);

    installPlatform();
    const fs::path folder = option(*a, "--dest") ? fs::path(*option(*a, "--dest")) : LocalModelService::modelDirectory(*tier);
    std::error_code ec;
    // The folder is made before the watcher starts, so this early return leaves no running thread
    // behind; destroying a std::thread that is still joinable terminates the process.
    if (!platform::createPrivateFolders(folder, ec)) {
        std::fprintf(stderr, "vantrel-cli model: cannot create %s: %s\n", folder.c_str(), ec.message().c_str());
        return 1;
    }
    const auto token = CancellationToken::make();
    // Waits for a single SIGINT and turns it into a cancel on the token that the download below
    // was given. The token and the signal set are captured by value.
    std::thread watcher([interrupt, token] {
        int signal = 0;
        sigwait(&interrupt, &signal);
        token->cancel();
    });
    int status = 1;
    try {
        std::fprintf(stderr, "downloading %s from %s\n", std::string(tierName(*tier)).c_str(), hub.url(*tier).c_str());
        // The carriage return redraws the progress on one line: a fraction of 0.425 shows as
        // 42.5%. The line feed after the call ends that line.
        GGUFModelDownloader::download(
            *tier, folder / kModelFileName,
            [](double fraction) { std::fprintf(stderr, "\rprogress %5.1f%%", fraction * 100.0); }, hub, token);
        std::fprintf(stderr, "\n");
        std::printf("%s\n", (folder / kModelFileName).c_str());
        status = 0;
    } catch (const GGUFDownloadError& e) {
        std::fprintf(stderr, "\nvantrel-cli model: %s\n", e.description().c_str());
    }
    // Wake the watcher so it can be joined.
    pthread_kill(watcher.native_handle(), SIGINT);
    watcher.join();
    return status;
}

int makeTiny(const std::vector<std::string>& args) {
    std::string error;
    const auto a = parse(args, {"--script", "--seed"}, error);
    if (!a) return usageError(error);
    if (a->positional.size() != 1) return usageError("make-tiny needs exactly one OUT.gguf");
    tinymodel::TinyModelOptions options;
    options.script = option(*a, "--script");
    if (auto seed = option(*a, "--seed")) {
        try {
            // stoul throws for text that does not begin with a number and for a value too large
            // for unsigned long; both become the usage error below.
            options.seed = static_cast<std::uint32_t>(std::stoul(*seed));
        } catch (const std::exception&) {
            return usageError("--seed needs a number");
        }
    }
    try {
        const auto made = tinymodel::writeTinyModel(a->positional[0], options);
        std::printf("%s: %u tokens, %ju bytes\n", a->positional[0].c_str(), made.vocabularySize, made.fileSize);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vantrel-cli model: %s\n", e.what());
        return 1;
    }
}

}  // namespace

// Help is recognised only as the first argument. When asked for, it goes to standard output with
// status 0; with no arguments the same text goes to standard error with status 2.
int runModelCommand(const std::vector<std::string>& args) {
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::fputs(kUsage, args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    if (args[0] == "generate") return generate(args);
    if (args[0] == "download") return download(args);
    if (args[0] == "make-tiny") return makeTiny(args);
    return usageError("unknown subcommand '" + args[0] + "'");
}

}  // namespace vantrel::cli
