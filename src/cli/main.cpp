// vantrel-cli: runs single pieces of Vantrel from the command line, for measurement and scripting.
// The history commands run here; the others run in vantrel-cli-tools, the program beside this one
// (see CMakeLists.txt for why), which this process becomes with the same arguments.
#include "cli/AnswerCheck.h"
#include "cli/CliCommand.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace vantrel::cli {
int runHistoryCommand(const std::vector<std::string>& args);
}  // namespace vantrel::cli

namespace {

using vantrel::cli::CliCommand;

constexpr const char* kToolsProgram = "vantrel-cli-tools";

// Subcommands in the order --help lists them; those without a function run in the tools program.
const std::vector<CliCommand>& commands() {
    static const std::vector<CliCommand> table = {
        {"history", "list and add history entries", &vantrel::cli::runHistoryCommand},
        {"settings", "show the settings document as loaded, import a document", nullptr},
        {"model", "polish with a GGUF model, download a tier, make a tiny model", nullptr},
        {"polish", "the text a dictation of a transcript from standard input pastes", nullptr},
        {"transcribe", "transcribe a recording as a dictation's file transcription does", nullptr},
        {"stream", "play a sound file as the microphone through streaming recognition", nullptr},
        {"dictate", "one whole dictation with a sound file as the microphone", nullptr},
    };
    return table;
}

constexpr const char* kVersion = VANTREL_VERSION;

void printHelp(std::FILE* out) {
    std::fprintf(out,
                 "usage: vantrel-cli [--version] [--help] <command> [arguments]\n\n"
                 "Runs pieces of Vantrel, the push-to-talk dictation application, from the command line.\n\n"
                 "commands:\n");
    for (const auto& c : commands()) std::fprintf(out, "  %-12s %s\n", c.name, c.summary);
    std::fprintf(out, "\n'vantrel-cli <command> --help' describes one command.\n");
}

// Becomes the tools program found beside this executable (never one found through PATH), with the
// same arguments and the same process id; returns only when that fails.
int runInToolsProgram(char** argv) {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        std::fprintf(stderr, "vantrel-cli: cannot find where this program is: %s\n", ec.message().c_str());
        return 1;
    }
    const std::string tools = (self.parent_path() / kToolsProgram).string();
    ::execv(tools.c_str(), argv);
    std::fprintf(stderr, "vantrel-cli: cannot run %s: %s\n", tools.c_str(), std::strerror(errno));
    return 1;
}

int run(int argc, char** argv) {
    if (argc < 2) {
        printHelp(stderr);
        return 2;
    }
    const std::string first = argv[1];
    if (first == "--version" || first == "-V") {
        std::printf("vantrel-cli %s\n", kVersion);
        return 0;
    }
    if (first == "--help" || first == "-h" || first == "help") {
        printHelp(stdout);
        return 0;
    }
    for (const auto& c : commands()) {
        if (first != c.name) continue;
        if (c.run) return c.run(std::vector<std::string>(argv + 2, argv + argc));
        std::fflush(nullptr);
        return runInToolsProgram(argv);
    }
    std::fprintf(stderr, "vantrel-cli: unknown command '%s'\n\n", first.c_str());
    printHelp(stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    vantrel::platform::holdClosedStandardDescriptors();
    return vantrel::cli::statusOnceAnswered(run(argc, argv));
}
