// vantrel-cli: runs single pieces of Vantrel from the command line, for measurement and scripting.
#include "cli/CliCommand.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace vantrel::cli {
// Each feature's subcommand is declared here and defined in its own <Name>Command.cpp, e.g.
//   int runHistoryCommand(const std::vector<std::string>& args);
int runHistoryCommand(const std::vector<std::string>& args);
int runSettingsCommand(const std::vector<std::string>& args);
int runModelCommand(const std::vector<std::string>& args);
int runPolishCommand(const std::vector<std::string>& args);
int runTranscribeCommand(const std::vector<std::string>& args);
int runStreamCommand(const std::vector<std::string>& args);
int runDictateCommand(const std::vector<std::string>& args);
}  // namespace vantrel::cli

namespace {

using vantrel::cli::CliCommand;

// Subcommands in the order --help lists them.
const std::vector<CliCommand>& commands() {
    static const std::vector<CliCommand> table = {
        {"history", "list and add history entries", &vantrel::cli::runHistoryCommand},
        {"settings", "show the settings document as loaded, import a document", &vantrel::cli::runSettingsCommand},
        {"model", "polish with a GGUF model, download a tier, make a tiny model", &vantrel::cli::runModelCommand},
        {"polish", "rule-based polish of a transcript from standard input", &vantrel::cli::runPolishCommand},
        {"transcribe", "transcribe a recording as a dictation's file transcription does", &vantrel::cli::runTranscribeCommand},
        {"stream", "play a sound file as the microphone through streaming recognition", &vantrel::cli::runStreamCommand},
        {"dictate", "one whole dictation with a sound file as the microphone", &vantrel::cli::runDictateCommand},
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

}  // namespace

int main(int argc, char** argv) {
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
        if (first == c.name) return c.run(std::vector<std::string>(argv + 2, argv + argc));
    }
    std::fprintf(stderr, "vantrel-cli: unknown command '%s'\n\n", first.c_str());
    printHelp(stderr);
    return 2;
}
