// vantrel-cli polish over a recognizer's model folder whose language model is something else than a
// whole model: the polish says once what is wrong with the file, keeps the words, and ends.
#include "CliProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using vantrel::testing::runCli;
using vantrel::testing::shellQuoted;

namespace {

const fs::path kInstalled = "/usr/share/pocketsphinx/model/en-us";

// Counts matches that do not overlap, since each search resumes past the last match: "aa" is found
// twice in "aaaa". `part` must not be empty, or the search would never move on.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

class EnglishSourceFiles : public ::testing::Test {
protected:
    // The name is fixed, so SetUp clears what an earlier run may have left before it makes the
    // folders.
    fs::path root = fs::path(::testing::TempDir()) / "cli-english-sources";

    void SetUp() override {
        // The skip returns from SetUp before anything is created, and the test body does not run;
        // TearDown still does, and removing an absent folder is no error.
        if (!fs::is_regular_file(kInstalled / "en-us.lm.bin")) GTEST_SKIP() << "the en-us model is not installed";
        fs::remove_all(root);
        for (const char* folder : {"data", "config", "cache", "tmp", "work"}) fs::create_directories(root / folder);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // A model folder beside the installed one whose language model `makeModel` puts in place.
    fs::path modelFolder(const std::string& name, const std::function<void(const fs::path&)>& makeModel) {
        const fs::path folder = root / name;
        fs::create_directories(folder);
        fs::create_symlink(kInstalled / "en-us", folder / "en-us");
        fs::create_symlink(kInstalled / "cmudict-en-us.dict", folder / "cmudict-en-us.dict");
        // The path does not exist yet, as mkfifo and create_symlink require; this is the one entry
        // that differs between the folders.
        makeModel(folder / "en-us.lm.bin");
        return folder;
    }

    vantrel::testing::CliRun polish(const fs::path& models, const std::string& said) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the command reads it.
        std::ofstream(root / "said.txt") << said << "\n";
        return runCli(root, root / "work", {"polish"}, "VANTREL_SPEECH_MODEL_DIR=" + shellQuoted(models.string()),
                      "< " + shellQuoted((root / "said.txt").string()));
    }
};

// Writes as many bytes as were really read, so a source shorter than `bytes` is copied whole
// without padding.
void headOf(const fs::path& to, std::uintmax_t bytes) {
    std::ifstream in(kInstalled / "en-us.lm.bin", std::ios::binary);
    std::vector<char> head(bytes);
    in.read(head.data(), static_cast<std::streamsize>(bytes));
    std::ofstream(to, std::ios::binary).write(head.data(), in.gcount());
}

}  // namespace

TEST_F(EnglishSourceFiles, AModelThatIsNoWholeModelIsSaidOnceAndTheWordsAreKept) {
    // "scratch that" takes back "send it monday", so a finished polish leaves only the second
    // sentence.
    const std::string said = "send it monday scratch that send it tuesday";
    const auto intact = modelFolder("intact", [](const fs::path& m) { fs::create_symlink(kInstalled / "en-us.lm.bin", m); });
    const auto asDictated = polish(intact, said);
    ASSERT_EQ(asDictated.status, 0) << asDictated.output;
    // Output holds standard error too, so exact equality also shows that a whole model draws no
    // complaint.
    EXPECT_EQ(asDictated.output, "Send it Tuesday.\n");

    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* why;
    };
    const auto size = fs::file_size(kInstalled / "en-us.lm.bin");
    // The first two are not regular files: opening a pipe without a writer blocks, and /dev/zero
    // has no end. A polish that simply read them would be stopped by runCli's time limit and fail
    // the status check. The others are regular files with missing or foreign content.
    const Case cases[] = {
        {"fifo", [](const fs::path& m) { ASSERT_EQ(::mkfifo(m.c_str(), 0600), 0); },
         "it is a named pipe (FIFO), not a file"},
        {"device", [](const fs::path& m) { fs::create_symlink("/dev/zero", m); }, "it is a character device, not a file"},
        {"cut at 1000 bytes", [](const fs::path& m) { headOf(m, 1000); }, "cut short"},
        {"cut at a third", [size](const fs::path& m) { headOf(m, size / 3); }, "cut short"},
        {"text", [](const fs::path& m) { std::ofstream(m) << "garbage\n"; }, "it is not a language model"},
    };
    for (const Case& c : cases) {
        std::string folderName = c.name;
        // Turns "cut at a third" into the folder name "cut-at-a-third"; the names must differ, as
        // the folders share one root.
        std::replace(folderName.begin(), folderName.end(), ' ', '-');
        const auto folder = modelFolder(folderName, c.make);
        const auto run = polish(folder, said);
        EXPECT_EQ(run.status, 0) << c.name << ": " << run.output;
        const std::string told = "The recognizer's language model cannot be read: " +
                                 (folder / "en-us.lm.bin").string() + ": " + c.why;
        EXPECT_EQ(occurrences(run.output, told), 1u) << c.name << ": " << run.output;
        // The full message contains this phrase too, so a count of one rules out a second
        // complaint in other words or about another file.
        EXPECT_EQ(occurrences(run.output, "cannot be read"), 1u) << c.name << ": " << run.output;
        EXPECT_NE(run.output.find("Send it Tuesday.\n"), std::string::npos) << c.name << ": " << run.output;
    }
}

// A line no spoken edit reads English for: the model is not read at all, so nothing is said of it.
TEST_F(EnglishSourceFiles, ALineThatNeedsNoModelDoesNotReadIt) {
    // The pipe serves as a tripwire: an attempt to read the model would hang or add a complaint,
    // and either breaks the exact match below.
    const auto folder = modelFolder("unread", [](const fs::path& m) { ASSERT_EQ(::mkfifo(m.c_str(), 0600), 0); });
    const auto run = polish(folder, "hello");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "Hello.\n");
}
