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
// listed oldest first, a copy cut short by a quit is no recording; one forgotten is removed. A
// folder that cannot be made keeps nothing, and the recording stays where it was.
TEST(UntranscribedRecordings, KeepsMovesListsAndForgetsRealFiles) {
    platform::memory::MemoryPlatform platform;
    const auto root = platform.paths->temporary();
    const UntranscribedRecordings kept(root / "data" / UntranscribedRecordings::kFolderName);
    const auto first = root / "recording_1.caf", second = root / "recording_2.caf";
    write(first, "first take");
    write(second, "second take");
    ASSERT_TRUE(kept.keep(second));
    ASSERT_TRUE(kept.keep(first));
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
    const auto folder = root / "data" / UntranscribedRecordings::kFolderName;
    fs::last_write_time(folder / "recording_1.caf", fs::file_time_type::clock::now() - std::chrono::hours(1));
    write(folder / "recording_3.caf.part", "cut short");
    EXPECT_EQ(kept.list(), (std::vector<fs::path>{folder / "recording_1.caf", folder / "recording_2.caf"}));
    EXPECT_EQ(read(folder / "recording_1.caf"), "first take");
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    kept.forget(folder / "recording_1.caf");
    EXPECT_EQ(kept.list(), std::vector<fs::path>{folder / "recording_2.caf"});

    write(root / "blocked", "a file where the folder would be");
    const UntranscribedRecordings nowhere(root / "blocked" / UntranscribedRecordings::kFolderName);
    const auto third = root / "recording_3.caf";
    write(third, "third take");
    EXPECT_FALSE(nowhere.keep(third));
    EXPECT_EQ(read(third), "third take");
    EXPECT_TRUE(nowhere.list().empty());
}
