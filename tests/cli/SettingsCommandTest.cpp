// `vantrel-cli settings` on the paths a user, a script or a hostile run may give it: a listing
// never waits on what stands there, and an import changes no file that is not Vantrel's own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

struct CliRun {
    int status = -1;  // the exit status; 137 when the bound killed a run that hung
    std::string out;
    std::string err;
};

// What is at a path, not followed, as a comparable record: type, mode, inode, size, bytes, target.
std::string stateOf(const fs::path& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return "missing";
    std::ostringstream state;
    state << std::oct << st.st_mode << std::dec << " inode " << st.st_ino << " size " << st.st_size;
    if (S_ISREG(st.st_mode)) state << " " << readFile(file);
    if (S_ISLNK(st.st_mode)) state << " -> " << fs::read_symlink(file).string();
    return state.str();
}

// Every path under `folder` with its state.
std::map<std::string, std::string> treeOf(const fs::path& folder) {
    std::map<std::string, std::string> tree;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator(); ++it)
        tree[it->path().string()] = stateOf(it->path());
    return tree;
}

class SettingsCommand : public ::testing::Test {
protected:
    fs::path home = [] {
        char pattern[] = "/tmp/vantrel-cli-settings-XXXXXX";
        return fs::path(::mkdtemp(pattern));
    }();
    fs::path work = home / "work";
    fs::path ownFile = home / "config" / "Vantrel" / "defaults.json";
    fs::path document = home / "document.json";

    SettingsCommand() {
        fs::create_directories(work);
        writeFile(document, R"({"transcribeShortcut":"control+option+d"})");
    }
    ~SettingsCommand() override {
        std::error_code ec;
        fs::remove_all(home, ec);
    }

    // vantrel-cli with this home's folders, killed if it runs past a bound a hang would exceed.
    CliRun cli(std::vector<std::string> args) const {
        const char* binaryDir = std::getenv("VANTREL_BINARY_DIR");
        std::vector<std::string> argv = {"/usr/bin/timeout", "-s", "KILL", "20",
                                         std::string(binaryDir ? binaryDir : ".") + "/vantrel-cli"};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> env = {"HOME=" + home.string(),
                                        "XDG_CONFIG_HOME=" + (home / "config").string(),
                                        "XDG_DATA_HOME=" + (home / "data").string(),
                                        "XDG_CACHE_HOME=" + (home / "cache").string(),
                                        "TMPDIR=" + home.string(),
                                        "PATH=/usr/bin:/bin"};
        std::vector<char*> argp, envp;
        for (auto& a : argv) argp.push_back(a.data());
        for (auto& e : env) envp.push_back(e.data());
        argp.push_back(nullptr);
        envp.push_back(nullptr);
        const auto out = home / "out.txt";
        const auto err = home / "err.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addchdir_np(&actions, work.c_str());
        pid_t pid = -1;
        CliRun run;
        if (posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data()) == 0) {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        posix_spawn_file_actions_destroy(&actions);
        run.out = readFile(out);
        run.err = readFile(err);
        return run;
    }
};

// What stands at the path a command is given, and what must become of it.
struct OddPath {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* refusal;  // in the error of an import (and of a listing, when it refuses)
    bool showRefuses;     // a listing refuses it too; else it shows the defaults, as a launch would load them
};

const std::vector<OddPath>& oddPaths() {
    static const std::vector<OddPath> paths = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "named pipe", true},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "symbolic link", true},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "folder", true},
        {"a text file", [](const fs::path& p) { writeFile(p, "shopping: milk, eggs\n"); },
         "not a Vantrel defaults file", false},
        {"another program's JSON", [](const fs::path& p) { writeFile(p, R"({"name": "notes", "version": 2})"); },
         "not a Vantrel defaults file", false},
        {"a file in a missing folder", [](const fs::path&) {}, "does not exist", false},
    };
    return paths;
}

}  // namespace

// Each odd path is left exactly as it was: no rename, no new file or folder, no change of mode.
// A listing never hangs on a pipe or reads a device without end.
TEST_F(SettingsCommand, AnOddDefaultsPathIsRefusedAndLeftAsItWas) {
    for (const auto& odd : oddPaths()) {
        SCOPED_TRACE(odd.name);
        fs::remove_all(work);
        fs::create_directories(work);
        const fs::path target = std::string(odd.name) == "a file in a missing folder"
                                    ? work / "missing" / "defaults.json"
                                    : work / "defaults.json";
        odd.make(target);
        const auto before = treeOf(work);

        const auto show = cli({"settings", "show", "--defaults-file", target.string()});
        if (odd.showRefuses) {
            EXPECT_EQ(show.status, 1) << show.err;
            EXPECT_NE(show.err.find(std::string("cannot show '") + target.string()), std::string::npos) << show.err;
        } else {
            EXPECT_EQ(show.status, 0) << show.err;
            EXPECT_NE(show.out.find("\"transcribeShortcut\":\"option+space\""), std::string::npos) << show.out;
        }
        EXPECT_EQ(treeOf(work), before) << "a listing changed something";

        const auto import = cli({"settings", "import", document.string(), "--defaults-file", target.string()});
        EXPECT_EQ(import.status, 1) << import.out << import.err;
        EXPECT_NE(import.err.find(odd.refusal), std::string::npos) << import.err;
        EXPECT_NE(import.err.find("nothing stored"), std::string::npos) << import.err;
        EXPECT_EQ(treeOf(work), before) << "an import changed what was not Vantrel's";
    }
}

// A device node, where the test may make one: never renamed, replaced or re-permissioned.
TEST_F(SettingsCommand, ADeviceNodeIsNeverTouched) {
    const auto device = work / "null";
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "cannot make a device node here";
    const auto before = stateOf(device);
    EXPECT_EQ(cli({"settings", "show", "--defaults-file", device.string()}).status, 1);
    const auto import = cli({"settings", "import", document.string(), "--defaults-file", device.string()});
    EXPECT_EQ(import.status, 1);
    EXPECT_NE(import.err.find("character device"), std::string::npos) << import.err;
    EXPECT_EQ(stateOf(device), before);
    EXPECT_EQ(treeOf(work).size(), 1u);
}

// A defaults file of Vantrel's elsewhere, or none yet in a folder that exists, takes the import.
TEST_F(SettingsCommand, AnotherDefaultsFileOfVantrelsOrANewOneTakesTheImport) {
    const auto kept = work / "backup-defaults.json";
    writeFile(kept, R"({"appSettings": {"$data": "e30="}, "isOnboardingComplete": true})");
    for (const auto& target : {kept, work / "new-defaults.json"}) {
        SCOPED_TRACE(target);
        const auto import = cli({"settings", "import", document.string(), "--defaults-file", target.string()});
        EXPECT_EQ(import.status, 0) << import.err;
        const auto show = cli({"settings", "show", "--defaults-file", target.string()});
        EXPECT_NE(show.out.find("\"transcribeShortcut\":\"control+option+d\""), std::string::npos) << show.out;
    }
    EXPECT_NE(readFile(kept).find("isOnboardingComplete"), std::string::npos) << "the other values stay";
}

// Vantrel's own defaults file at its own place keeps the launch's ways: a pipe there is moved aside
// (the listing refuses it, unread) and the import starts a new file, folders made as needed.
TEST_F(SettingsCommand, APipeAtTheOwnPlaceIsMovedAsideByAnImport) {
    fs::create_directories(ownFile.parent_path());
    ASSERT_EQ(::mkfifo(ownFile.c_str(), 0600), 0);
    const auto show = cli({"settings", "show"});
    EXPECT_EQ(show.status, 1) << show.err;
    EXPECT_EQ(fs::symlink_status(ownFile).type(), fs::file_type::fifo);

    const auto import = cli({"settings", "import", document.string()});
    EXPECT_EQ(import.status, 0) << import.err;
    EXPECT_EQ(fs::symlink_status(ownFile).type(), fs::file_type::regular);
    bool pipeKept = false;
    for (const auto& e : fs::directory_iterator(ownFile.parent_path()))
        pipeKept |= e.path().filename().string().starts_with("defaults.json.corrupt-") &&
                    fs::symlink_status(e.path()).type() == fs::file_type::fifo;
    EXPECT_TRUE(pipeKept);

    fs::remove_all(home / "config");
    EXPECT_EQ(cli({"settings", "import", document.string()}).status, 0) << "its folder is made";
    EXPECT_TRUE(fs::is_regular_file(ownFile));
}
