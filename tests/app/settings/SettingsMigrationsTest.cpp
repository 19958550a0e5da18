/*
 * Checks the settings migrations by building a whole AppState for each simulated launch. A Launch
 * describes what is on the machine beforehand and what should hold afterwards; run prepares the
 * fakes, constructs the state and compares settings, flags, log lines, notifications and stored
 * bytes. Stored values outlast a run, so a test can make several launches in a row, and one that
 * wants a clean start must call removeDomain first.
 */
#include "AppStateFakes.h"

#include "app/SettingsMigrations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

// The cases below name only what differs from a plain launch; the rest keeps its default.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace vantrel;
using namespace vantrel::testing;
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kGiB = 1ULL << 30;

// One launch: the upper fields are the conditions and the lower ones the expected result. The
// cases use designated initializers, which C++ requires in declaration order, so moving a field
// here means reordering the cases that name it.
struct Launch {
    const char* name;
    const char* document = nullptr;  // stored before the launch; none: first launch
    std::vector<std::string_view> flagsSet;
    std::uint64_t memory = 16 * kGiB;
    bool systemModel = false;
    std::set<LocalModelTier> cachedTiers;
    bool oldCache = false;
    // Expected afterwards.
    std::string provider = "apple_intelligence";
    // The default expects a move to pro or a start on it, so cases that keep another size must say
    // so.
    std::string size = "pro";
    bool downloaded = false;
    // By default all flags are expected to be set, whether or not their migration changed
    // anything. A case lists them itself when a migration is put off and must leave its flag
    // unset.
    std::vector<std::string_view> flagsAfter{SettingsMigrations::kFlagsInOrder.begin(), SettingsMigrations::kFlagsInOrder.end()};
    // Parts of a line are enough here and in notLogged: "deferred" matches the full deferral
    // message.
    std::vector<std::string> logged;
    std::vector<std::string> notLogged;
    // Without a value, run requires that no auto-migration notification was posted at all.
    std::optional<std::string> autoMigratedTo;
};

struct SettingsMigrationsTest : ::testing::Test, AppStateHarness {
    std::vector<std::string> autoMigrated;
    // Declared after autoMigrated and so destroyed before it, while the vector that its callback
    // writes to still exists.
    platform::ObserverRegistration observer;

    SettingsMigrationsTest() {
        auto& center = platform::Platform::notifications();
        observer = platform::ObserverRegistration(
            center, center.addObserver(std::string(NotificationName::polishProviderAutoMigrated),
                                       [this](const platform::Notification& n) { autoMigrated.push_back(n.userInfo.at("newProviderId")); }));
    }

    // The folder of the old model inside Vantrel's own models folder, the one place from which the
    // migration may delete it.
    fs::path ownCache() const { return SettingsMigrations::ownModelsFolder() / SettingsMigrations::kOldModelCacheName; }

    // Prepares the fakes, performs one launch and checks the outcome. Document and flags are only
    // added to what is already stored, while memory, system model and cached tiers are replaced on
    // each call.
    void run(const Launch& c) {
        SCOPED_TRACE(c.name);
        // Without a document, whatever an earlier run stored stays in place. Tests of a second
        // launch depend on this.
        if (c.document) storeDocument(c.document);
        for (auto flag : c.flagsSet) platform.defaults->setBool(std::string(flag), true);
        platform.info->memory_ = c.memory;
        systemModel->available = c.systemModel;
        localModel->available = c.cachedTiers;
        if (c.oldCache) {
            fs::create_directories(ownCache() / "snapshots");
            std::ofstream(ownCache() / "snapshots" / "weights.safetensors") << "x";
        }
        // Cleared after the preparation, so that the lines and notifications checked below come
        // from this launch alone.
        platform.log->clear();
        autoMigrated.clear();
        // Taken after the document was stored and before the launch, so any later difference in
        // bytes or save count was made by the launch.
        const auto before = defaults->data("appSettings");
        const int savesBefore = defaults->settingsSaves;

        // Constructing the state runs the migrations. It is local to this call, so the next run
        // starts from the stored values and not from settings still in memory.
        AppState state(dependencies());
        const auto settings = state.settingsSnapshot();
        EXPECT_EQ(settings->postProcessProviderId, c.provider);
        EXPECT_EQ(settings->localModelTier, c.size);
        EXPECT_EQ(settings->localModelDownloaded, c.downloaded);
        // Goes through all flags and not just the expected ones, so a flag that was set too early
        // fails the test as well.
        for (auto flag : SettingsMigrations::kFlagsInOrder) {
            const bool expected = std::find(c.flagsAfter.begin(), c.flagsAfter.end(), flag) != c.flagsAfter.end();
            EXPECT_EQ(platform.defaults->boolForKey(std::string(flag)), expected) << flag;
        }
        for (const auto& line : c.logged) EXPECT_TRUE(platform.log->contains(line)) << line;
        for (const auto& line : c.notLogged) EXPECT_FALSE(platform.log->contains(line)) << line;
        // Expects exactly one notification with the new provider. The move from mlx_tamrin to the
        // system model is logged but posts none, so its case leaves this empty.
        if (c.autoMigratedTo) {
            EXPECT_EQ(autoMigrated, std::vector<std::string>{*c.autoMigratedTo});
        } else {
            EXPECT_TRUE(autoMigrated.empty());
        }
        // Every change was saved as it was made; without changes the stored bytes are untouched.
        if (defaults->settingsSaves > savesBefore) {
            EXPECT_EQ(storedDocument(), nlohmann::json::parse(settings->encode()));
        } else {
            EXPECT_EQ(defaults->data("appSettings"), before);
        }
    }
};

const std::string kNotCached = "[INFO] Vantrel AI recommended model pro is not cached; explicit download required";
const std::string kReset = "[INFO] Resetting Vantrel AI download state for pre-2-tier model migration";
const std::vector<std::string_view> kAllFlags(SettingsMigrations::kFlagsInOrder.begin(), SettingsMigrations::kFlagsInOrder.end());

}  // namespace

TEST_F(SettingsMigrationsTest, FreshInstallSetsEveryFlagAndStartsOnBuiltInPolishing) {
    // Must exist before the launch to see its changes.
    SettingsChangeRecorder recorder;
    run({.name = "fresh", .provider = "rule_based", .logged = {kNotCached}, .notLogged = {"Migrating", kReset, "deferred"}});
    EXPECT_EQ(recorder.count(), 1u) << "only the fourth migration writes (mlTamrinDownloaded)";
}

TEST_F(SettingsMigrationsTest, NewDocumentDefaultsByTheSystemModelAndKeepsItsChoiceLater) {
    // Names no provider, so it expects the default of Launch, apple_intelligence; without a system
    // model a new document starts on rule_based.
    run({.name = "fresh, with a system model", .systemModel = true, .notLogged = {"Migrating"}});
    // Forgets the stored document and the flags, so that the next run is a first launch again.
    platform.defaults->removeDomain();
    // A Vantrel AI model already on disk does not move a new document's built-in choice.
    run({.name = "fresh, model cached", .cachedTiers = {LocalModelTier::pro}, .provider = "rule_based",
         .downloaded = true, .notLogged = {"Migrating polish provider"}});
    // The next launch reads the stored document: the choice stays, with or without a model.
    run({.name = "relaunch", .cachedTiers = {LocalModelTier::pro}, .provider = "rule_based", .downloaded = true,
         .notLogged = {"Migrating polish provider"}});
    // An unreadable document is kept aside; its replacement is a new document.
    platform.defaults->removeDomain();
    // Stored directly rather than through the case, which has no document of its own, so run
    // leaves this text for the launch to find.
    storeDocument("{not json");
    run({.name = "unreadable", .provider = "rule_based"});
}

TEST_F(SettingsMigrationsTest, Table) {
    // The memory cases sit on both sides of the limit: 8,589,934,592 bytes still choose a model
    // tier, one byte less only clears the download state. In the deferred case the expected flags
    // lack the one for the postponed provider move, which lets a later launch try again.
    const Launch cases[] = {
        {.name = "local provider moves to a usable system model",
         .document = R"({"postProcessProviderId":"mlx_tamrin"})",
         .systemModel = true,
         .logged = {"[INFO] Migrating default polish provider from mlx_tamrin to apple_intelligence"}},
        {.name = "local provider stays without a system model",
         .document = R"({"postProcessProviderId":"mlx_tamrin"})",
         .provider = "mlx_tamrin",
         .notLogged = {"Migrating default polish provider"}},
        {.name = "rule-based moves to the system model",
         .document = R"({"postProcessProviderId":"rule_based"})",
         .systemModel = true,
         .logged = {"[INFO] Migrating polish provider from rule_based to apple_intelligence"},
         .autoMigratedTo = "apple_intelligence"},
        {.name = "rule-based moves to the cached local model",
         .document = R"({"postProcessProviderId":"rule_based"})",
         .cachedTiers = {LocalModelTier::pro},
         .provider = "mlx_tamrin",
         .downloaded = true,
         .logged = {"[INFO] Migrating polish provider from rule_based to mlx_tamrin"},
         .autoMigratedTo = "mlx_tamrin"},
        {.name = "rule-based is deferred while no AI provider can be used",
         .document = R"({"postProcessProviderId":"rule_based"})",
         .provider = "rule_based",
         .flagsAfter = {SettingsMigrations::kProviderToSystemModelFlag, SettingsMigrations::kTo15BModelFlag,
                        SettingsMigrations::kLocalModelTierByMemoryFlag},
         .logged = {"[INFO] Polish provider migration deferred: no AI provider available yet"}},
        // A document that names no provider reads as a new one on this machine, and keeps it later.
        {.name = "old size 1B resets the download state and stays as stored",
         .document = R"({"mlTamrinModelSize":"1B","mlTamrinDownloaded":true})",
         .provider = "rule_based",
         .size = "1B",
         .logged = {kReset, kNotCached},
         .notLogged = {"Migrating Vantrel AI selected model"}},
        {.name = "exactly 8 GiB takes the tier path",
         .memory = 8 * kGiB,
         .cachedTiers = {LocalModelTier::lite},
         .provider = "rule_based",
         .size = "lite",
         .downloaded = true,
         .logged = {"[INFO] Vantrel AI: preserving cached tier lite over recommended pro"}},
        {.name = "below 8 GiB only clears the download state",
         .document = R"({"mlTamrinModelSize":"lite","mlTamrinDownloaded":true})",
         .memory = 8 * kGiB - 1,
         .cachedTiers = {LocalModelTier::lite},
         .provider = "rule_based",
         .size = "lite",
         .notLogged = {"Vantrel AI", kNotCached}},
        {.name = "unreadable memory size counts as large",
         .memory = 0,
         .cachedTiers = {LocalModelTier::pro},
         .provider = "rule_based",
         .downloaded = true,
         .notLogged = {kNotCached}},
        {.name = "lite selected with nothing on disk moves to pro",
         .document = R"({"mlTamrinModelSize":"lite","mlTamrinDownloaded":true})",
         .provider = "rule_based",
         .logged = {"[INFO] Migrating Vantrel AI selected model to pro", kNotCached}},
        {.name = "flags already set: nothing runs",
         .document = R"({"postProcessProviderId":"rule_based","mlTamrinModelSize":"3B","mlTamrinDownloaded":true})",
         .flagsSet = kAllFlags,
         .systemModel = true,
         .provider = "rule_based",
         .size = "3B",
         .downloaded = true,
         .notLogged = {"Migrating", kReset, kNotCached}},
    };
    for (const auto& c : cases) {
        // Without this, the flags set by one case would stop the migrations of the next.
        platform.defaults->removeDomain();
        run(c);
    }
}

TEST_F(SettingsMigrationsTest, SizeIsWrittenBeforeTheDownloadStateAndEachChangeIsSaved) {
    SettingsChangeRecorder recorder;
    run({.name = "pro selected, only lite on disk",
         .cachedTiers = {LocalModelTier::lite},
         .provider = "rule_based",
         .size = "lite",
         .downloaded = true,
         .logged = {"Vantrel AI: preserving cached tier lite over recommended pro"}});
    // Two changes are required, and the lines below index both records, so the test stops on
    // another count.
    ASSERT_EQ(recorder.count(), 2u);
    const auto first = nlohmann::json::parse(recorder.storedAtEachChange[0]);
    EXPECT_EQ(first["mlTamrinModelSize"], "lite");
    // In between, the document names lite as not yet downloaded, which is harmless if the launch
    // ends there. In the reverse order it would claim for a moment that pro was downloaded while
    // only lite is on disk.
    EXPECT_EQ(first["mlTamrinDownloaded"], false);
    EXPECT_EQ(nlohmann::json::parse(recorder.storedAtEachChange[1])["mlTamrinDownloaded"], true);
}

TEST_F(SettingsMigrationsTest, DeferredProviderMoveRunsAtALaterLaunch) {
    // No removeDomain call stands between the two launches, so the second finds the document and
    // flags of the first. It still expects the download state to be false although pro is cached:
    // the tier migration has its flag set and does not run again.
    run({.name = "first launch",
         .document = R"({"postProcessProviderId":"rule_based","mlTamrinModelSize":"lite"})",
         .provider = "rule_based",
         .flagsAfter = {SettingsMigrations::kProviderToSystemModelFlag, SettingsMigrations::kTo15BModelFlag,
                        SettingsMigrations::kLocalModelTierByMemoryFlag},
         .logged = {"deferred"}});
    // The first launch moved the unavailable lite selection to pro; the user downloads pro later.
    run({.name = "second launch",
         .cachedTiers = {LocalModelTier::pro},
         .provider = "mlx_tamrin",
         .logged = {"[INFO] Migrating polish provider from rule_based to mlx_tamrin"},
         .autoMigratedTo = "mlx_tamrin"});
}

TEST_F(SettingsMigrationsTest, OldModelCacheIsRemovedOnlyFromVantrelsOwnFolder) {
    // The same folder name under shared model-hub folders belongs to other programs.
    const fs::path foreignHub = platform.paths->caches() / "huggingface" / "hub" / SettingsMigrations::kOldModelCacheName;
    const fs::path foreignDocs = platform.paths->documents() / "huggingface" / "models" / SettingsMigrations::kOldModelCacheName;
    fs::create_directories(foreignHub);
    fs::create_directories(foreignDocs);

    // The expected removal line contains the full path, which shows that the folder deleted was
    // Vantrel's own.
    run({.name = "old cache present",
         .document = R"({"mlTamrinDownloaded":true})",
         .oldCache = true,
         .provider = "rule_based",
         .logged = {"[INFO] Removed old Qwen 0.5B model cache: " + ownCache().string(), kReset}});
    EXPECT_FALSE(fs::exists(ownCache()));
    EXPECT_TRUE(fs::exists(foreignHub));
    EXPECT_TRUE(fs::exists(foreignDocs));
    // Counts the lines to rule out a further removal message for one of the other folders. This
    // works because run clears the log just before the launch.
    EXPECT_EQ(platform.log->lines().size(), 3u) << "one removal line, one reset line, one not-cached line";
}

TEST_F(SettingsMigrationsTest, OldCacheThatIsALinkIsUnlinkedWithoutTouchingItsTarget) {
    const fs::path target = platform.paths->root() / "elsewhere";
    fs::create_directories(target);
    std::ofstream(target / "keep.txt") << "keep";
    // The parent folder must exist before a link can be created in it.
    fs::create_directories(SettingsMigrations::ownModelsFolder());
    fs::create_directory_symlink(target, ownCache());

    // No document says that a model was downloaded, yet the reset line is expected: finding the
    // old cache is enough for it. oldCache stays false, because run would otherwise create its
    // files through the link, inside the target.
    run({.name = "link", .provider = "rule_based", .logged = {"Removed old Qwen 0.5B model cache", kReset}});
    // symlink_status looks at the link itself. A plain exists follows it, and would also report
    // false for a leftover link whose target had been deleted.
    EXPECT_FALSE(fs::exists(fs::symlink_status(ownCache())));
    EXPECT_TRUE(fs::exists(target / "keep.txt"));
}
