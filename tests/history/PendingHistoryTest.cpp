// Entries that meet a history file another program holds locked: they wait beside the archive, outlive a
// quit, and reach the archive once, in their order, whichever process writes them.
#include "history/HistoryService.h"

#include "HistoryTestSupport.h"
#include "app/KeptAsideNotice.h"
#include "app/StorageFailureNotice.h"
#include "history/HistoryTimestamp.h"
#include "history/PendingHistoryFile.h"
#include "support/TestFileSystems.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

using namespace vantrel;
using namespace vantrel::testing;
using platform::memory::MemoryPlatform;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

unsigned mode(const fs::path& file) {
    struct stat st {};
    return ::lstat(file.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// Another program's write transaction on the archive (sqlite3's BEGIN EXCLUSIVE), until release().
class OtherProgramLock {
public:
    explicit OtherProgramLock(const fs::path& file) : db_(std::make_unique<RawDatabase>(file)) {
        db_->exec("BEGIN EXCLUSIVE");
    }
    void release() { db_.reset(); }

private:
    std::unique_ptr<RawDatabase> db_;
};

class PendingHistory : public ::testing::Test {
protected:
    ScopedTimeZone zone{"UTC0"};
    MemoryPlatform p;
    fs::path file = p.paths->root() / "Vantrel" / "history.sqlite";
    fs::path pendingFile = fs::path(file.string() + PendingHistoryFile::kSuffix);
    std::vector<AlertDescriptor> alerts;

    void SetUp() override {
        auto collect = [this](AlertDescriptor a) { alerts.push_back(std::move(a)); };
        StorageFailureNotice::installShared(std::make_shared<StorageFailureNotice>(collect));
        KeptAsideNotice::installShared(std::make_shared<KeptAsideNotice>(collect));
    }
    void TearDown() override {  // `alerts` ends with the test
        StorageFailureNotice::installShared(std::make_shared<StorageFailureNotice>(nullptr));
        KeptAsideNotice::installShared(std::make_shared<KeptAsideNotice>(nullptr));
    }
    std::vector<std::string> storedTexts() {
        return RawDatabase(file).column("SELECT original_text FROM history_entries ORDER BY id");
    }
    std::vector<std::string> alertTitles() const {
        std::vector<std::string> titles;
        for (const auto& a : alerts) titles.push_back(a.title);
        return titles;
    }
    void advance(double seconds) { p.loop->advance(platform::Duration{seconds}); }
};

// A lock that lasts 45 s, longer than the first twenty tries, then a quit while it still holds: no
// entry is lost. They wait in a private file beside the archive, the user is told where, and the
// next launch writes each once, in order, with the time it was dictated.
TEST_F(PendingHistory, ALockLongerThanTheRetriesThenAQuitLosesNoEntry) {
    { HistoryService(file).saveEntry("before the lock"); }
    // The list is written as a new file, never through a link left at its temporary name.
    const fs::path victim = p.paths->root() / "victim.txt";
    std::ofstream(victim) << "someone else's";
    fs::create_symlink(victim, pendingFile.string() + ".new");

    auto service = std::make_unique<HistoryService>(file);
    int lateSaves = 0;
    service->setLateSaveObserver([&] { ++lateSaves; });
    OtherProgramLock lock(file);
    const auto firstTime = p.clock->wallNow();
    const auto first = service->save(draft("during the lock", {}, "rule_based", "During the lock."));
    EXPECT_EQ(first.id, std::nullopt);
    EXPECT_TRUE(first.pending);
    EXPECT_EQ(mode(pendingFile), 0600u);
    EXPECT_EQ(readFile(victim), "someone else's");
    EXPECT_TRUE(
        p.log->contains("History entry kept in history.sqlite-pending.json until the history file can be written"));

    advance(20);
    EXPECT_THAT(alertTitles(), ElementsAre("History is waiting for its file"));
    EXPECT_THAT(alerts[0].message, HasSubstr("They are kept in " + pendingFile.string() + " and added"));
    EXPECT_THAT(alerts[0].message, HasSubstr("even if you quit Vantrel"));
    advance(10);
    EXPECT_FALSE(service->saveEntry("a second dictation"));  // behind the first
    advance(15);
    EXPECT_THAT(storedTexts(), ElementsAre("before the lock"));
    EXPECT_EQ(lateSaves, 0);

    service.reset();  // the quit, the lock still held
    lock.release();
    ASSERT_TRUE(fs::exists(pendingFile));

    advance(60);
    HistoryService next(file);
    next.setLateSaveObserver([&] { ++lateSaves; });
    next.maintainInBackground();  // as after the first window
    p.loop->runUntilIdle();
    EXPECT_THAT(storedTexts(), ElementsAre("before the lock", "during the lock", "a second dictation"));
    const auto rows = next.fetchEntries({}, 5);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(HistoryTimestamp::storedText(rows[1].timestamp), HistoryTimestamp::storedText(firstTime));
    EXPECT_EQ(rows[1].processedText, "During the lock.");
    EXPECT_EQ(rows[1].polishProvider, "rule_based");
    EXPECT_EQ(lateSaves, 1);  // the recent list is read again
    EXPECT_FALSE(fs::exists(pendingFile));
    EXPECT_TRUE(p.log->contains("History entries saved once the history file was free: 2"));
    EXPECT_EQ(alerts.size(), 1u);  // nothing was lost, so nothing more is told
    EXPECT_EQ(next.saveEntry("after"), 4);
    advance(60);
    EXPECT_EQ(storedTexts().size(), 4u);
}

// Nothing is written twice: not when two processes share the archive and both try the waiting
// list as the lock ends (one of them launched during the lock, which kept it from even opening the
// archive), and not when a process wrote the list but ended before it could take it off (the list
// read again holds rows the archive has).
TEST_F(PendingHistory, EveryEntryIsWrittenOnceWhoeverWritesIt) {
    HistoryService running(file);
    auto lock = std::make_unique<OtherProgramLock>(file);
    EXPECT_FALSE(running.saveEntry("one"));
    advance(3);
    HistoryService launched(file);  // a second process on the same archive
    EXPECT_FALSE(launched.isAvailable());
    launched.maintainInBackground();
    p.loop->runUntilIdle();
    EXPECT_TRUE(launched.save(draft("two", {})).pending);
    const std::string listWithBoth = readFile(pendingFile);

    lock->release();
    advance(1);  // both processes try
    EXPECT_THAT(storedTexts(), ElementsAre("one", "two"));
    EXPECT_FALSE(fs::exists(pendingFile));

    std::ofstream(pendingFile) << listWithBoth;  // as a process that died after writing them left it
    ASSERT_TRUE(running.saveEntry("three"));
    advance(30);
    EXPECT_THAT(storedTexts(), ElementsAre("one", "two", "three"));
    EXPECT_FALSE(fs::exists(pendingFile));
    EXPECT_TRUE(alerts.empty());
}

// A waiting list that is not one (damaged, edited, a link or a pipe in its place) is renamed aside
// as it is and told; it is never written over, nothing it names is followed, and saving goes on.
TEST_F(PendingHistory, AnUnreadableWaitingListIsKeptAsideAndTold) {
    const fs::path elsewhere = p.paths->root() / "elsewhere.json";
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* reason;
    };
    const Case cases[] = {
        {"cut short", [&] { std::ofstream(pendingFile) << R"({"entries": [{"originalText": "half)"; },
         "not valid JSON"},
        {"no list", [&] { std::ofstream(pendingFile) << R"({"items": []})"; }, "no list of entries"},
        {"an entry without its time",
         [&] {
             std::ofstream(pendingFile) << R"({"entries": [{"originalText": "x", "processedText": null,
                 "timestamp": "yesterday", "duration": null, "model": null, "audioPath": null, "polishProvider": null}]})";
         },
         "an entry has no readable timestamp"},
        {"a link",
         [&] {
             std::ofstream(elsewhere) << R"({"entries": []})";
             fs::create_symlink(elsewhere, pendingFile);
         },
         "a symbolic link, which Vantrel does not follow"},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(pendingFile.c_str(), 0600), 0); }, "not a regular file"},
    };
    HistoryService seed(file);
    ASSERT_TRUE(seed.saveEntry("kept before"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        alerts.clear();
        KeptAsideNotice::installShared(
            std::make_shared<KeptAsideNotice>([this](AlertDescriptor a) { alerts.push_back(std::move(a)); }));
        for (const auto& e : fs::directory_iterator(file.parent_path()))
            if (e.path().filename().string().find("unreadable") != std::string::npos) fs::remove(e.path());
        c.make();
        const bool link = fs::is_symlink(pendingFile);
        const std::string before = fs::is_regular_file(fs::symlink_status(pendingFile)) ? readFile(pendingFile) : "";
        p.log->clear();

        HistoryService service(file);
        auto lock = std::make_unique<OtherProgramLock>(file);
        EXPECT_FALSE(service.saveEntry("during the lock"));  // goes behind whatever the list held
        std::optional<fs::path> aside;
        for (const auto& e : fs::directory_iterator(file.parent_path()))
            if (e.path().filename().string().find("-pending.json.unreadable-") != std::string::npos) aside = e.path();
        ASSERT_TRUE(aside);
        EXPECT_EQ(fs::is_symlink(*aside), link);
        if (!before.empty()) {
            EXPECT_EQ(readFile(*aside), before);
        }
        if (link) {
            EXPECT_EQ(readFile(elsewhere), R"({"entries": []})");
        }
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].title, "Dictations waiting for history could not be read");
        EXPECT_THAT(alerts[0].message, HasSubstr(c.reason));
        EXPECT_THAT(alerts[0].message, HasSubstr("kept as " + aside->string()));
        EXPECT_TRUE(p.log->contains("Unreadable list of history entries waiting to be saved kept aside as " +
                                    aside->filename().string()));

        lock->release();
        advance(1);
        EXPECT_EQ(storedTexts().back(), "during the lock");
        EXPECT_FALSE(fs::exists(fs::symlink_status(pendingFile)));
        fs::remove(elsewhere);
    }
}

// A disk with no room left (a full tmpfs, or where nothing can be mounted a file size limit): each
// dictation waits, in memory since its list cannot be written beside the archive either, the user
// is told at once that they wait and that a quit before there is room loses them, and the first
// try after room is made writes them once, in their order. A quit gives what waits a last try:
// with room made just before it nothing is lost; with none, the loss is logged.
TEST_F(PendingHistory, EntriesWaitForRoomOnAFullDiskAndAreWrittenOnce) {
    fs::create_directories(file.parent_path());
    FullDisk disk(file.parent_path());
    SCOPED_TRACE(disk.way());
    auto service = std::make_unique<HistoryService>(file);
    int lateSaves = 0;
    service->setLateSaveObserver([&] { ++lateSaves; });
    ASSERT_TRUE(service->saveEntry("before the disk filled"));

    disk.fill();
    const auto first = service->save(draft("first while full", {}));
    EXPECT_FALSE(first.id);
    EXPECT_FALSE(first.pending) << "its list could not be written either";
    EXPECT_THAT(alertTitles(), ElementsAre("History is waiting for disk space"));
    EXPECT_THAT(alerts[0].message, HasSubstr("keeps them in memory"));
    EXPECT_THAT(alerts[0].message, HasSubstr("if you quit Vantrel before that, they are lost"));
    advance(1);
    EXPECT_FALSE(service->saveEntry("second while full"));
    advance(40);  // past the first tries: one every five seconds now
    EXPECT_EQ(service->fetchEntries({}, 5).size(), 1u);
    disk.makeRoom();
    advance(HistoryService::kLockedSlowRetryInterval);
    EXPECT_THAT(storedTexts(), ElementsAre("before the disk filled", "first while full", "second while full"));
    EXPECT_EQ(lateSaves, 1);
    EXPECT_FALSE(fs::exists(pendingFile));
    EXPECT_EQ(alerts.size(), 1u) << "nothing was lost, so nothing more is told";

    disk.fill();
    EXPECT_FALSE(service->saveEntry("room made just before the quit"));
    disk.makeRoom();
    service.reset();  // before its next try
    disk.fill();
    service = std::make_unique<HistoryService>(file);
    EXPECT_FALSE(service->saveEntry("quit with the disk still full"));
    service.reset();
    disk.makeRoom();
    EXPECT_TRUE(
        p.log->contains("History entries lost at quit, neither the history file nor the list beside it "
                        "could take them: 1"))
        << [&] {
               auto m = loggedMessages(p);
               return ::testing::PrintToString(
                   std::vector<std::string>(m.end() - std::min<std::size_t>(m.size(), 14), m.end()));
           }();
    EXPECT_THAT(storedTexts(), ElementsAre("before the disk filled", "first while full", "second while full",
                                           "room made just before the quit"));
}

}  // namespace
