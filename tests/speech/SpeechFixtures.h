#pragma once

// Audio made at test time (no audio is committed) and the loose measure speech tests assert on.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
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

// The best alignment of a hypothesis with the reference: its word errors (substitutions,
// insertions, deletions) and, for each reference word, whether the hypothesis has it right.
struct WordAlignment {
    std::size_t errors = 0;
    std::vector<bool> correct;
};
inline WordAlignment alignWords(const std::string& reference, const std::string& hypothesis) {
    const auto r = comparableWords(reference);
    const auto h = comparableWords(hypothesis);
    // cost[i][j]: errors of the first i reference words against the first j hypothesis words.
    std::vector<std::vector<std::size_t>> cost(r.size() + 1, std::vector<std::size_t>(h.size() + 1));
    for (std::size_t j = 0; j <= h.size(); ++j) cost[0][j] = j;
    for (std::size_t i = 1; i <= r.size(); ++i) {
        cost[i][0] = i;
        for (std::size_t j = 1; j <= h.size(); ++j)
            cost[i][j] =
                std::min({cost[i - 1][j] + 1, cost[i][j - 1] + 1, cost[i - 1][j - 1] + (r[i - 1] == h[j - 1] ? 0 : 1)});
    }
    WordAlignment alignment{cost[r.size()][h.size()], std::vector<bool>(r.size(), false)};
    // Walk back, taking a match wherever one lies on a best path.
    for (std::size_t i = r.size(), j = h.size(); i > 0;) {
        if (j > 0 && r[i - 1] == h[j - 1] && cost[i][j] == cost[i - 1][j - 1]) {
            alignment.correct[--i] = true;
            --j;
        } else if (j > 0 && cost[i][j] == cost[i - 1][j - 1] + 1) {
            --i, --j;
        } else if (cost[i][j] == cost[i - 1][j] + 1) {
            --i;
        } else {
            --j;
        }
    }
    return alignment;
}

// Word error rate: (substitutions + insertions + deletions) / reference words.
inline double wordErrorRate(const std::string& reference, const std::string& hypothesis) {
    const auto words = comparableWords(reference).size();
    const auto errors = alignWords(reference, hypothesis).errors;
    if (words == 0) return errors == 0 ? 0.0 : 1.0;
    return static_cast<double>(errors) / static_cast<double>(words);
}

// Whether the text says a run of four words more often than the speaker did.
inline bool saysAPhraseTwice(const std::string& said, const std::string& heard) {
    const auto runs = [](const std::string& text) {
        const auto words = comparableWords(text);
        std::map<std::string, int> count;
        for (std::size_t i = 0; i + 4 <= words.size(); ++i)
            ++count[words[i] + " " + words[i + 1] + " " + words[i + 2] + " " + words[i + 3]];
        return count;
    };
    const auto inSaid = runs(said);
    for (const auto& [run, n] : runs(heard))
        if (n > 1 && (!inSaid.contains(run) || inSaid.at(run) < n)) return true;
    return false;
}

// The words of the reference's opening (its first four) found among the first five heard.
inline int openingHeard(const std::string& said, const std::string& heard) {
    const auto reference = comparableWords(said);
    auto words = comparableWords(heard);
    words.resize(std::min<std::size_t>(words.size(), 5));
    int found = 0;
    for (std::size_t i = 0; i < 4 && i < reference.size(); ++i)
        found += std::find(words.begin(), words.end(), reference[i]) != words.end();
    return found;
}

// Recorded read speech of pocketsphinx-testdata (16 kHz mono).
inline std::filesystem::path librivoxFolder() {
    return std::filesystem::path(VANTREL_POCKETSPHINX_DATA_DIR) / "test" / "data" / "librivox";
}

// The recorded speech of pocketsphinx-testdata with what is said in each file: sentences of a
// novel read by one speaker ("read") and playing cards said by another ("cards").
struct RecordedSpeech {
    std::string set;
    std::string said;
    std::filesystem::path wav;
};
inline std::vector<RecordedSpeech> recordedSpeech() {
    std::vector<RecordedSpeech> out;
    const auto read = librivoxFolder();
    const auto cards = read.parent_path() / "cards";
    // One "<s> words </s> (file id)" line a file.
    for (const auto& [set, folder, list] : {std::tuple{"read", read, read / "transcription"},
                                            std::tuple{"cards", cards, cards / "cards.transcription"}}) {
        std::ifstream lines(list);
        for (std::string line; std::getline(lines, line);) {
            const auto open = line.rfind('(');
            const auto close = line.rfind(')');
            if (open == std::string::npos || close <= open) continue;
            std::istringstream words(line.substr(0, open));
            std::string said;
            for (std::string word; words >> word;)
                if (word != "<s>" && word != "</s>") said += (said.empty() ? "" : " ") + word;
            out.push_back({set, said, folder / (line.substr(open + 1, close - open - 1) + ".wav")});
        }
    }
    return out;
}

}  // namespace vantrel::speechtest
