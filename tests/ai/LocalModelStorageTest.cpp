#include "ScopedEnvironment.h"
#include "ai/LocalModelService.h"
#include "ai/FileDigest.h"
#include "ai/LocalModelTiers.h"
#include "ai/ModelFileCheck.h"
#include "ai/ModelHub.h"
#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <fstream>

using namespace vantrel;
using namespace vantrel::platform;
using namespace vantrel::platform::memory;
using vantrel::testing::ScopedEnvironment;
namespace fs = std::filesystem;

namespace {

// A file of the given size that takes no disk space.
void makeSparseFile(const fs::path& path, std::uint64_t size) {
    fs::create_directories(path.parent_path());
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
}

class LocalModelStorageTest : public ::testing::Test {
protected:
    MemoryPlatform platform;
    ScopedEnvironment noOverride{LocalModelService::kSmokeTestModelVariable, std::nullopt};
};

}  // namespace

TEST(LocalModelTier, TiersInScanOrderWithTheirFilesAndThresholds) {
    ASSERT_EQ(kLocalModelTiers.size(), 2u);
    EXPECT_EQ(kLocalModelTiers[0].tier, LocalModelTier::lite);
    EXPECT_EQ(tierName(LocalModelTier::lite), "lite");
    EXPECT_EQ(tierName(LocalModelTier::pro), "pro");
    EXPECT_EQ(info(LocalModelTier::lite).fileName, "SmolLM2-1.7B-Instruct-Q4_K_M.gguf");
    EXPECT_EQ(info(LocalModelTier::pro).repository, "lmstudio-community/Qwen3-1.7B-GGUF");
    EXPECT_EQ(info(LocalModelTier::lite).requiredFreeBytes, 1400ull * 1024 * 1024);
    EXPECT_EQ(info(LocalModelTier::pro).requiredFreeBytes, 1700ull * 1024 * 1024);
    EXPECT_EQ(localModelTierFromRawValue("pro"), LocalModelTier::pro);
    EXPECT_EQ(localModelTierFromRawValue("Pro"), std::nullopt);
}

TEST(LocalModelTier, OnlyExactlyLiteSelectsTheLiteTier) {
    const std::pair<const char*, LocalModelTier> cases[] = {
        {"lite", LocalModelTier::lite}, {"pro", LocalModelTier::pro}, {"", LocalModelTier::pro},
        {"Lite", LocalModelTier::pro},  {" lite", LocalModelTier::pro}, {"1.5B", LocalModelTier::pro},
    };
    for (const auto& [setting, expected] : cases) EXPECT_EQ(localModelTierFromSetting(setting), expected) << setting;
}

TEST(LocalModelTier, DownloadAddressJoinsBaseRepositoryAndFileWithNoOtherSeparator) {
    EXPECT_EQ(downloadURL(LocalModelTier::pro),
              "https://huggingface.co/lmstudio-community/Qwen3-1.7B-GGUF/resolve/main/Qwen3-1.7B-Q4_K_M.gguf");
    EXPECT_EQ(downloadURL(LocalModelTier::lite, "http://127.0.0.1:4711/hub/"),
              "http://127.0.0.1:4711/hub/lmstudio-community/SmolLM2-1.7B-Instruct-GGUF/resolve/main/"
              "SmolLM2-1.7B-Instruct-Q4_K_M.gguf");
}

TEST_F(LocalModelStorageTest, TierFilesLiveInTheirOwnFolderUnderTheCaches) {
    EXPECT_EQ(LocalModelService::modelFile(LocalModelTier::pro),
              platform.paths->caches() / "models" / "vantrel" / "pro" / "model.gguf");
    EXPECT_EQ(LocalModelService::modelDirectory(LocalModelTier::lite),
              platform.paths->caches() / "models" / "vantrel" / "lite");
    LocalModelService::ensureModelDirectory(LocalModelTier::lite);
    LocalModelService::ensureModelDirectory(LocalModelTier::lite);  // an existing folder is fine
    EXPECT_TRUE(fs::is_directory(LocalModelService::modelDirectory(LocalModelTier::lite)));
}

TEST_F(LocalModelStorageTest, WithoutACachesFolderTheTiersLiveUnderTheTemporaryFolder) {
    struct NoCaches final : Paths {
        fs::path root;
        std::optional<fs::path> applicationSupport() const override { return root; }
        fs::path caches() const override { return {}; }
        fs::path documents() const override { return root; }
        fs::path temporary() const override { return root / "tmp"; }
    };
    auto paths = std::make_shared<NoCaches>();
    paths->root = platform.paths->root();
    Platform::update([&](Services& s) { s.paths = paths; });
    EXPECT_EQ(LocalModelService::modelDirectory(LocalModelTier::pro), paths->root / "tmp" / "models" / "vantrel" / "pro");
}

TEST_F(LocalModelStorageTest, AFileIsCompleteFromHalfAGigabyteOn) {
    const fs::path dir = platform.paths->root() / "sizes";
    makeSparseFile(dir / "short.gguf", 499'999'999);
    makeSparseFile(dir / "exact.gguf", 500'000'000);
    fs::create_directories(dir / "folder.gguf");
    EXPECT_FALSE(LocalModelService::isCompleteModelFile(dir / "short.gguf"));
    EXPECT_TRUE(LocalModelService::isCompleteModelFile(dir / "exact.gguf"));
    EXPECT_FALSE(LocalModelService::isCompleteModelFile(dir / "missing.gguf"));
    EXPECT_FALSE(LocalModelService::isCompleteModelFile(dir / "folder.gguf"));
}

TEST_F(LocalModelStorageTest, ATierIsOnDiskWhenItsFileIsComplete) {
    EXPECT_FALSE(LocalModelService::isTierOnDisk(LocalModelTier::pro));
    EXPECT_EQ(LocalModelService::firstTierOnDisk(), std::nullopt);
    makeSparseFile(LocalModelService::modelFile(LocalModelTier::pro), 600'000'000);
    makeSparseFile(LocalModelService::modelFile(LocalModelTier::lite), 1000);  // a partial file
    EXPECT_TRUE(LocalModelService::isTierOnDisk(LocalModelTier::pro));
    EXPECT_FALSE(LocalModelService::isTierOnDisk(LocalModelTier::lite));
    EXPECT_EQ(LocalModelService::firstTierOnDisk(), LocalModelTier::pro);
    EXPECT_EQ(LocalModelService::modelPath(LocalModelTier::pro), LocalModelService::modelFile(LocalModelTier::pro).string());
}

TEST_F(LocalModelStorageTest, TheSmokeTestVariableStandsInForEveryTierWhenItNamesAFile) {
    const fs::path model = platform.paths->root() / "anywhere" / "small.gguf";
    fs::create_directories(model.parent_path());
    std::ofstream(model) << "tiny";
    {
        ScopedEnvironment set(LocalModelService::kSmokeTestModelVariable, model.string());
        EXPECT_EQ(LocalModelService::smokeTestModelPath(), model.string());
        for (const auto& tier : kLocalModelTiers) {
            EXPECT_TRUE(LocalModelService::isTierOnDisk(tier.tier));
            EXPECT_EQ(LocalModelService::modelPath(tier.tier), model.string());
        }
        EXPECT_EQ(LocalModelService::firstTierOnDisk(), LocalModelTier::lite);
    }
    for (const std::string& value : {std::string(), (platform.paths->root() / "nothing-here.gguf").string()}) {
        ScopedEnvironment set(LocalModelService::kSmokeTestModelVariable, value);
        EXPECT_EQ(LocalModelService::smokeTestModelPath(), std::nullopt) << value;
        EXPECT_FALSE(LocalModelService::isTierOnDisk(LocalModelTier::lite));
    }
}

TEST_F(LocalModelStorageTest, TheMemoryGateNeedsEightGibibytesAndPassesWhenMemoryIsUnknown) {
    const std::pair<std::uint64_t, bool> cases[] = {
        {8ull << 30, true}, {(8ull << 30) - 1, false}, {16ull << 30, true}, {4ull << 30, false}, {0, true},
    };
    for (const auto& [memory, passes] : cases) {
        platform.info->memory_ = memory;
        EXPECT_EQ(LocalModelService::hasEnoughMemory(), passes) << memory;
    }
}

// A folder that does not exist yet is measured on the volume of its nearest existing ancestor;
// /dev/shm is a volume of its own with its own free space, unlike the test's temporary folders.
TEST_F(LocalModelStorageTest, FreeSpaceIsReadFromTheVolumeOfTheFolderWrittenTo) {
    const auto statvfsFree = [](const fs::path& folder) -> std::uint64_t {
        struct statvfs info {};
        if (::statvfs(folder.c_str(), &info) != 0) return 0;
        return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    };
    std::vector<fs::path> volumes{platform.paths->caches()};
    if (fs::is_directory("/dev/shm")) volumes.emplace_back("/dev/shm");
    for (const auto& volume : volumes) {
        for (const fs::path& folder : {volume, volume / "not-yet" / "created" / "tier"}) {
            const auto space = LocalModelService::availableDiskSpace(folder);
            ASSERT_TRUE(space.has_value()) << folder;
            // Other processes write meanwhile: the same volume differs by little, another one by its whole size.
            const auto expected = statvfsFree(volume);
            EXPECT_LT(*space > expected ? *space - expected : expected - *space, 64ull << 20) << folder;
        }
    }
    EXPECT_EQ(LocalModelService::availableDiskSpace({}), std::nullopt);
}

TEST_F(LocalModelStorageTest, ModelFoldersArePrivateWhateverTheUmask) {
    const mode_t previous = ::umask(0);
    LocalModelService::ensureModelDirectory(LocalModelTier::lite);
    ::umask(previous);
    for (fs::path folder = LocalModelService::modelDirectory(LocalModelTier::lite); folder != platform.paths->caches();
         folder = folder.parent_path()) {
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
}

// A model that cannot be read through is not known to be damaged: it stays where it is, and no
// earlier copy is disturbed. /proc/self/mem is a regular file whose first read fails with EIO.
TEST_F(LocalModelStorageTest, AReadErrorLeavesTheModelInPlace) {
    const fs::path file = LocalModelService::modelFile(LocalModelTier::pro);
    LocalModelService::ensureModelDirectory(LocalModelTier::pro);
    fs::create_symlink("/proc/self/mem", file);
    std::ofstream(ModelFileCheck::keptAsideFile(file)) << "older damaged copy";

    const auto problem = LocalModelService::checkTierFile(LocalModelTier::pro, ModelHub{});
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(*problem, "the pro model file could not be read (the file cannot be read); it is left in place");
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(fs::file_size(ModelFileCheck::keptAsideFile(file)), std::string("older damaged copy").size());
    EXPECT_FALSE(fs::exists(ModelFileCheck::stampFile(file)));
}

// Each damaged copy is as large as a model: one is kept, the latest, until a verified model is in
// place.
TEST_F(LocalModelStorageTest, OneDamagedCopyIsKeptUntilAVerifiedModelIsInPlace) {
    ModelHub hub;
    for (const auto& entry : kLocalModelTiers) {
        LocalModelService::ensureModelDirectory(entry.tier);
        std::ofstream(LocalModelService::modelFile(entry.tier)) << "not the published " << tierName(entry.tier);
    }
    const fs::path lite = LocalModelService::modelFile(LocalModelTier::lite);
    const fs::path pro = LocalModelService::modelFile(LocalModelTier::pro);

    ASSERT_TRUE(LocalModelService::checkTierFile(LocalModelTier::lite, hub).has_value());
    EXPECT_TRUE(fs::exists(ModelFileCheck::keptAsideFile(lite)));
    ASSERT_TRUE(LocalModelService::checkTierFile(LocalModelTier::pro, hub).has_value());
    EXPECT_FALSE(fs::exists(ModelFileCheck::keptAsideFile(lite)));
    EXPECT_TRUE(fs::exists(ModelFileCheck::keptAsideFile(pro)));
    EXPECT_FALSE(fs::exists(pro));

    // A good file in place: the kept copy goes with the first check that verifies it.
    std::ofstream(pro) << "published";
    hub.proSHA256 = *sha256OfFile(pro);
    EXPECT_EQ(LocalModelService::checkTierFile(LocalModelTier::pro, hub), std::nullopt);
    EXPECT_FALSE(fs::exists(ModelFileCheck::keptAsideFile(pro)));
}
