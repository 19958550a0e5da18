// vantrel-cli settings, run as a separate process on private folders.
#include "app/AppSettings.h"
#include "app/ProviderIds.h"
#include "platform/linux/core/JsonFileUserDefaults.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// What one run of the command left behind. A status of -1 means that the shell could not be
// started or did not exit normally.
struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// Makes one shell word of any path. A single quote cannot be escaped inside single quotes, so the
// word is closed, an escaped quote added and the word reopened: it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Reads the bytes unchanged, for exact comparisons. A file that cannot be opened gives an empty
// string, not an error.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Gives each test its own temporary folder, which serves as the command's home, configuration,
// data and cache place. Tests write their input there, start the command with run, and then look
// at its output and at the files it left.
struct SettingsCommand : ::testing::Test {
    fs::path root;
    fs::path defaultsFile;

    void SetUp() override {
        // mkdtemp replaces the six X characters in this string itself, so afterwards pattern holds
        // the name of the folder it made.
        std::string pattern = (fs::temp_directory_path() / "vantrel-settings-cli-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        root = pattern;
        // Lies outside the config folder that run hands to the command, so the command uses this
        // file only when --defaults-file names it.
        defaultsFile = root / "other" / "defaults.json";
        fs::create_directories(defaultsFile.parent_path());
    }
    // remove_all deletes a symbolic link, not what it points to, so a test may leave links to
    // outside files in root.
    void TearDown() override { fs::remove_all(root); }

    // Runs the command through a shell and waits for it to end. The arguments go into the command
    // line as they are, so callers must pass paths through quoted. Standard output comes back
    // through the pipe and standard error through a file, which keeps the two apart without
    // reading two pipes at once.
    Result run(const std::string& arguments) {
        const char* binaryDir = std::getenv("VANTREL_BINARY_DIR");
        EXPECT_NE(binaryDir, nullptr);
        const fs::path err = root / "stderr.txt";
        // A private home: nothing of the user's is read or written.
        const std::string command = "env HOME=" + quoted((root / "home").string()) +
                                    " XDG_CONFIG_HOME=" + quoted((root / "config").string()) +
                                    " XDG_DATA_HOME=" + quoted((root / "data").string()) +
                                    " XDG_CACHE_HOME=" + quoted((root / "cache").string()) +
                                    " TMPDIR=" + quoted(root.string()) +
                                    // Bounded: a run that waits on what stands at a path fails (137).
                                    " timeout -s KILL 20 " +
                                    quoted((fs::path(binaryDir ? binaryDir : "") / "vantrel-cli").string()) + " settings " +
                                    arguments + " 2>" + quoted(err.string());
        Result r;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return r;
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
        // pclose waits for the process to end. The error file is read after it, since the command
        // could still be writing to it before.
        const int status = ::pclose(pipe);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.err = readFile(err);
        return r;
    }

    // Puts the file directly in root and not beside defaultsFile, where it would upset the tests
    // that count the files in that folder. The stream is a temporary, so the content is flushed
    // and closed before a command can read it.
    fs::path writeDocument(const std::string& name, const std::string& content) {
        const fs::path p = root / name;
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }

    // Opens the defaults file anew at each call, so it sees what the finished command wrote and
    // not an earlier state. No value under appSettings gives nullopt, which differs from an empty
    // document.
    std::optional<std::string> storedDocument(const fs::path& file) {
        auto bytes = vantrel::platform::JsonFileUserDefaults(file).data("appSettings");
        if (!bytes) return std::nullopt;
        return std::string(bytes->begin(), bytes->end());
    }
};

}  // namespace

// The input uses the older keys styleByApp and customStyles and a key that is no longer known.
// Import must leave them alone; it is show that reads them under their present names, in memory.
TEST_F(SettingsCommand, ShowPrintsTheEncodedDocumentAfterLoadAndMigrations) {
    const auto legacy = writeDocument("legacy.json",
                                      R"({"styleByApp":{"org.gnome.Terminal":"Proofread"},"mlTamrinModelSize":"lite",)"
                                      R"("customStyles":[{"id":"m","name":"Pirate","prompt":"Arr"}],"retired":true})");
    const auto imported = run("import " + quoted(legacy.string()) + " --defaults-file " + quoted(defaultsFile.string()));
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(storedDocument(defaultsFile), readFile(legacy)) << "stored byte for byte";

    const auto shown = run("show --defaults-file " + quoted(defaultsFile.string()));
    ASSERT_EQ(shown.status, 0) << shown.err;
    ASSERT_FALSE(shown.out.empty());
    EXPECT_EQ(shown.out.back(), '\n');
    // The ordered variant keeps the keys as printed. Plain nlohmann::json sorts them, and the
    // order check below would then compare against the wrong sequence.
    const auto document = nlohmann::ordered_json::parse(shown.out);
    // Stops the test on another size, because the loop below uses its counter as an index into
    // encodingOrder. A setting added to or removed from the document changes this number.
    ASSERT_EQ(document.size(), 47u);
    std::size_t i = 0;
    for (const auto& [key, value] : document.items()) EXPECT_EQ(key, vantrel::AppSettings::encodingOrder()[i++]);
    EXPECT_EQ(document["rewriteModeByApp"]["org.gnome.Terminal"], "Proofread");
    EXPECT_EQ(document["rewriteModes"][0]["name"], "Pirate");
    // Lite selected, nothing downloaded: the tier migration moves the selection to pro.
    EXPECT_EQ(document["mlTamrinModelSize"], "pro");
    EXPECT_NE(shown.err.find("[INFO] Migrating Vantrel AI selected model to pro"), std::string::npos) << shown.err;
    // The document printed is exactly what a save would store.
    EXPECT_EQ(shown.out, vantrel::AppSettings::decode(shown.out).encode() + "\n");

    // Read-only: the stored document and the migration flags are as they were.
    EXPECT_EQ(storedDocument(defaultsFile), readFile(legacy));
    // show applied the migration to its output, yet the flag must stay unset, or the next real
    // launch would skip the move that was never saved.
    EXPECT_FALSE(vantrel::platform::JsonFileUserDefaults(defaultsFile).value("migratedVantrelAIPrimaryTo3B_v102"));
    EXPECT_FALSE(fs::exists(root / "data" / "Vantrel" / "logs")) << "log lines go to standard error only";
}

// The document a first launch on this machine (no system language model) starts with.
std::string newDocument() {
    vantrel::AppSettings s;
    // The provider of a new document depends on whether the machine has a system model, so it is
    // set here for the case without one.
    s.postProcessProviderId = vantrel::kRuleBasedProviderId;
    return s.encode() + "\n";
}

TEST_F(SettingsCommand, DamagedDocumentShowsDefaultsAndSaysWhereItWouldBeKept) {
    // One value is invalid and the other is fine. The document is still valid JSON with an object
    // at the top, so import accepts it and the bad value matters at reading time.
    const auto damaged = writeDocument("damaged.json", R"({"pasteMethod":"Paste","snippets":[]})");
    ASSERT_EQ(run("import " + quoted(damaged.string()) + " --defaults-file " + quoted(defaultsFile.string())).status, 0);
    const auto shown = run("show --defaults-file " + quoted(defaultsFile.string()));
    ASSERT_EQ(shown.status, 0) << shown.err;
    // A new document of this machine, after the tier migration on a machine without a model.
    vantrel::AppSettings expected = vantrel::AppSettings::firstRun(false);
    expected.historyRetentionDays = -1;  // not in the document: nothing is deleted until the user chooses
    EXPECT_EQ(shown.out, expected.encode() + "\n");
    EXPECT_NE(shown.err.find("[WARNING] Settings document has values that could not be read (pasteMethod: not a "
                             "PasteMethod value)"),
              std::string::npos)
        << shown.err;
    EXPECT_EQ(storedDocument(defaultsFile), readFile(damaged));
}

TEST_F(SettingsCommand, DefaultLocationAndErrors) {
    // No defaults file exists yet in the private folders, so this is the output for a first
    // launch.
    const auto shown = run("show");
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out, newDocument());

    const auto doc = writeDocument("doc.json", "{}");
    ASSERT_EQ(run("import " + quoted(doc.string())).status, 0);
    // Without --defaults-file the command uses Vantrel/defaults.json under XDG_CONFIG_HOME, which
    // run points at root / "config".
    EXPECT_EQ(storedDocument(root / "config" / "Vantrel" / "defaults.json"), "{}");

    // Status 1 stands for a well-formed command that failed on its file. Status 2 is for the
    // command line itself: a missing or extra argument, an option without its value or an unknown
    // word.
    EXPECT_EQ(run("import " + quoted((root / "missing.json").string())).status, 1);
    EXPECT_EQ(run("import").status, 2);
    EXPECT_EQ(run("show extra").status, 2);
    EXPECT_EQ(run("show --defaults-file").status, 2);
    EXPECT_EQ(run("frobnicate").status, 2);
    EXPECT_EQ(run("--help").status, 0);
}

TEST_F(SettingsCommand, ShowOnlyReadsADamagedDefaultsFile) {
    struct Case {
        const char* name;
        std::string file;
        const char* warning;
    };
    // The first two files cannot be read as a whole, while the third is valid JSON whose stored
    // settings value is unreadable. The 100,000 brackets are far past the limit of 32 levels, deep
    // enough to exhaust the stack of a parser that recurses without a limit.
    const std::vector<Case> cases{
        {"not JSON", "{\"appSettings\": {", "could not be read (not valid JSON); left in place"},
        {"nested", "{\"a\":" + std::string(100'000, '[') + std::string(100'000, ']') + "}",
         "could not be read (nested deeper than 32 levels); left in place"},
        // One character outside base64 in the stored document.
        {"base64", R"({"appSettings":{"$data":"eyJzZWxlY3RlZExhbmd1YWdlIjoiZW4tR0IifQ!="}})",
         "[WARNING] Settings document could not be read (the stored value is not readable data)"},
    };
    for (const auto& c : cases) {
        // Opening the stream truncates the file, so each case replaces the one before and the
        // cases do not depend on each other.
        std::ofstream(defaultsFile, std::ios::binary) << c.file;
        const auto shown = run("show --defaults-file " + quoted(defaultsFile.string()));
        ASSERT_EQ(shown.status, 0) << c.name << shown.err;
        // A stored document that cannot be read keeps every history entry until the user chooses.
        auto expected = nlohmann::json::parse(newDocument());
        // Here the file shows that a document was stored, so the retention becomes -1. In the
        // other cases no stored document can be made out, and the plain new document is expected.
        // The name is wrapped in a string_view because comparing two char pointers would compare
        // addresses.
        if (std::string_view(c.name) == "base64") expected["historyRetentionDays"] = -1;
        // Compared as parsed values, so this check does not depend on the order of the keys.
        EXPECT_EQ(nlohmann::json::parse(shown.out), expected) << c.name;
        EXPECT_NE(shown.err.find(c.warning), std::string::npos) << c.name << ": " << shown.err;
        EXPECT_EQ(readFile(defaultsFile), c.file) << c.name;
        // A copy set aside, a temporary file or a lock file would each raise the count above 1.
        std::size_t files = 0;
        for (const auto& e : fs::directory_iterator(defaultsFile.parent_path())) files += e.is_regular_file();
        EXPECT_EQ(files, 1u) << c.name << ": nothing renamed aside or written";
    }
}

// Vantrel's own defaults file at its own place, damaged: kept aside and started anew, as at a launch.
TEST_F(SettingsCommand, ImportOverADeeplyNestedDefaultsFileKeepsItAside) {
    // Moves the fixture's path to the command's own default place, so the import below runs
    // without --defaults-file and storedDocument still looks at the right file.
    defaultsFile = root / "config" / "Vantrel" / "defaults.json";
    fs::create_directories(defaultsFile.parent_path());
    const std::string nested = "{\"a\":" + std::string(100'000, '[') + std::string(100'000, ']') + "}";
    std::ofstream(defaultsFile, std::ios::binary) << nested;
    const auto document = writeDocument("doc.json", R"({"selectedLanguage":"en-GB"})");
    const auto imported = run("import " + quoted(document.string()));
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(storedDocument(defaultsFile), R"({"selectedLanguage":"en-GB"})");
    std::vector<std::string> others;
    for (const auto& e : fs::directory_iterator(defaultsFile.parent_path()))
        if (e.path() != defaultsFile && e.path().filename() != "defaults.json.lock")  // the writers' lock stays
            others.push_back(e.path().filename().string());
    // Stops here on any other count, because the next lines read others[0].
    ASSERT_EQ(others.size(), 1u) << "no temporary file left behind";
    // rfind with start position 0 can match only at the beginning, so a result of 0 means that the
    // name has this prefix. What follows the prefix is left open.
    EXPECT_EQ(others[0].rfind("defaults.json.corrupt-", 0), 0u);
    // The file set aside must hold the damaged bytes unchanged, so that nothing of the user's is
    // lost by starting anew.
    EXPECT_EQ(readFile(defaultsFile.parent_path() / others[0]), nested);
}

// Import stores only what is a settings document: anything else is refused with its reason and
// nothing is written; values that will fall back, and entries past the limits, are named.
TEST_F(SettingsCommand, ImportChecksTheFileFirstAndNamesWhatWillFallBack) {
    const auto before = writeDocument("before.json", R"({"selectedLanguage":"en-GB","historyRetentionDays":30})");
    ASSERT_EQ(run("import " + quoted(before.string()) + " --defaults-file " + quoted(defaultsFile.string())).status, 0);
    // Takes the whole defaults file and not just the document in it, so that a refused import
    // which rewrote anything else in the file would be noticed too.
    const std::string stored = readFile(defaultsFile);

    const auto large = root / "large.json";
    std::ofstream(large) << "{}";
    // Grows the file to 50 * 1,048,576 = 52,428,800 bytes, the number in the expected message,
    // against a limit of 8,388,608. The added bytes are zeros, so a parser would refuse the file
    // as well; the expected reason shows that the size is checked first.
    fs::resize_file(large, 50u << 20);
    const auto link = root / "link.json";
    // The target is an ordinary file on a Linux system, so the refusal must come from looking at
    // the link itself and not at what it leads to.
    fs::create_symlink("/etc/passwd", link);
    struct Case {
        const char* name;
        fs::path file;
        const char* reason;
    } cases[] = {
        {"not JSON", writeDocument("text.json", "hello"), "is not a settings document (not valid JSON)"},
        {"not an object", writeDocument("array.json", "[1,2]"), "is not a settings document (the top-level value is not an object)"},
        {"too large", large, "is too large to be a settings document (52428800 bytes; at most 8388608)"},
        {"a link", link, "is a symbolic link; give the settings file itself"},
        {"a folder", root / "home", "is not a regular file"},
    };
    // The table above holds only the path of this folder. It must exist before the loop, or the
    // import would report a missing file instead.
    fs::create_directories(root / "home");
    for (const auto& c : cases) {
        const auto r = run("import " + quoted(c.file.string()) + " --defaults-file " + quoted(defaultsFile.string()));
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find("nothing stored"), std::string::npos) << c.name;
        EXPECT_EQ(readFile(defaultsFile), stored) << c.name;
    }

    std::string many = R"({"historyRetentionDays":30,"showOverlay":"yes","snippets":[)";
    // Builds ids 0 to 1199, with a comma before each record but the first. That is 200 records
    // more than the 1000 that are kept when the document is read.
    for (int i = 0; i < 1200; ++i)
        many += (i ? "," : "") + std::string(R"({"id":")") + std::to_string(i) + R"(","title":"t","cue":"c","content":"x"})";
    many += "]}";
    const auto partly = writeDocument("partly.json", many);
    const auto r = run("import " + quoted(partly.string()) + " --defaults-file " + quoted(defaultsFile.string()));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("takes its default: showOverlay: expected a Boolean"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("not kept: snippets: only the first 1000 of 1200 kept"), std::string::npos) << r.out;
    // The limit and the default are applied on reading, not on storing: the file still holds all
    // 1200 records and the wrong showOverlay value.
    EXPECT_EQ(storedDocument(defaultsFile), many);
}

// An import replaces the whole document: the one it replaces is kept, and what the new one lacks of
// the user's saved texts, modes and vocabulary is named. A key it lacks reads as on a new document
// of this machine; a shortcut Vantrel would refuse is named with what is used instead.
TEST_F(SettingsCommand, ImportKeepsWhatItReplacesAndNamesWhatItDropsOrRefuses) {
    const std::string before =
        R"({"snippets":[{"id":"S1","title":"My signature","cue":"my signature","content":"Best"},)"
        R"({"id":"S2","title":"Standup","cue":"standup","content":"Yesterday"}],)"
        R"("rewriteModes":[{"id":"M1","name":"Pirate voice","prompt":"Arr"}],)"
        R"("customKeywords":["Kubernetes"],"customReplacements":{"jay son":"JSON"},"protectedWords":["Vantrel"]})";
    const auto original = writeDocument("before.json", before);
    const auto first = run("import " + quoted(original.string()) + " --defaults-file " + quoted(defaultsFile.string()));
    ASSERT_EQ(first.status, 0) << first.err;
    // The defaults file did not exist before this first import, so the output must not speak of a
    // kept copy.
    EXPECT_EQ(first.out.find("kept in"), std::string::npos) << "nothing was replaced";

    // Has none of the earlier rewrite modes, keywords, replacements or protected words, and of the
    // two snippets only S2, under a changed title.
    const auto partial = writeDocument(
        "partial.json", R"({"showOverlay":false,"transcribeShortcut":"q",)"
                        R"("snippets":[{"id":"S2","title":"Standup, edited","cue":"standup","content":"x"}]})");
    const auto r = run("import " + quoted(partial.string()) + " --defaults-file " + quoted(defaultsFile.string()));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string keptLine = "the settings it replaces are kept in ";
    const auto at = r.out.find(keptLine);
    ASSERT_NE(at, std::string::npos) << r.out;
    // Cuts the path out of its line. The prefix is 37 characters long, so with the line starting
    // at 0 and its newline at 60, the path is the 23 characters from position 37.
    const fs::path kept = r.out.substr(at + keptLine.size(), r.out.find('\n', at) - at - keptLine.size());
    EXPECT_EQ(kept.parent_path(), defaultsFile.parent_path());
    // The kept file is itself a settings document, byte for byte the earlier one and not wrapped
    // as in the defaults file, so it could be imported again.
    EXPECT_EQ(readFile(kept), before);
    // The expected texts include the newline, so a second name on the same line would fail the
    // check.
    for (const char* line :
         {"drops 1 saved text: \"My signature\"\n", "drops 1 rewrite mode: \"Pirate voice\"\n",
          "drops 1 protected word: \"Vantrel\"\n", "drops 1 custom keyword: \"Kubernetes\"\n",
          "drops 1 replacement: \"jay son\"\n",
          "refused: transcribeShortcut \"q\": Q needs Ctrl, Alt or Super: on its own it would take over "
          "ordinary typing. Vantrel uses \"option+space\" instead\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    // S2 is in both documents with the same id but another title. Comparing titles would wrongly
    // list it as dropped.
    EXPECT_EQ(r.out.find("Standup"), std::string::npos) << "an edited record is not dropped";
    // The refused shortcut "q" is still stored as given. The replacement named in the output is
    // what is used, not what is written.
    EXPECT_EQ(storedDocument(defaultsFile), readFile(partial));

    const auto shown = run("show --defaults-file " + quoted(defaultsFile.string()));
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(nlohmann::json::parse(shown.out)["postProcessProviderId"], vantrel::kRuleBasedProviderId)
        << "a missing key reads as on a new document of this machine";
}

// A defaults file of Vantrel's elsewhere takes the import and keeps its other values; so does a new
// one in a folder that exists, named relative to the current folder.
TEST_F(SettingsCommand, AnotherDefaultsFileOfVantrelsOrANewOneTakesTheImport) {
    const auto document = writeDocument("document.json", R"({"transcribeShortcut":"control+option+d"})");
    // A file with a stored document and one unrelated value, to show that import replaces the
    // first and leaves the second.
    std::ofstream(defaultsFile) << R"({"appSettings": {"$data": "e30="}, "isOnboardingComplete": true})";
    const auto kept = run("import " + quoted(document.string()) + " --defaults-file " + quoted(defaultsFile.string()));
    EXPECT_EQ(kept.status, 0) << kept.err;
    EXPECT_EQ(storedDocument(defaultsFile), readFile(document));
    EXPECT_TRUE(vantrel::platform::JsonFileUserDefaults(defaultsFile).boolForKey("isOnboardingComplete"));

    const auto folder = fs::current_path();
    // The command inherits the current folder of the test process, so the relative name resolves
    // inside root. The folder is set back right after the run, since it is shared by the whole
    // process and TearDown deletes root.
    fs::current_path(root);
    const auto made = run("import " + quoted(document.string()) + " --defaults-file new-defaults.json");
    fs::current_path(folder);
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(storedDocument(root / "new-defaults.json"), readFile(document));
}

// Vantrel's own defaults file at its own place keeps the launch's ways: a pipe there is moved aside
// (the listing refuses it, unread) and the import starts a new file, its folder made as needed.
TEST_F(SettingsCommand, APipeAtTheOwnPlaceIsMovedAsideByAnImport) {
    const auto own = root / "config" / "Vantrel" / "defaults.json";
    fs::create_directories(own.parent_path());
    // Nothing ever writes to this pipe, so a plain open for reading would block until the time
    // limit in run kills the command.
    ASSERT_EQ(::mkfifo(own.c_str(), 0600), 0);
    const auto document = writeDocument("document.json", "{}");
    // Status 1 shows that show refused the pipe by itself; a run that hung on it would end with
    // 137.
    EXPECT_EQ(run("show").status, 1);
    EXPECT_EQ(fs::symlink_status(own).type(), fs::file_type::fifo);

    const auto import = run("import " + quoted(document.string()));
    EXPECT_EQ(import.status, 0) << import.err;
    EXPECT_EQ(fs::symlink_status(own).type(), fs::file_type::regular);
    bool pipeKept = false;
    // Checks the type as well as the name: the entry must be the pipe itself, renamed, and not a
    // regular file made in its place.
    for (const auto& e : fs::directory_iterator(own.parent_path()))
        pipeKept |= e.path().filename().string().starts_with("defaults.json.corrupt-") && e.is_fifo();
    EXPECT_TRUE(pipeKept);

    // Removes the new defaults file, the pipe set aside and their folder, so the last import has
    // to create the config folder and Vantrel inside it.
    fs::remove_all(root / "config");
    EXPECT_EQ(run("import " + quoted(document.string())).status, 0) << "its folder is made";
    EXPECT_TRUE(fs::is_regular_file(own));
}
