#pragma once

// vantrel-cli run as a user runs it from a shell, with every folder it uses in a place of the
// test's own.
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vantrel::testing {

struct CliRun {
    int status = -1;     // the exit status; -1 when a signal ended it
    std::string output;  // standard output and standard error
};

inline std::string shellQuoted(const std::string& arg) {
    std::string out = "'";
    for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs vantrel-cli in `workingFolder` with its data, settings, cache and temporary folders under
// `root`; `prefix` runs before it in the same shell (limits), `redirect` follows its arguments
// ("< file", "<&-"). A command that does not end within 60 s counts as hung: a guard
// against a hang, not a time budget, so a machine busy with other builds and tests does not trip it.
inline CliRun runCli(const std::filesystem::path& root, const std::filesystem::path& workingFolder,
                     const std::vector<std::string>& args, const std::string& prefix = "",
                     const std::string& redirect = "") {
    const char* binaryDir = std::getenv("VANTREL_BINARY_DIR");
    std::string command = "cd " + shellQuoted(workingFolder.string()) + " && " + prefix +
                          " XDG_DATA_HOME=" + shellQuoted((root / "data").string()) +
                          " XDG_CONFIG_HOME=" + shellQuoted((root / "config").string()) +
                          " XDG_CACHE_HOME=" + shellQuoted((root / "cache").string()) +
                          " TMPDIR=" + shellQuoted((root / "tmp").string()) + " timeout 60 " +
                          shellQuoted(std::string(binaryDir ? binaryDir : ".") + "/vantrel-cli");
    for (const auto& a : args) command += " " + shellQuoted(a);
    command += " " + redirect;
    CliRun run;
    FILE* pipe = ::popen(("(" + command + ") 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A sound file of a fifth of a second of silence (16 kHz, 16-bit mono WAV).
inline void writeSilence(const std::filesystem::path& file) {
    const std::uint32_t samples = 3200, bytes = samples * 2;
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    u32(36 + bytes);
    out << "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(16000);
    u32(32000);
    u16(2);
    u16(16);
    out << "data";
    u32(bytes);
    out << std::string(bytes, '\0');
}

}  // namespace vantrel::testing
