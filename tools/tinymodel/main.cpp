// vantrel-tinymodel OUT.gguf [--script TEXT] [--seed N]: writes a tiny model for tests.
#include "tinymodel/TinyModel.h"

#include <cstdio>
#include <exception>
#include <string>

// Accepts the options and the single output path in either order. Exit status 2 means a bad
// command line, 1 a failed write and 0 success.
int main(int argc, char** argv) {
    using namespace vantrel::tinymodel;
    TinyModelOptions options;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Taking the value with ++i lets a script text begin with a dash. An option given last,
        // without its value, falls through to the usage message.
        if (arg == "--script" && i + 1 < argc) {
            options.script = argv[++i];
        } else if (arg == "--seed" && i + 1 < argc) {
            // std::stoul throws both for text without a leading number and for a value too large
            // for unsigned long.
            try {
                options.seed = static_cast<std::uint32_t>(std::stoul(argv[++i]));
            } catch (const std::exception&) {
                std::fprintf(stderr, "vantrel-tinymodel: --seed needs a number\n");
                return 2;
            }
        } else if (out.empty() && !arg.empty() && arg[0] != '-') {
            out = arg;
        } else {
            std::fprintf(stderr, "usage: vantrel-tinymodel OUT.gguf [--script TEXT] [--seed N]\n");
            return 2;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "usage: vantrel-tinymodel OUT.gguf [--script TEXT] [--seed N]\n");
        return 2;
    }
    try {
        const TinyModelInfo info = writeTinyModel(out, options);
        std::printf("%s: %u tokens, %ju bytes\n", out.c_str(), info.vocabularySize, info.fileSize);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vantrel-tinymodel: %s\n", e.what());
        return 1;
    }
    return 0;
}
