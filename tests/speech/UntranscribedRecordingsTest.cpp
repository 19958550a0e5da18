#include "speech/UntranscribedRecordings.h"

#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace vantrel;
namespace fs = std::filesystem;

namespace {

void write(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// On real files: a recording is moved in whole and the temporary one is gone; those kept are
// listed oldest first, a copy cut short by a quit is no recording; one forgotten is removed. Where
// a file stands in the folder's place, the recording goes beside it in the data folder; where the
// data folder itself cannot be, it stays where it was. Never is it removed unkept.
TEST(UntranscribedRecordings, KeepsMovesListsAndForgetsRealFiles) {
    platform::memory::MemoryPlatform platform;
    const auto root = platform.paths->temporary();
    const UntranscribedRecordings kept(root / "data" / UntranscribedRecordings::kFolderName);
    const auto first = root / "recording_1.caf", second = root / "recording_2.caf";
    write(first, "first take");
    write(second, "second take");
    ASSERT_EQ(kept.keep(second).place, KeptRecording::Place::folder);
    const auto firstKept = kept.keep(first);
    ASSERT_EQ(firstKept.place, KeptRecording::Place::folder);
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
    const auto folder = root / "data" / UntranscribedRecordings::kFolderName;
    EXPECT_EQ(firstKept.file, folder / "recording_1.caf");
    fs::last_write_time(folder / "recording_1.caf", fs::file_time_type::clock::now() - std::chrono::hours(1));
    write(folder / "recording_3.caf.part", "cut short");
    EXPECT_EQ(kept.list(), (std::vector<fs::path>{folder / "recording_1.caf", folder / "recording_2.caf"}));
    EXPECT_EQ(read(folder / "recording_1.caf"), "first take");
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    kept.forget(folder / "recording_1.caf");
    EXPECT_EQ(kept.list(), std::vector<fs::path>{folder / "recording_2.caf"});

    fs::create_directories(root / "other");
    write(root / "other" / UntranscribedRecordings::kFolderName, "a file where the folder would be");
    const UntranscribedRecordings blocked(root / "other" / UntranscribedRecordings::kFolderName);
    const auto third = root / "recording_3.caf";
    write(third, "third take");
    const auto aside = blocked.keep(third);
    EXPECT_EQ(aside.place, KeptRecording::Place::aside);
    EXPECT_EQ(aside.file, root / "other" / "Untranscribed recording_3.caf");
    EXPECT_NE(aside.problem.find(UntranscribedRecordings::kFolderName), std::string::npos) << aside.problem;
    EXPECT_EQ(read(aside.file), "third take");
    EXPECT_FALSE(fs::exists(third));
    EXPECT_TRUE(blocked.list().empty());

    write(root / "blocked", "a file where the data folder would be");
    const UntranscribedRecordings nowhere(root / "blocked" / UntranscribedRecordings::kFolderName);
    const auto fourth = root / "recording_4.caf";
    write(fourth, "fourth take");
    const auto left = nowhere.keep(fourth);
    EXPECT_EQ(left.place, KeptRecording::Place::nowhere);
    EXPECT_EQ(left.file, fourth);
    EXPECT_FALSE(left.problem.empty());
    EXPECT_EQ(read(fourth), "fourth take");
    EXPECT_TRUE(nowhere.list().empty());
}
