// vantrel-cli-tools: the commands of vantrel-cli that need the speech, audio, model or network
// libraries. vantrel-cli hands them over with its own arguments (`<command> [arguments]`).
#include "cli/AnswerCheck.h"
#include "cli/CliCommand.h"

#include <cstdio>
#include <string>
#include <vector>

namespace vantrel::cli {
// Each feature's subcommand is declared here and defined in its own <Name>Command.cpp, e.g.
//   int runModelCommand(const std::vector<std::string>& args);
int runSettingsCommand(const std::vector<std::string>& args);
int runModelCommand(const std::vector<std::string>& args);
int runPolishCommand(const std::vector<std::string>& args);
int runTranscribeCommand(const std::vector<std::string>& args);
int runStreamCommand(const std::vector<std::string>& args);
int runDictateCommand(const std::vector<std::string>& args);
}  // namespace vantrel::cli

namespace {

using vantrel::cli::CliCommand;

const std::vector<CliCommand>& commands() {
    static const std::vector<CliCommand> table = {
        {"settings", "", &vantrel::cli::runSettingsCommand},   {"model", "", &vantrel::cli::runModelCommand},
        {"polish", "", &vantrel::cli::runPolishCommand},       {"transcribe", "", &vantrel::cli::runTranscribeCommand},
        {"stream", "", &vantrel::cli::runStreamCommand},       {"dictate", "", &vantrel::cli::runDictateCommand},
    };
    return table;
}

}  // namespace

int main(int argc, char** argv) {
    vantrel::platform::holdClosedStandardDescriptors();
    if (argc >= 2) {
        const std::string first = argv[1];
        for (const auto& c : commands())
            if (first == c.name)
                return vantrel::cli::statusOnceAnswered(c.run(std::vector<std::string>(argv + 2, argv + argc)));
    }
    std::fprintf(stderr, "vantrel-cli-tools: run through vantrel-cli; 'vantrel-cli --help' lists the commands\n");
    return 2;
}
