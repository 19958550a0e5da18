#include "platform/linux/audio/NormalisationMemory.h"
#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace vantrel::platform::linux_audio {
namespace {

std::string contentOf(const std::filesystem::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(NormalisationMemory, ReadsOnlyALineOfFiniteNumbers) {
    const std::vector<float> mean = {41.0f, -5.29f, 0.125f, 1e-3f};
    EXPECT_EQ(NormalisationMemory::parse(NormalisationMemory::format(mean)), mean);
    struct Case {
        const char* text;
        bool reads;
    } cases[] = {
        {"41 -5.29 0.12\n", true}, {"", false},          {"\n", false},         {"41 nan 2", false},
        {"41 inf", false},         {"41,-5.29", false},  {"41 x", false},       {"41 -5.29 junk\n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(NormalisationMemory::parse(c.text).has_value(), c.reads) << c.text;
    std::string tooMany;
    for (int i = 0; i < 65; ++i) tooMany += "1 ";
    EXPECT_FALSE(NormalisationMemory::parse(tooMany));
}

// Every file set aside beside `file`.
std::vector<std::filesystem::path> setAsideBeside(const std::filesystem::path& file) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().starts_with(file.filename().string() + ".unreadable-"))
            found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}
std::vector<std::string> contentsSetAsideBeside(const std::filesystem::path& file) {
    std::vector<std::string> contents;
    for (const auto& aside : setAsideBeside(file)) contents.push_back(contentOf(aside));
    std::sort(contents.begin(), contents.end());
    return contents;
}

// What one start kept, the next one reads; a file that is not a mean is set aside, never written over
// unread, and the start goes on from the model's default.
TEST(NormalisationMemory, OutlastsTheProcessAndSetsAsideWhatItCannotRead) {
    memory::MemoryPlatform p;
    const auto file = p.paths->caches() / "vantrel" / "speech" / "microphone-normalisation";
    const std::vector<float> mean = {40.5f, -4.0f, 0.25f};
    {
        NormalisationMemory first(file);
        EXPECT_FALSE(first.last());
        first.keep(mean);
        EXPECT_EQ(first.last(), mean);
    }
    EXPECT_EQ(NormalisationMemory(file).last(), mean);

    // Each file not used keeps a name of its own: the second does not overwrite the first's.
    std::ofstream(file) << "not a mean\n";
    NormalisationMemory damaged(file);
    EXPECT_FALSE(damaged.last());
    damaged.keep(mean);
    EXPECT_EQ(NormalisationMemory(file).last(), mean);
    std::string huge;
    for (int i = 0; i < 13; ++i) huge += "3.4e38 ";
    std::ofstream(file) << huge << "\n";
    NormalisationMemory beyondAnyMicrophone(file);
    EXPECT_FALSE(beyondAnyMicrophone.last());
    EXPECT_EQ(contentsSetAsideBeside(file), (std::vector<std::string>{huge + "\n", "not a mean\n"}));

    // Without a file it lasts for the process alone; a mean that is not finite, or that no
    // microphone gives, is not kept.
    NormalisationMemory inMemory;
    inMemory.keep({1.0f, std::nanf("")});
    inMemory.keep({3.4e38f, 1.0f});
    inMemory.keep({41.0f, -4000.0f});
    EXPECT_FALSE(inMemory.last());
    inMemory.keep(mean);
    EXPECT_EQ(inMemory.last(), mean);
}

// What stands at the file and is no regular file of ours is moved aside or left, never written over:
// a keep that comes before any read looks first too.
TEST(NormalisationMemory, NeverWritesOverWhatItDidNotRead) {
    memory::MemoryPlatform p;
    const auto folder = p.paths->caches() / "speech";
    std::filesystem::create_directories(folder);
    const std::vector<float> mean = {40.5f, -4.0f, 0.25f};

    const auto fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    NormalisationMemory(fifo).keep(mean);
    ASSERT_EQ(setAsideBeside(fifo).size(), 1u);
    EXPECT_TRUE(std::filesystem::is_fifo(setAsideBeside(fifo)[0]));
    EXPECT_EQ(NormalisationMemory(fifo).last(), mean);

    const auto large = folder / "large";
    std::ofstream(large) << std::string(100000, '1');
    NormalisationMemory(large).keep(mean);
    EXPECT_EQ(NormalisationMemory(large).last(), mean);
    ASSERT_EQ(contentsSetAsideBeside(large).size(), 1u);
    EXPECT_EQ(contentsSetAsideBeside(large)[0].size(), 100000u);

    // Where nothing can be moved, the file is left as it was and the mean lasts for the process.
    const auto locked = folder / "locked";
    std::filesystem::create_directories(locked);
    const auto inLocked = locked / "normalisation";
    std::ofstream(inLocked) << "not a mean\n";
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (::access(locked.c_str(), W_OK) != 0) {  // root writes anywhere
        NormalisationMemory stuck(inLocked);
        stuck.keep(mean);
        EXPECT_EQ(stuck.last(), mean);
        EXPECT_EQ(contentOf(inLocked), "not a mean\n");
    }
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace vantrel::platform::linux_audio
