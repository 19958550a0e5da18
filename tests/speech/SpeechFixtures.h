#pragma once

// Audio made at test time (no audio is committed) and the loose measure speech tests assert on.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace vantrel::speechtest {

// Runs a program found on PATH and waits for it; true when it exits with 0.
inline bool runProgram(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// flite's speech of the text as a 16 kHz mono WAVE file. The "rms" and "awb" voices are the
// closest to recorded speech that this decoder handles.
inline bool synthesize(const std::string& text, const std::filesystem::path& wav, const std::string& voice = "rms") {
    return runProgram({"flite", "-voice", voice, "-t", text, "-o", wav.string()});
}

inline std::vector<std::string> comparableWords(const std::string& text) {
    std::string cleaned;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        cleaned += std::isalnum(u) || c == '\'' ? static_cast<char>(std::tolower(u)) : ' ';
    }
    std::istringstream in(cleaned);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Word error rate: (substitutions + insertions + deletions) / reference words.
inline double wordErrorRate(const std::string& reference, const std::string& hypothesis) {
    const auto r = comparableWords(reference);
    const auto h = comparableWords(hypothesis);
    if (r.empty()) return h.empty() ? 0.0 : 1.0;
    std::vector<std::size_t> previous(h.size() + 1), current(h.size() + 1);
    for (std::size_t j = 0; j <= h.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= r.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= h.size(); ++j)
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (r[i - 1] == h[j - 1] ? 0 : 1)});
        std::swap(previous, current);
    }
    return static_cast<double>(previous[h.size()]) / static_cast<double>(r.size());
}

// Recorded read speech of pocketsphinx-testdata (16 kHz mono).
inline std::filesystem::path librivoxFolder() {
    return std::filesystem::path(VANTREL_POCKETSPHINX_DATA_DIR) / "test" / "data" / "librivox";
}

}  // namespace vantrel::speechtest
