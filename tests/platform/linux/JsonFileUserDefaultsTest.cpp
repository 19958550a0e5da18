#include "platform/linux/core/JsonFileUserDefaults.h"
#include "support/OddPath.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

using namespace vantrel::platform;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "vantrel-defaults-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        root_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    const fs::path& root() const { return root_; }

private:
    fs::path root_;
};

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeText(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

unsigned modeOf(const fs::path& p) {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

std::vector<fs::path> filesIn(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

struct DefaultsFixture : ::testing::Test {
    TempFolder temp;
    fs::path folder = temp.root() / "config" / "Vantrel";
    fs::path file = folder / "defaults.json";
    std::vector<std::string> warnings;
    std::unique_ptr<JsonFileUserDefaults> open() {
        return std::make_unique<JsonFileUserDefaults>(file, [this](const std::string& w) { warnings.push_back(w); });
    }
};

}  // namespace

TEST_F(DefaultsFixture, ValuesSurviveARestartWithTheirTypes) {
    const Bytes bytes = {0x00, 0xff, 0x10, 0x80, 0x7f};
    {
        auto d = open();
        d->setBool("isOnboardingComplete", true);
        d->setValue("count", 3);
        d->setValue("ratio", 0.5);
        d->setValue("whole", 2.0);
        d->setValue("name", "Vantrel ✓");
        d->setValue("list", json::array({1, "two", false}));
        d->setValue("appSettings", json{{"showTrayIcon", true}, {"retention", 30}});
        d->setValue("lookalike", json{{"$data", "AAAA"}});  // an object that merely looks like bytes
        d->setData("bookmark", bytes);
        d->setData("empty", {});
    }
    auto d = open();  // a new process on the same file
    EXPECT_TRUE(d->boolForKey("isOnboardingComplete"));
    EXPECT_TRUE(d->value("count")->is_number_integer());
    EXPECT_EQ(d->value("count")->get<int>(), 3);
    EXPECT_TRUE(d->value("ratio")->is_number_float());
    EXPECT_TRUE(d->value("whole")->is_number_float());
    EXPECT_EQ(d->stringForKey("name"), "Vantrel ✓");
    EXPECT_EQ(*d->value("list"), json::array({1, "two", false}));
    EXPECT_EQ((*d->value("appSettings"))["retention"], 30);
    EXPECT_EQ(*d->value("lookalike"), (json{{"$data", "AAAA"}}));
    EXPECT_FALSE(d->data("lookalike"));
    EXPECT_EQ(d->data("bookmark"), bytes);
    EXPECT_EQ(d->data("empty"), Bytes{});
    // Bytes and JSON values do not read as each other.
    EXPECT_FALSE(d->value("bookmark"));
    EXPECT_FALSE(d->data("name"));
    EXPECT_FALSE(d->value("missing"));
    EXPECT_FALSE(d->boolForKey("missing"));
    EXPECT_TRUE(warnings.empty());
}

TEST_F(DefaultsFixture, FileAndFolderArePrivateAndRemovalPersists) {
    auto d = open();
    d->setValue("a", 1);
    d->setValue("b", 2);
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(folder), 0700u);
    d->remove("a");
    EXPECT_FALSE(open()->value("a"));
    EXPECT_EQ(open()->value("b"), json(2));

    d->removeDomain();
    EXPECT_FALSE(d->value("b"));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(open()->value("b"));
    d->setValue("c", 3);  // still usable afterwards
    EXPECT_EQ(open()->value("c"), json(3));
    // Nothing but the document and the writers' lock is left in the folder: no temporary files.
    EXPECT_EQ(filesIn(folder), (std::vector<fs::path>{"defaults.json", "defaults.json.lock"}));
    EXPECT_EQ(modeOf(folder / "defaults.json.lock"), 0600u);
}

// The application and vantrel-cli each hold their own copy of the file. A write changes only its
// own key in the document as it is on disk now, and a read sees what the other one stored.
TEST_F(DefaultsFixture, TwoWritersKeepEachOthersKeys) {
    auto app = open();
    auto cli = open();
    app->setData("appSettings", Bytes{'o', 'l', 'd'});
    app->setValue("recentTerms", json::array({"alpha"}));
    EXPECT_EQ(cli->data("appSettings"), (Bytes{'o', 'l', 'd'}));

    cli->setData("appSettings", Bytes{'n', 'e', 'w'});                    // an import
    app->setValue("recentTerms", json::array({"alpha", "beta"}));          // a dictation's write
    EXPECT_EQ(app->data("appSettings"), (Bytes{'n', 'e', 'w'}));          // seen without a restart
    const auto onDisk = open();
    EXPECT_EQ(onDisk->data("appSettings"), (Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(onDisk->value("recentTerms"), json::array({"alpha", "beta"}));

    cli->remove("recentTerms");
    app->setValue("other", 1);
    EXPECT_FALSE(open()->value("recentTerms"));
    EXPECT_TRUE(warnings.empty());
}

// A read-change-write of one value by several writers at once loses none of their changes: the
// lock beside the file lets one writer in at a time, across processes and open copies.
TEST_F(DefaultsFixture, UpdatesFromManyWritersAtOnceAreAllKept) {
    auto count = [](const std::optional<Bytes>& b) { return b ? std::stoi(std::string(b->begin(), b->end())) : 0; };
    constexpr int kWriters = 4, kEach = 25;
    const pid_t child = ::fork();
    if (child == 0) {
        auto d = std::make_unique<JsonFileUserDefaults>(file);
        for (int i = 0; i < kEach; ++i)
            d->updateData("n", [&](const std::optional<Bytes>& b) {
                const std::string next = std::to_string(count(b) + 1);
                return std::optional<Bytes>(Bytes(next.begin(), next.end()));
            });
        ::_exit(0);
    }
    std::vector<std::thread> threads;
    for (int t = 1; t < kWriters; ++t)
        threads.emplace_back([&] {
            auto d = open();
            for (int i = 0; i < kEach; ++i)
                d->updateData("n", [&](const std::optional<Bytes>& b) {
                    const std::string next = std::to_string(count(b) + 1);
                    return std::optional<Bytes>(Bytes(next.begin(), next.end()));
                });
        });
    for (auto& t : threads) t.join();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(count(open()->data("n")), kWriters * kEach);
}

// A write that cannot be stored says why, until a write is stored again.
TEST_F(DefaultsFixture, AFailedWriteIsReportedUntilAWriteSucceeds) {
    auto d = open();
    d->setValue("a", 1);
    EXPECT_FALSE(d->writeFailure());
    // The folder gone and a file in its place: no write can succeed, whoever runs the test.
    const fs::path away = temp.root() / "away";
    fs::rename(folder, away);
    writeText(folder, "not a folder");
    d->setValue("a", 2);
    const auto failure = d->writeFailure();
    EXPECT_EQ(d->value("a"), json(2)) << "the value holds for this run";
    fs::remove(folder);
    fs::rename(away, folder);
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("User defaults not saved"), std::string::npos) << *failure;
    EXPECT_EQ(warnings.size(), 1u);
    d->setValue("a", 3);
    EXPECT_FALSE(d->writeFailure());
    EXPECT_EQ(open()->value("a"), json(3));
}

TEST_F(DefaultsFixture, Base64RoundTripsEveryLengthAndRejectsGarbage) {
    Bytes b;
    for (int n = 0; n < 10; ++n) {
        EXPECT_EQ(JsonFileUserDefaults::decodeBase64(JsonFileUserDefaults::encodeBase64(b)), b) << n;
        b.push_back(static_cast<std::uint8_t>(n * 37 + 200));
    }
    EXPECT_EQ(JsonFileUserDefaults::encodeBase64({'M', 'a'}), "TWE=");
    for (const char* bad : {"TWE", "TW=E", "T===", "TWE!", "=TWE"})
        EXPECT_FALSE(JsonFileUserDefaults::decodeBase64(bad)) << bad;
}

// Found at the first read: the store starts empty and the file's bytes, if it had any, are kept.
TEST_F(DefaultsFixture, UnreadableFileIsKeptAsideNeverOverwritten) {
    fs::create_directories(folder);
    for (const std::string& broken :
         {std::string("{\"isOnboardingComplete\": tru"), std::string("[1, 2]"), std::string()}) {
        SCOPED_TRACE(broken);
        writeText(file, broken);
        warnings.clear();
        auto d = open();
        EXPECT_FALSE(d->boolForKey("isOnboardingComplete"));
        ASSERT_EQ(warnings.size(), 1u);
        const auto finding = d->takeUnreadableFile();
        ASSERT_TRUE(finding);
        EXPECT_FALSE(d->takeUnreadableFile()) << "taken once";
        EXPECT_EQ(finding->file, file.string());
        EXPECT_FALSE(finding->wroteBack);
        d->setBool("isOnboardingComplete", true);  // a fresh document beside the kept one

        fs::path aside;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().rfind("defaults.json.corrupt-", 0) == 0) aside = e.path();
        if (broken.empty()) {
            // Nothing to keep: no empty copy beside the file.
            EXPECT_TRUE(aside.empty());
            EXPECT_TRUE(finding->empty);
            EXPECT_NE(warnings[0].find("is empty"), std::string::npos) << warnings[0];
        } else {
            ASSERT_FALSE(aside.empty());
            EXPECT_EQ(finding->keptAs, aside.string());
            EXPECT_NE(warnings[0].find("kept as"), std::string::npos);
            EXPECT_EQ(readAll(aside), broken);
            fs::remove(aside);
        }
        EXPECT_TRUE(open()->boolForKey("isOnboardingComplete"));
    }
}

// Found once values are held (another program emptied or damaged the file while this one ran):
// everything held goes back to the file at the next read, the damaged bytes kept aside if any.
TEST_F(DefaultsFixture, DamageWhileValuesAreHeldIsWrittenBack) {
    auto d = open();
    d->setBool("isOnboardingComplete", true);
    d->setData("appSettings", Bytes{'{', '}'});
    for (const std::string& damage : {std::string(), std::string("{\"appSettings\": {\"$data\": \"e30")}) {
        SCOPED_TRACE(damage);
        writeText(file, damage);
        warnings.clear();
        EXPECT_TRUE(d->boolForKey("isOnboardingComplete"));
        const auto finding = d->takeUnreadableFile();
        ASSERT_TRUE(finding);
        EXPECT_TRUE(finding->wroteBack);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("written back"), std::string::npos) << warnings[0];

        // Another process reads everything back from the file.
        JsonFileUserDefaults other(file, [](const std::string& w) { ADD_FAILURE() << w; });
        EXPECT_TRUE(other.boolForKey("isOnboardingComplete"));
        EXPECT_EQ(other.data("appSettings"), (Bytes{'{', '}'}));
        std::vector<fs::path> aside;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().rfind("defaults.json.corrupt-", 0) == 0) aside.push_back(e.path());
        if (damage.empty()) {
            EXPECT_TRUE(aside.empty()) << "an empty file has nothing to keep";
            EXPECT_FALSE(finding->keptAs);
        } else {
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(finding->keptAs, aside[0].string());
            EXPECT_EQ(readAll(aside[0]), damage);
        }
        EXPECT_FALSE(d->takeUnreadableFile()) << "a restored file is not found damaged again";
        EXPECT_TRUE(d->boolForKey("isOnboardingComplete"));
    }
}

TEST_F(DefaultsFixture, FileThatCannotBeMovedAsideIsLeftAloneAndNotWritten) {
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    fs::create_directories(folder);
    writeText(file, "not json");
    ::chmod(folder.c_str(), 0500);  // the rename aside fails
    auto d = open();
    d->setValue("k", 1);
    ::chmod(folder.c_str(), 0700);
    EXPECT_EQ(readAll(file), "not json");
    ASSERT_FALSE(warnings.empty());
    EXPECT_NE(warnings[0].find("will not be saved"), std::string::npos);
    EXPECT_EQ(d->value("k"), json(1));  // kept in memory for this run
}

TEST_F(DefaultsFixture, AWriterKilledMidWriteLeavesTheLastCompleteDocument) {
    open()->setValue("generation", 0);
    // A crash between the temporary file and the rename leaves a half-written temp behind.
    writeText(folder / "defaults.json.tmp-AbCdEf", "{\"generation\": 9");

    // A writer process rewriting a large document in a loop, killed at an arbitrary moment.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        JsonFileUserDefaults writer(file, [](const std::string&) {});
        const std::string big(200000, 'x');
        for (int generation = 1;; ++generation) {
            writer.setValue("padding", big);
            writer.setValue("generation", generation);
        }
    }
    auto d = open();
    // Let it write for a while, reading as it goes: every read sees a whole document.
    for (int i = 0; i < 20; ++i) {
        ::usleep(5000);
        JsonFileUserDefaults reader(file, [](const std::string& w) { ADD_FAILURE() << w; });
        EXPECT_TRUE(reader.value("generation"));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    std::vector<std::string> late;
    JsonFileUserDefaults after(file, [&](const std::string& w) { late.push_back(w); });
    auto generation = after.value("generation");
    ASSERT_TRUE(generation);
    EXPECT_GE(generation->get<int>(), 0);
    EXPECT_TRUE(late.empty());
    EXPECT_TRUE(json::accept(readAll(file)));
}

TEST_F(DefaultsFixture, DeeplyNestedFileIsKeptAsideLikeAnyUnreadableOne) {
    fs::create_directories(folder);
    // 100,000 levels in 200 KB: indented on the next save it would take gigabytes.
    const std::string nested = "{\"isOnboardingComplete\":true,\"x\":" + std::string(100'000, '[') +
                               std::string(100'000, ']') + "}";
    writeText(file, nested);
    auto d = open();
    EXPECT_FALSE(d->boolForKey("isOnboardingComplete"));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("nested deeper than 32 levels"), std::string::npos) << warnings[0];
    d->setValue("k", 1);
    EXPECT_LT(fs::file_size(file), 100u);
    bool kept = false;
    for (const auto& e : fs::directory_iterator(folder))
        kept |= e.path().filename().string().rfind("defaults.json.corrupt-", 0) == 0 && readAll(e.path()) == nested;
    EXPECT_TRUE(kept);

    // Brackets inside strings are text, not nesting.
    writeText(file, "{\"name\":\"" + std::string(1000, '[') + "\\\"{\"}");
    warnings.clear();
    EXPECT_EQ(open()->stringForKey("name"), std::string(1000, '[') + "\"{");
    EXPECT_TRUE(warnings.empty());
}

TEST_F(DefaultsFixture, ReadOnlyAccessNeitherMovesNorWritesTheFile) {
    fs::create_directories(folder);
    for (const std::string& content : {std::string("{\"a\": tru"), std::string("{\"a\":1}")}) {
        writeText(file, content);
        warnings.clear();
        JsonFileUserDefaults d(file, [this](const std::string& w) { warnings.push_back(w); },
                               JsonFileUserDefaults::Access::readOnly);
        d.setValue("b", 2);
        EXPECT_EQ(d.value("b"), json(2)) << "changes live in memory";
        d.removeDomain();
        EXPECT_EQ(readAll(file), content);
        EXPECT_EQ(filesIn(folder), std::vector<fs::path>{"defaults.json"});
        EXPECT_EQ(warnings.size(), content.back() == '}' ? 0u : 1u);
    }
}

TEST_F(DefaultsFixture, StoredTextShowsDataWhoseEncodingIsDamaged) {
    fs::create_directories(folder);
    writeText(file, R"({"doc":{"$data":"e30!"},"good":{"$data":"e30="},"plain":[1]})");
    auto d = open();
    EXPECT_FALSE(d->data("doc"));
    EXPECT_EQ(d->storedText("doc"), R"({"$data":"e30!"})");
    EXPECT_EQ(d->storedText("good"), "{}");
    EXPECT_EQ(d->storedText("plain"), "[1]");
    EXPECT_FALSE(d->storedText("missing"));
}

// What stands at the defaults path may be no file at all. Each is read without blocking and without
// reading more than a defaults file's bound, kept aside as a damaged file is (the link itself, never
// what it points to), and a fresh regular file takes its place; read-only access leaves it there.
TEST_F(DefaultsFixture, WhatIsNoRegularFileIsMovedAsideUnreadAndWhatALinkNamesIsLeftAlone) {
    const fs::path outside = temp.root() / "outside";
    fs::create_directories(outside);
    const fs::path outsidePipe = outside / "pipe";
    ASSERT_EQ(::mkfifo(outsidePipe.c_str(), 0600), 0);
    struct Case {
        std::string name;
        std::function<bool(const fs::path&)> make;
        bool notAFile = true;  // false: a regular file too large to be a defaults file
    };
    std::vector<Case> cases;
    for (const auto& odd : vantrel::testing::oddPaths())
        cases.push_back({odd.name, [odd](const fs::path& p) { return odd.make(p); }});
    cases.push_back({"a link to a FIFO elsewhere", [&](const fs::path& p) {
                         fs::create_symlink(outsidePipe, p);
                         return true;
                     }});
    cases.push_back({"a socket", [](const fs::path& p) {
                         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                         sockaddr_un address{};
                         address.sun_family = AF_UNIX;
                         std::strncpy(address.sun_path, p.c_str(), sizeof(address.sun_path) - 1);
                         const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
                         ::close(fd);
                         return bound;
                     }});
    cases.push_back({"a file past the bound",
                     [](const fs::path& p) {
                         writeText(p, "{}");
                         fs::resize_file(p, kMaxStoredDefaultsBytes + 1);  // sparse: nothing is written
                         return true;
                     },
                     false});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (!c.make(file)) continue;  // no device without root
        const auto kind = fs::symlink_status(file).type();

        JsonFileUserDefaults readOnly(file, [](const std::string&) {}, JsonFileUserDefaults::Access::readOnly);
        EXPECT_FALSE(readOnly.boolForKey("isOnboardingComplete"));
        EXPECT_EQ(fs::symlink_status(file).type(), kind) << "read-only access moves nothing";
        EXPECT_EQ(readOnly.takeUnreadableFile()->notAFile, c.notAFile);

        warnings.clear();
        auto d = open();
        EXPECT_FALSE(d->boolForKey("isOnboardingComplete"));
        const auto finding = d->takeUnreadableFile();
        ASSERT_TRUE(finding && finding->keptAs);
        EXPECT_EQ(finding->notAFile, c.notAFile);
        EXPECT_EQ(fs::symlink_status(*finding->keptAs).type(), kind);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(c.notAFile ? "not a file" : "larger than"), std::string::npos) << warnings[0];

        d->setBool("isOnboardingComplete", true);
        EXPECT_EQ(fs::symlink_status(file).type(), fs::file_type::regular);
        EXPECT_TRUE(open()->boolForKey("isOnboardingComplete"));
        EXPECT_EQ(fs::symlink_status(outsidePipe).type(), fs::file_type::fifo) << "a link's target stays as it was";
    }
}

// A link to a defaults file kept elsewhere (a dotfiles folder) is read as that file.
TEST_F(DefaultsFixture, ALinkToARegularFileIsReadThroughIt) {
    fs::create_directories(folder);
    const fs::path kept = temp.root() / "dotfiles-defaults.json";
    writeText(kept, R"({"isOnboardingComplete": true})");
    fs::create_symlink(kept, file);
    auto d = open();
    EXPECT_TRUE(d->boolForKey("isOnboardingComplete"));
    EXPECT_FALSE(d->takeUnreadableFile());
    EXPECT_TRUE(warnings.empty());
}

// A save writes through a link that is the user's own and names the user's own regular file, as a
// dotfile manager leaves them: the link stays, the file it names holds the new document with its
// mode, and no temporary file is left. Any other link is replaced by a regular file, as before,
// and what it named stays as it was.
TEST_F(DefaultsFixture, ASaveWritesThroughTheUsersOwnLinkOnly) {
    constexpr uid_t kSomeoneElse = 65534;
    const fs::path dotfiles = temp.root() / "dotfiles" / "vantrel";
    const fs::path kept = dotfiles / "settings.json";
    const std::string before = R"({"isOnboardingComplete": false})";
    struct Case {
        std::string name;
        std::function<bool()> make;  // false: not possible for this user
        bool writtenThrough;
    };
    const std::vector<Case> cases = {
        {"the user's link to the user's file (relative)",
         [&] {
             fs::create_symlink("../../dotfiles/vantrel/settings.json", file);
             return true;
         },
         true},
        {"a link to a link to the user's file",
         [&] {
             fs::create_symlink(kept, dotfiles / "current.json");
             fs::create_symlink(dotfiles / "current.json", file);
             return true;
         },
         true},
        {"a dangling link",
         [&] {
             fs::remove(kept);
             fs::create_symlink(dotfiles / "gone.json", file);
             return true;
         },
         false},
        {"a link to another user's file",
         [&] {
             fs::create_symlink(kept, file);
             return ::geteuid() == 0 && ::chown(kept.c_str(), kSomeoneElse, kSomeoneElse) == 0;
         },
         false},
        {"another user's link to the user's file",
         [&] {
             fs::create_symlink(kept, file);
             return ::geteuid() == 0 && ::lchown(file.c_str(), kSomeoneElse, kSomeoneElse) == 0;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        fs::remove_all(dotfiles);
        fs::create_directories(folder);
        fs::create_directories(dotfiles);
        writeText(kept, before);
        ::chmod(kept.c_str(), 0644);
        if (!c.make()) continue;
        const auto link = fs::read_symlink(file);
        const bool keptExists = fs::exists(fs::symlink_status(kept));

        open()->setBool("isOnboardingComplete", true);
        EXPECT_TRUE(open()->boolForKey("isOnboardingComplete"));
        if (c.writtenThrough) {
            ASSERT_TRUE(fs::is_symlink(file));
            EXPECT_EQ(fs::read_symlink(file), link);
            EXPECT_TRUE(json::parse(readAll(kept))["isOnboardingComplete"].get<bool>());
            EXPECT_EQ(modeOf(kept), 0644u);
        } else {
            EXPECT_EQ(fs::symlink_status(file).type(), fs::file_type::regular);
            EXPECT_EQ(modeOf(file), 0600u);
            if (keptExists) EXPECT_EQ(readAll(kept), before);
        }
        for (const auto& dir : {folder, dotfiles})
            for (const auto& name : filesIn(dir)) EXPECT_EQ(name.string().find(".tmp-"), std::string::npos) << name;
        EXPECT_TRUE(warnings.empty()) << warnings.front();
    }
}
