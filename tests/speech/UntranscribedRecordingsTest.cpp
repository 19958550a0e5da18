#include "speech/UntranscribedRecordings.h"

#include "platform/memory/MemoryAudioEngine.h"
#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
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

// A kept recording a start cannot transcribe (its header no microphone's, longer than any dictation,
// no sound file at all) is moved once out of the list, under a name of its own, with its reason;
// each later start finds only those it can transcribe.
TEST(UntranscribedRecordings, SetsAsideOnceWhatNoStartCouldTranscribe) {
    platform::memory::MemoryPlatform platform;
    platform::Platform::update(
        [](platform::Services& s) { s.audioEngine = std::make_shared<platform::memory::MemoryAudioEngine>(); });
    const auto folder = platform.paths->temporary() / UntranscribedRecordings::kFolderName;
    fs::create_directories(folder);
    const UntranscribedRecordings kept(folder);
    const auto usable = folder / "recording_1.caf";
    const auto oneHertz = folder / "recording_2.caf";
    const auto endless = folder / "recording_3.caf";
    const auto noSound = folder / "recording_4.caf";
    platform::memory::MemoryAudioEngine::writeSamples(usable, std::vector<float>(16000, 0.1f), 16000);
    platform::memory::MemoryAudioEngine::writeSamples(oneHertz, std::vector<float>(16000, 0.1f), 1);
    // A second at 8 kHz grown, sparse, past an hour: longer than any dictation.
    platform::memory::MemoryAudioEngine::writeSamples(endless, std::vector<float>(8000), 8000);
    fs::resize_file(endless, fs::file_size(endless) * 3700);
    write(noSound, "no sound file");

    std::vector<UntranscribedRecordings::SetAside> setAside;
    EXPECT_EQ(kept.transcribable(setAside), std::vector<fs::path>{usable});
    ASSERT_EQ(setAside.size(), 3u);
    std::map<std::string, std::string> why;
    for (const auto& [file, reason] : setAside) {
        EXPECT_EQ(file.parent_path(), folder / UntranscribedRecordings::kSetAsideFolderName);
        why[file.filename().string().substr(0, 15)] = reason;
    }
    EXPECT_EQ(why["recording_2.caf"], "a sample rate of 1 Hz is not one a microphone records at (8000 to 384000 Hz)");
    EXPECT_NE(why["recording_3.caf"].find(" minutes, longer than any dictation"), std::string::npos)
        << why["recording_3.caf"];
    EXPECT_FALSE(why["recording_4.caf"].empty());

    // The next start: nothing more to set aside; a second recording of the same name set aside
    // later keeps a name of its own.
    setAside.clear();
    EXPECT_EQ(kept.transcribable(setAside), std::vector<fs::path>{usable});
    EXPECT_TRUE(setAside.empty());
    write(noSound, "another");
    EXPECT_EQ(kept.transcribable(setAside), std::vector<fs::path>{usable});
    ASSERT_EQ(setAside.size(), 1u);
    std::size_t asideCount = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder / UntranscribedRecordings::kSetAsideFolderName))
        ++asideCount;
    EXPECT_EQ(asideCount, 4u);
}
