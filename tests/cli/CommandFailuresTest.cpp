// vantrel-cli's commands where what they are given cannot be used: each says why on standard error
// and fails, never prints nothing (or a part) with a status that says all went well. Beside them,
// the same commands given what they can use, so that a refusal is the input's doing.
#include "CliProcess.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vantrel::testing::runCli;

class CommandFailures : public ::testing::Test {
protected:
    fs::path root = [] {
        char pattern[] = "/tmp/vantrel-cli-failures-XXXXXX";
        return fs::path(::mkdtemp(pattern));
    }();
    fs::path scratch = root / "scratch";
    fs::path sound = root / "silence.wav";

    void SetUp() override {
        fs::create_directories(scratch);
        for (const char* folder : {"data", "config", "cache", "tmp"}) fs::create_directories(root / folder);
        vantrel::testing::writeSilence(sound);
    }
    ~CommandFailures() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // An archive of Vantrel's with three entries, whose entries' table then has its first page
    // overwritten: the file opens, its schema reads, and every read of an entry meets the damage
    // ("database disk image is malformed").
    bool damagedArchive(const fs::path& file) const {
        for (const char* text : {"first words", "second words", "third words"})
            if (runCli(root, scratch, {"history", "add", "--original", text, "--db", file.string()}).status != 0)
                return false;
        sqlite3* db = nullptr;
        sqlite3_stmt* statement = nullptr;
        std::int64_t rootPage = 0, pageSize = 0;
        if (sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
            sqlite3_prepare_v2(db,
                               "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master "
                               "WHERE name = 'history_entries'",
                               -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            rootPage = sqlite3_column_int64(statement, 0);
            pageSize = sqlite3_column_int64(statement, 1);
        }
        sqlite3_finalize(statement);
        sqlite3_close(db);
        if (rootPage < 2 || pageSize <= 0 || fs::exists(fs::path(file.string() + "-wal"))) return false;
        std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
        out.seekp((rootPage - 1) * pageSize);
        const std::string garbage(64, '\x7f');  // no page type SQLite knows
        out.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
        return static_cast<bool>(out);
    }
};

TEST_F(CommandFailures, EachCommandSaysWhyItFailsOrDoesItsWork) {
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::string redirect;  // of standard input and output
        int status;
        std::string said;            // a part of what the command prints
        bool printsNothing = false;  // on standard output and error but `said`'s line
        std::string prefix = {};     // runs before the command in the same shell (a pipe into it)
        std::string alsoSaid = {};   // another part of what it prints
    };
    const std::string db = (scratch / "damaged.sqlite").string();
    ASSERT_TRUE(damagedArchive(db));
    std::ofstream(root / "nul.txt") << std::string("send the report\0 to the whole team", 34);
    std::ofstream(root / "said.txt") << "send the report to the whole team";
    const std::string wav = sound.string();
    // A WAVE header that says one sample a second, over a second of 16 kHz samples: no microphone's.
    const std::string oneHertz = (root / "one-hertz.wav").string();
    {
        const auto u32 = [](std::uint32_t v) {
            return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        };
        const auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
        const std::uint32_t bytes = 32000;
        std::ofstream(oneHertz, std::ios::binary)
            << "RIFF" << u32(36 + bytes) << "WAVEfmt " << u32(16) << u16(1) << u16(1) << u32(1) << u32(2) << u16(2)
            << u16(16) << "data" << u32(bytes) << std::string(bytes, '\0');
    }
    const std::string kept = (scratch / "kept.sqlite").string();
    ASSERT_EQ(runCli(root, scratch, {"history", "add", "--original", "kept words", "--db", kept}).status, 0);
    const std::string model = (scratch / "scripted.gguf").string();
    ASSERT_EQ(runCli(root, scratch, {"model", "make-tiny", model, "--script", "Noon."}).status, 0);
    // A NUL past the first read of standard input is found where it is, and ends the read there.
    std::ofstream(root / "late-nul.txt") << std::string(70000, 'a') + std::string(1, '\0') + "b";
    std::ofstream(root / "limit.txt") << std::string(1048576, 'a');
    std::ofstream(root / "negations.txt") << "there is no way no way at all";
    {
        std::ofstream longer(root / "long-negations.txt");
        // 64 KiB: a mebibyte says the same, in more time than a loaded machine gives a command here.
        for (int i = 0; i < 2184; ++i) longer << "there is no way no way at all ";
    }
    const std::string keptAsHeard =
        "vantrel-cli polish: the text is given as heard, unpolished: the polished text lost what was said (Negation "
        "count dropped from ";
    std::ofstream(root / "long.txt") << std::string(1048577, 'a');
    const auto in = [&](const std::string& file) { return "< " + vantrel::testing::shellQuoted((root / file).string()); };
    const std::string full = " > /dev/full", closed = " >&-";
    const std::string noSpace = "vantrel-cli: cannot write the output: No space left on device";
    const std::string badDescriptor = "vantrel-cli: cannot write the output: Bad file descriptor";
    const Case cases[] = {
        // A damaged archive is neither an empty one nor one without matches.
        {"listing a damaged archive",
         {"history", "list", "--db", db},
         "",
         1,
         "cannot read " + db + ": database disk image is malformed",
         true},
        {"searching a damaged archive",
         {"history", "list", "--search", "words", "--db", db},
         "",
         1,
         "database disk image is malformed",
         true},
        // A deadline the clock cannot count is refused before anything is read.
        {"a deadline past the clock's end",
         {"transcribe", wav, "--deadline", "1e10"},
         "",
         2,
         "--deadline 1e10 is longer than the clock can count"},
        {"an endless deadline", {"transcribe", wav, "--deadline", "inf"}, "", 2, "longer than the clock can count"},
        {"a deadline too large for a number",
         {"transcribe", wav, "--deadline", "1e400"},
         "",
         2,
         "longer than the clock can count"},
        {"a negative deadline", {"transcribe", wav, "--deadline", "-1"}, "", 2, "--deadline is a number of seconds"},
        {"no deadline number at all",
         {"transcribe", wav, "--deadline", ""},
         "",
         2,
         "--deadline is a number of seconds"},
        {"a deadline the clock can count", {"transcribe", wav, "--deadline", "1e9"}, "", 0, "of audio transcribed"},
        // A header no microphone writes is refused at once, not resampled for minutes.
        {"a sound file that says it holds 1 Hz",
         {"transcribe", oneHertz},
         "",
         1,
         "a sample rate of 1 Hz is not one a microphone records at"},
        // Standard input that cannot be read is no empty transcript; a NUL byte would cut it.
        {"polishing a folder",
         {"polish"},
         "< " + vantrel::testing::shellQuoted(scratch.string()),
         1,
         "cannot read standard input: Is a directory",
         true},
        {"polishing a closed input", {"polish"}, "<&-", 1, "standard input is closed", true},
        {"polishing text with a NUL byte",
         {"polish"},
         "< " + vantrel::testing::shellQuoted((root / "nul.txt").string()),
         1,
         "NUL byte (byte 16)",
         true},
        {"polishing text",
         {"polish"},
         "< " + vantrel::testing::shellQuoted((root / "said.txt").string()),
         0,
         "Send the report to the whole team.",
         true},
        // Text the polish would lose a word of is given as heard, as a dictation pastes it, and said so.
        {"polishing text the polish would lose a negation of",
         {"polish"},
         in("negations.txt"),
         0,
         keptAsHeard + "2 to 1)",
         false,
         "",
         "There is no way no way at all.\n"},
        {"polishing a long text the polish would lose negations of",
         {"polish"},
         in("long-negations.txt"),
         0,
         keptAsHeard + "4368 to 2184)"},
        {"the rule stage of text it would lose a negation of",
         {"polish", "--rule-stage"},
         in("negations.txt"),
         0,
         keptAsHeard},
        {"polishing nothing", {"polish"}, "< /dev/null", 0, ""},
        {"polishing the zero device", {"polish"}, "< /dev/zero", 1, "NUL byte (byte 1)", true},
        {"polishing text with a NUL byte past the first read",
         {"polish"},
         in("late-nul.txt"),
         1,
         "NUL byte (byte 70001)",
         true},
        // A transcript past the limit is refused as soon as the limit is passed, an endless one too.
        {"polishing a text past the limit", {"polish"}, in("long.txt"), 1, "more than 1048576 bytes", true},
        {"polishing a text at the limit", {"polish"}, in("limit.txt"), 0, "Aaaa"},
        {"polishing text without end", {"polish"}, "", 1, "more than 1048576 bytes", true, "yes 'send the report' |"},
        // An answer that did not reach standard output is no answer: the command fails and says why.
        {"polishing into a full disk", {"polish"}, in("said.txt") + full, 1, noSpace, true},
        {"polishing into a closed output", {"polish"}, in("said.txt") + closed, 1, badDescriptor, true},
        {"listing history into a full disk", {"history", "list", "--db", kept}, full, 1, noSpace, true},
        {"listing history into a closed output", {"history", "list", "--db", kept}, closed, 1, badDescriptor, true},
        {"listing history", {"history", "list", "--db", kept}, "", 0, "\"kept words\""},
        // An entry added is in the archive whatever becomes of its answer: said so, and status 0,
        // so that a script retrying on a failure does not add it twice (checked below).
        {"adding history into a full disk", {"history", "add", "--original", "added into a full disk", "--db", kept},
         full, 0, "vantrel-cli history: the entry was added (id ", true, "", "), but the answer could not be written: No space left on device"},
        {"adding history into a closed output", {"history", "add", "--original", "added into a closed output", "--db", kept},
         closed, 0, "vantrel-cli history: the entry was added (id ", true, "", "), but the answer could not be written: Bad file descriptor"},
        {"showing settings into a full disk", {"settings", "show"}, full, 1, noSpace},
        {"showing settings", {"settings", "show"}, "", 0, "\"snippets\""},
        {"transcribing into a full disk", {"transcribe", wav}, full, 1, noSpace},
        {"generating into a full disk", {"model", "generate", "--model", model, "noon"}, full, 1, noSpace},
        {"generating", {"model", "generate", "--model", model, "noon"}, "", 0, "Noon."},
        {"help into a full disk", {"--help"}, full, 1, noSpace, true},
        {"a command's help into a full disk", {"polish", "--help"}, full, 1, noSpace, true},
        {"the version into a full disk", {"--version"}, full, 1, noSpace, true},
        {"the version into a closed output", {"--version"}, closed, 1, badDescriptor, true},
        {"the version", {"--version"}, "", 0, "vantrel-cli "},
        // A usage error keeps its own status when its help, on standard error, is all it says.
        {"an unknown command into a full disk", {"no-such-command"}, full, 2, "unknown command"},
        // The recognizer warmed up first, then the file played as the microphone.
        {"streaming a recording", {"stream", wav}, "", 0, "recognizer warmed up in"},
        {"streaming a recording cold", {"stream", wav, "--cold"}, "", 0, "final result"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = runCli(root, scratch, c.args, c.prefix, c.redirect);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.alsoSaid), std::string::npos) << run.output;
        if (c.printsNothing) {
            const auto lineEnd = run.output.find('\n');
            EXPECT_EQ(lineEnd == std::string::npos ? run.output.size() : lineEnd + 1, run.output.size())
                << "more than the one line that says why:\n"
                << run.output;
        }
    }
    const auto listed = runCli(root, scratch, {"history", "list", "--db", kept}).output;
    for (const char* added : {"added into a full disk", "added into a closed output"}) {
        const auto at = listed.find(added);
        EXPECT_NE(at, std::string::npos) << listed;
        EXPECT_EQ(listed.find(added, at + 1), std::string::npos) << listed;
    }
}

}  // namespace
