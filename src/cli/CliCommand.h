#pragma once

#include <string>
#include <vector>

namespace vantrel::cli {

// One subcommand of vantrel-cli: receives the arguments after its name, prints to stdout/stderr,
// returns the process exit code (0 ok, 1 failure, 2 usage error).
using CommandFunction = int (*)(const std::vector<std::string>& args);

struct CliCommand {
    const char* name;
    const char* summary;  // one line for --help
    CommandFunction run;
};

}  // namespace vantrel::cli
