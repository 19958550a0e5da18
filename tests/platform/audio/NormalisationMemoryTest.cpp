#include "platform/linux/audio/NormalisationMemory.h"
#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

#include <fstream>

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

    std::ofstream(file) << "not a mean\n";
    NormalisationMemory damaged(file);
    EXPECT_FALSE(damaged.last());
    EXPECT_EQ(contentOf(file.string() + ".unreadable"), "not a mean\n");
    damaged.keep(mean);
    EXPECT_EQ(NormalisationMemory(file).last(), mean);

    // Without a file it lasts for the process alone; a mean that is not finite is not kept.
    NormalisationMemory inMemory;
    inMemory.keep({1.0f, std::nanf("")});
    EXPECT_FALSE(inMemory.last());
    inMemory.keep(mean);
    EXPECT_EQ(inMemory.last(), mean);
}

}  // namespace
}  // namespace vantrel::platform::linux_audio
