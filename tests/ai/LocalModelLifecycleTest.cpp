/*
 * Covers how a model gets into memory and out again, how settings and status follow the files on
 * disk, and how a tier is downloaded. Tier files are padded copies of a tiny model or bodies from
 * a scripted URL loader, so the service runs its own code without a network. Status and settings
 * changes pass through the platform loop, so tests drain it before they look. Two tests hold a
 * load inside the makeBridge callback, which fixes the order of the threads without sleeping. The
 * download tests build on the same fixture and add a hub whose digest and size they can set.
 */
#include "LocalModelFixture.h"
#include "ai/LocalModelService.h"
#include "ai/ModelFileCheck.h"
#include "ai/ModelHub.h"
#include "platform/memory/MemoryUrlDownloader.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <condition_variable>
#include <fstream>
#include <future>
#include <unistd.h>

using namespace vantrel;
using namespace vantrel::platform;
using namespace vantrel::platform::memory;
using vantrel::testing::LocalModelFixture;
using vantrel::testing::failureOf;
namespace fs = std::filesystem;

namespace {

using Code = LocalModelError::Code;
using Status = LocalModelStatus;

// Gives the digest as 64 lower-case hex digits. The width in the format keeps leading zeros, so a
// byte of 10 becomes 0a; without it the string would come out short and match nothing.
std::string digestOf(const std::string& data) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
    std::string out;
    char hex[3];
    for (unsigned char byte : digest) {
        std::snprintf(hex, sizeof hex, "%02x", byte);
        out += hex;
    }
    return out;
}

class LifecycleTest : public LocalModelFixture {
protected:
    // The description of the load failure of the pro tier, which must be a failed load.
    static std::string loadFailure(LocalModelService& service) {
        // When the load succeeds the result is the word loaded, so a comparison with the expected
        // description fails with a readable message.
        try {
            service.loadModel(LocalModelTier::pro, false);
        } catch (const LocalModelError& e) {
            EXPECT_EQ(e.code(), Code::modelLoadFailedWithError);
            return e.description();
        }
        return "loaded";
    }

    // Puts the scripted tiny model in the tier's folder, padded (sparsely) to the size at which a
    // tier file counts as complete. llama.cpp ignores the padding after the tensor data.
    void placeTier(LocalModelTier tier) {
        const fs::path file = LocalModelService::modelFile(tier);
        fs::create_directories(file.parent_path());
        fs::copy_file(vantrel::testing::tinyScriptedModel(), file, fs::copy_options::overwrite_existing);
        // The size has to be final before the file is remembered, since a later change makes the
        // stamp invalid. A failing ASSERT leaves this helper only; the calling test runs on.
        ASSERT_EQ(::truncate(file.c_str(), 500'000'000), 0);
        // Stands for the published file, checked at an earlier load: not hashed again here.
        ModelFileCheck::remember(file, ModelHub{}.expectedDigest(tier));
    }
};

}  // namespace

TEST_F(LifecycleTest, LoadingPublishesLoadingThenLoadedAndRecordsTheTier) {
    placeTier(LocalModelTier::pro);
    auto service = makeService();
    service->loadModel(LocalModelTier::pro, false);
    EXPECT_TRUE(service->isModelLoaded());
    EXPECT_EQ(service->loadedTier(), LocalModelTier::pro);
    EXPECT_TRUE(service->isModelAvailable(LocalModelTier::pro));
    EXPECT_FALSE(service->isModelAvailable(LocalModelTier::lite));
    // publishedStatuses drains the loop first and returns everything recorded so far, not just
    // what is new. That is why the count of 2 at the end means that the repeated load published
    // nothing.
    EXPECT_EQ(publishedStatuses(), (std::vector<Status>{Status::loading, Status::loaded}));
    EXPECT_EQ(statusBox->status(), Status::loaded);
    EXPECT_TRUE(settings->current().localModelDownloaded);
    EXPECT_EQ(settings->current().localModelTier, "pro");
    EXPECT_TRUE(platform.log->contains("[INFO] Loading Vantrel AI model (pro) via llama.cpp..."));
    EXPECT_TRUE(platform.log->contains("[INFO] Vantrel AI model loaded successfully ("));

    // The same tier again changes nothing.
    platform.log->clear();
    service->loadModel(LocalModelTier::pro, false);
    EXPECT_TRUE(platform.log->contains("[INFO] Vantrel AI model already loaded"));
    EXPECT_FALSE(platform.log->contains("unloaded"));
    EXPECT_EQ(publishedStatuses().size(), 2u);
}

TEST_F(LifecycleTest, SwitchingTiersUnloadsFirst) {
    placeTier(LocalModelTier::pro);
    placeTier(LocalModelTier::lite);
    auto service = makeService();
    service->loadModel(LocalModelTier::pro, false);
    // Drains the loop before the list is cleared; otherwise the statuses of the first load could
    // arrive later and mix with those of the switch.
    publishedStatuses();
    statuses.clear();
    service->loadModel(LocalModelTier::lite, false);
    EXPECT_TRUE(platform.log->contains("[INFO] Vantrel AI model unloaded"));
    // The sleeping status comes from unloading pro, before lite begins to load.
    EXPECT_EQ(publishedStatuses(), (std::vector<Status>{Status::sleeping, Status::loading, Status::loaded}));
    EXPECT_EQ(settings->current().localModelTier, "lite");
}

TEST_F(LifecycleTest, UnloadingNothingPublishesNothingButStillLogs) {
    auto service = makeService();
    service->unloadModel();
    // The log line is written whether or not a model was there, so it is no proof that one was
    // dropped.
    EXPECT_TRUE(platform.log->contains("[INFO] Vantrel AI model unloaded"));
    EXPECT_TRUE(publishedStatuses().empty());
}

TEST_F(LifecycleTest, AnIdleModelIsUnloadedOnceItsTimeHasCome) {
    placeTier(LocalModelTier::pro);
    auto service = makeService();
    // With nothing loaded there is nothing to unload, whatever the limit.
    EXPECT_FALSE(service->unloadIfIdle(600));
    service->loadModel(LocalModelTier::pro, false);
    // A limit of zero or less means no unloading at all, not unloading at once.
    EXPECT_FALSE(service->unloadIfIdle(0));
    EXPECT_FALSE(service->unloadIfIdle(-5));
    // 599.5 s is short of the limit and the next half second reaches exactly 600, which is enough.
    // The refused call in between does not count as use and does not restart the clock.
    platform.loop->advance(Duration{599.5});
    EXPECT_FALSE(service->unloadIfIdle(600));
    platform.loop->advance(Duration{0.5});
    EXPECT_TRUE(service->unloadIfIdle(600));
    EXPECT_TRUE(platform.log->contains("[INFO] Unloading Vantrel AI model after 600s of inactivity"));
    EXPECT_FALSE(service->isModelLoaded());
    EXPECT_EQ(publishedStatuses().back(), Status::sleeping);
}

TEST_F(LifecycleTest, TheMemoryGateRefusesLoadAndDownloadWithoutTouchingAnything) {
    // One byte below 8 GiB. The tier file is in place, so memory is the one reason left for the
    // refusal.
    platform.info->memory_ = (8ull << 30) - 1;
    placeTier(LocalModelTier::pro);
    auto service = makeService();
    EXPECT_EQ(failureOf([&] { service->loadModel(LocalModelTier::pro, false); }), Code::unsupportedSize);
    // A refused load publishes nothing, whereas a refused download has already announced loading
    // and has to take it back with notDownloaded.
    EXPECT_TRUE(publishedStatuses().empty());
    EXPECT_EQ(failureOf([&] { service->downloadModel(LocalModelTier::pro); }), Code::unsupportedSize);
    EXPECT_EQ(publishedStatuses(), (std::vector<Status>{Status::loading, Status::notDownloaded}));
    EXPECT_EQ(settings->current().localModelTier, "pro");
}

TEST_F(LifecycleTest, AMissingTierIsNotDownloadedByALoadThatMayNotDownload) {
    // The flag starts out wrong on purpose: the failed load must correct it as well as report the
    // missing file.
    settings->setDownloaded(true);
    auto service = makeService();
    EXPECT_EQ(failureOf([&] { service->loadModel(LocalModelTier::lite, false); }), Code::modelNotFound);
    EXPECT_TRUE(platform.log->contains("[WARNING] Vantrel AI model is not cached locally"));
    platform.loop->runUntilIdle();
    EXPECT_FALSE(settings->current().localModelDownloaded);
}

// A damaged file in the cache never reaches llama.cpp (which aborts the process on some of them):
// it is kept aside and reported, and the caller falls back as for a missing model.
TEST_F(LifecycleTest, ADamagedTierFileIsKeptAsideAndNeverLoaded) {
    const fs::path file = LocalModelService::modelFile(LocalModelTier::pro);
    placeTier(LocalModelTier::pro);
    // One flipped byte inside the tensor data, after it was verified: the stamp no longer matches.
    {
        // Opened for reading and writing without truncation, so the other bytes survive. Reading
        // moves the position, hence the second seek, and the XOR guarantees that the byte differs
        // from the old one.
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(4096);
        const char byte = static_cast<char>(f.get() ^ 0x01);
        f.seekp(4096);
        f.put(byte);
    }
    auto service = makeService();
    EXPECT_EQ(loadFailure(*service), "Model load failed: the pro model file is damaged (its SHA-256 digest does not "
                                     "match); kept aside as model.gguf.damaged; download again");
    EXPECT_FALSE(service->isModelLoaded());
    // The file was renamed, not deleted: its old path is free for a new download and the damaged
    // copy can still be looked at.
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::exists(file.string() + ".damaged"));
    // This line is logged when a load goes on to llama.cpp; its absence shows that the check came
    // first.
    EXPECT_FALSE(platform.log->contains("Loading Vantrel AI model"));
    EXPECT_TRUE(platform.log->contains("[ERROR] Vantrel AI model not loaded: the pro model file is damaged"));
    platform.loop->runUntilIdle();
    EXPECT_EQ(statusBox->status(), Status::notDownloaded);
    EXPECT_FALSE(settings->current().localModelDownloaded);
}

// A file given by path has no digest to check: llama.cpp gets it and its failure is reported.
TEST_F(LifecycleTest, ABrokenModelFileGivenByPathFailsTheLoadAndReportsItsDefaultForm) {
    const fs::path file = platform.paths->root() / "broken.gguf";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // load opens the file.
    std::ofstream(file) << "not a model";
    useModel(file);
    auto service = makeService();
    EXPECT_EQ(loadFailure(*service), "Model load failed: modelLoadFailed(\"llama_model_load_from_file returned NULL\")");
    EXPECT_TRUE(platform.log->contains("has no published digest, so it is loaded unchecked"));
    EXPECT_TRUE(platform.log->contains("[ERROR] Failed to load Vantrel AI model: modelLoadFailed("));
    // Unlike a damaged tier file, one named by path stays where it is, whatever the load makes of
    // it.
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(settings->current().localModelDownloaded);
}

TEST_F(LifecycleTest, OnlyOneLoadIsInFlight) {
    useModel(vantrel::testing::tinyScriptedModel());
    // The mutex guards both the count and the release flag; the condition variable signals changes
    // of either.
    std::mutex m;
    std::condition_variable cv;
    int bridgesMade = 0;
    bool release = false;
    LocalModelService::Dependencies deps;
    // Counts the call, then holds the load until the test sets `release`. Waiting gives up the
    // mutex, so the test thread can read the count in the meantime.
    deps.makeBridge = [&](const LlamaCppConfig& config) {
        std::unique_lock lock(m);
        ++bridgesMade;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
        return std::make_shared<LlamaCppBridge>(config);
    };
    auto service = makeService(std::move(deps));
    auto first = std::async(std::launch::async, [&] { service->loadModel(LocalModelTier::pro, false); });
    {
        std::unique_lock lock(m);
        // Starts the second load once the first is known to be inside makeBridge; otherwise either
        // of them could be the one that gets there.
        cv.wait(lock, [&] { return bridgesMade == 1; });
    }
    auto second = std::async(std::launch::async, [&] { service->loadModel(LocalModelTier::pro, false); });
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    first.get();
    second.get();
    // Needs no lock, since both futures have finished. Whether the second load had to wait for the
    // first or came after it, it must find the model loaded and make no bridge.
    EXPECT_EQ(bridgesMade, 1);
    EXPECT_TRUE(platform.log->contains("[INFO] Vantrel AI model already loaded"));
    EXPECT_EQ(publishedStatuses(), (std::vector<Status>{Status::loading, Status::loaded}));
}

// Quit while a warm-up loads: the model it loads is not kept, the settings still say it is on
// disk, and no later warm-up loads another into the process that is going away.
TEST_F(LifecycleTest, QuitDuringAWarmUpKeepsNoModelAndStartsNoOther) {
    useModel(vantrel::testing::tinyScriptedModel());
    // The downloaded flag starts as true, so the last check can tell whether quitting cleared it.
    settings->set({"mlx_tamrin", true, "pro", true});
    std::mutex m;
    std::condition_variable cv;
    int bridgesMade = 0;
    bool release = false;
    LocalModelService::Dependencies deps;
    deps.makeBridge = [&](const LlamaCppConfig& config) {
        std::unique_lock lock(m);
        ++bridgesMade;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
        return std::make_shared<LlamaCppBridge>(config);
    };
    auto service = makeService(std::move(deps));
    auto warming = std::async(std::launch::async, [&] { service->warmUp(false); });
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return bridgesMade == 1; });
    }
    // Called while the load is still held, and `release` is set only after it returns: a shutDown
    // that waited for the load would hang the test here.
    service->shutDown();
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    warming.get();
    EXPECT_FALSE(service->isModelLoaded());
    // After the shutdown a warm-up must not get as far as makeBridge, so the count stays at one.
    service->warmUp(false);
    EXPECT_EQ(bridgesMade, 1);
    platform.loop->runUntilIdle();
    // Dropping the model because of a quit is not a failed load: the file is still good, and the
    // next start has to know that.
    EXPECT_TRUE(settings->current().localModelDownloaded);
}

TEST_F(LifecycleTest, WarmUpLoadsOnlyForTheLocalProviderUnlessTold) {
    useModel(vantrel::testing::tinyScriptedModel());
    // Another provider is selected although a model is available. With true the warm-up respects
    // that choice and loads nothing; with false it loads regardless.
    settings->set({"apple_intelligence", true, "pro", true});
    auto service = makeService();
    service->warmUp(true);
    EXPECT_FALSE(service->isModelLoaded());
    service->warmUp(false);
    EXPECT_TRUE(service->isModelLoaded());
}

TEST_F(LifecycleTest, WarmUpFallsBackToTheCachedTier) {
    placeTier(LocalModelTier::lite);
    // Pro is selected but only lite is on disk. The warm-up loads what is there and then moves the
    // setting to it, so selection and memory agree.
    settings->set({"mlx_tamrin", true, "pro", false});
    auto service = makeService();
    service->warmUp(true);
    EXPECT_EQ(service->loadedTier(), LocalModelTier::lite);
    EXPECT_TRUE(platform.log->contains("[INFO] Vantrel AI warm-up using cached tier lite (selected pro is not on disk)"));
    platform.loop->runUntilIdle();
    EXPECT_EQ(settings->current().localModelTier, "lite");
    EXPECT_TRUE(settings->current().localModelDownloaded);
}

TEST_F(LifecycleTest, WarmUpWithNothingOnDiskOrAFailedLoadReportsNotDownloaded) {
    settings->setDownloaded(true);
    auto service = makeService();
    service->warmUp(true);
    EXPECT_TRUE(platform.log->contains("[INFO] Skipping Vantrel AI warm-up; no model tier is downloaded"));
    platform.loop->runUntilIdle();
    EXPECT_FALSE(settings->current().localModelDownloaded);

    // The file appears behind the service's back, so refreshStatus is needed to notice it.
    // Sleeping means on disk but not in memory.
    placeTier(LocalModelTier::pro);
    service->refreshStatus();
    EXPECT_EQ(publishedStatuses(), std::vector<Status>{Status::sleeping});
    // 4 GiB is below the memory gate, so the load throws unsupportedSize. warmUp catches the error
    // and turns it into a log line and a status.
    platform.info->memory_ = 4ull << 30;
    service->warmUp(true);
    EXPECT_TRUE(platform.log->contains("[WARNING] Vantrel AI warm-up failed: unsupportedSize"));
    EXPECT_EQ(publishedStatuses(), (std::vector<Status>{Status::sleeping, Status::notDownloaded}));
}

TEST_F(LifecycleTest, BackgroundReWarmNeedsTheLocalProviderPolishingAndAFile) {
    useModel(vantrel::testing::tinyScriptedModel());
    auto service = makeService();
    // Spoils one condition at a time: first polishing is off, then the provider is not the local
    // one, and at last both are right and the model loads.
    settings->set({"mlx_tamrin", false, "pro", true});
    service->reWarmInBackground();
    EXPECT_FALSE(service->isModelLoaded());
    settings->set({"rule_based", true, "pro", true});
    service->reWarmInBackground();
    EXPECT_FALSE(service->isModelLoaded());
    settings->set({"mlx_tamrin", true, "pro", true});
    service->reWarmInBackground();
    EXPECT_TRUE(service->isModelLoaded());
}

TEST_F(LifecycleTest, ReconciliationFollowsTheFilesOnDisk) {
    auto service = makeService();
    struct Case {
        bool lite, pro;
        LocalModelSettingsSnapshot before;
        std::string size;
        bool downloaded;
        std::string logLine;
    };
    // In turn: the selected tier is there and nothing changes; only the other tier is there, so
    // the selection moves to it and the flag is set; neither is there, so the selection stays and
    // the flag is cleared.
    const Case cases[] = {
        {true, true, {"mlx_tamrin", true, "lite", true}, "lite", true, ""},
        {false, true, {"mlx_tamrin", true, "lite", false}, "pro", true, "[INFO] Reconciling Vantrel AI selection to cached tier pro"},
        {false, false, {"mlx_tamrin", true, "pro", true}, "pro", false, "[INFO] Reconciled Vantrel AI downloaded state: false"},
    };
    for (const auto& c : cases) {
        // Removes the files of the case before, which would otherwise count as cached.
        fs::remove_all(LocalModelService::modelRoot() / "models");
        if (c.lite) placeTier(LocalModelTier::lite);
        if (c.pro) placeTier(LocalModelTier::pro);
        settings->set(c.before);
        platform.log->clear();
        service->reconcileCachedModelState();
        platform.loop->runUntilIdle();
        EXPECT_EQ(settings->current().localModelTier, c.size);
        EXPECT_EQ(settings->current().localModelDownloaded, c.downloaded);
        if (c.logLine.empty()) {
            // The common start of Reconciling and Reconciled, so neither line may appear when
            // nothing had to change.
            EXPECT_FALSE(platform.log->contains("Reconcil"));
        } else {
            EXPECT_TRUE(platform.log->contains(c.logLine)) << c.logLine;
        }
        EXPECT_EQ(statusBox->status(), c.lite || c.pro ? Status::sleeping : Status::notDownloaded);
    }
}

// ---- Downloads through the service (scripted URL loader) ------------------------------------

class ServiceDownloadTest : public LifecycleTest {
protected:
    // Replaces the platform's downloader before the test body runs, so the services built there
    // use the scripted one.
    void SetUp() override { Platform::update([&](Services& s) { s.urlDownloader = loader; }); }
    // Hands `hub` to the service, so a test that needs its own digest or size sets it before this
    // call.
    std::unique_ptr<LocalModelService> serviceWithSpace(std::uint64_t space) {
        LocalModelService::Dependencies deps;
        deps.hub = hub;
        deps.availableDiskSpace = [space](const std::filesystem::path&) { return std::optional<std::uint64_t>(space); };
        return makeService(std::move(deps));
    }

    std::shared_ptr<MemoryUrlDownloader> loader = std::make_shared<MemoryUrlDownloader>();
    ModelHub hub;
    const std::string body = std::string(100'000, 'g');
};

TEST_F(ServiceDownloadTest, FreeSpaceMustExceedTheTiersThreshold) {
    // Having exactly the threshold is not enough. One byte more passes the check, and the download
    // then fails for want of a scripted response; the single requested URL shows that it got that
    // far.
    const std::uint64_t threshold = info(LocalModelTier::lite).requiredFreeBytes;
    auto service = serviceWithSpace(threshold);
    EXPECT_EQ(failureOf([&] { service->downloadModel(LocalModelTier::lite); }), Code::insufficientDiskSpace);
    EXPECT_TRUE(loader->requestedUrls().empty());
    EXPECT_EQ(publishedStatuses(), (std::vector<Status>{Status::loading, Status::notDownloaded}));

    auto roomy = serviceWithSpace(threshold + 1);
    EXPECT_EQ(failureOf([&] { roomy->downloadModel(LocalModelTier::lite); }), Code::downloadFailedWithMessage);
    EXPECT_EQ(loader->requestedUrls().size(), 1u);

    LocalModelService::Dependencies unknown;
    // An empty optional means that the free space could not be found out, which is treated like
    // too little.
    unknown.availableDiskSpace = [](const std::filesystem::path&) { return std::optional<std::uint64_t>(); };
    auto blind = makeService(std::move(unknown));
    EXPECT_EQ(failureOf([&] { blind->downloadModel(LocalModelTier::lite); }), Code::insufficientDiskSpace);
}

// The model goes to the tier folder under the caches; the data folder may be on another volume.
TEST_F(ServiceDownloadTest, FreeSpaceIsMeasuredWhereTheModelIsWritten) {
    for (const auto tier : {LocalModelTier::lite, LocalModelTier::pro}) {
        std::vector<std::filesystem::path> probed;
        LocalModelService::Dependencies deps;
        deps.hub = hub;
        deps.availableDiskSpace = [&probed](const std::filesystem::path& folder) {
            probed.push_back(folder);
            // Reporting no space ends the download right after the measurement, so nothing has to
            // be scripted for the loader.
            return std::optional<std::uint64_t>(0);
        };
        auto service = makeService(std::move(deps));
        EXPECT_EQ(failureOf([&] { service->downloadModel(tier); }), Code::insufficientDiskSpace);
        // Comparing the whole list also shows that one folder is asked about, and asked once.
        EXPECT_EQ(probed, std::vector<std::filesystem::path>{LocalModelService::modelDirectory(tier)});
        EXPECT_NE(probed.front().string().find(platform.paths->caches().string()), std::string::npos);
    }
}

TEST_F(ServiceDownloadTest, AGoodDownloadReportsProgressAndFinishesTheListeners) {
    hub.proSHA256 = digestOf(body);
    MemoryUrlDownloader::Response response;
    response.body = body;
    // Chunks of 25,000 out of 100,000 bytes give 0.25, 0.5, 0.75 and 1.0; the second 1.0 is the
    // report made on completion.
    response.chunkSize = 25'000;
    loader->respond(hub.url(LocalModelTier::pro), response);
    auto service = serviceWithSpace(1ull << 40);
    std::vector<double> progress;
    int finished = 0;
    service->registerDownloadProgressListener("a", [&](double v) { progress.push_back(v); }, [&] { ++finished; });
    service->downloadModel(LocalModelTier::pro);
    EXPECT_EQ(progress, (std::vector<double>{0.25, 0.5, 0.75, 1.0, 1.0}));
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(platform.log->contains("[INFO] Vantrel AI model download complete"));
    EXPECT_EQ(fs::file_size(LocalModelService::modelFile(LocalModelTier::pro)), body.size());
    EXPECT_EQ(service->computeStatus(), Status::notDownloaded) << "a 100 kB file is not a complete model";

    // Finished listeners are gone: a later download reports to nobody.
    loader->respond(hub.url(LocalModelTier::pro), response);
    // Had the listener survived the first download, this one would add values to the five already
    // recorded.
    service->downloadModel(LocalModelTier::pro);
    EXPECT_EQ(progress.size(), 5u);
}

TEST_F(ServiceDownloadTest, ABodyPastThePublishedSizeFailsTheDownloadAndKeepsNothing) {
    MemoryUrlDownloader::Response response;
    response.body = std::string(3 << 20, 'x');
    // The digest is right for the oversized body, so size alone can be the cause of the failure.
    hub.proSHA256 = digestOf(response.body);
    hub.proBytes = 1 << 20;  // with the margin, 2 MiB at most
    loader->respond(hub.url(LocalModelTier::pro), response);
    auto service = serviceWithSpace(1ull << 40);
    try {
        service->downloadModel(LocalModelTier::pro);
        FAIL() << "the download was not stopped";
    } catch (const LocalModelError& e) {
        EXPECT_EQ(e.code(), Code::downloadFailedWithMessage);
        EXPECT_NE(e.description().find("larger than the expected"), std::string::npos) << e.description();
    }
    EXPECT_FALSE(fs::exists(LocalModelService::modelFile(LocalModelTier::pro)));
}

TEST_F(ServiceDownloadTest, ADigestMismatchIsAnIntegrityFailureAndListenersStayOpen) {
    MemoryUrlDownloader::Response response;
    response.body = body;
    // The hub keeps its published digest here, which the scripted body does not match.
    loader->respond(hub.url(LocalModelTier::pro), response);
    auto service = serviceWithSpace(1ull << 40);
    int finished = 0;
    int heard = 0;
    service->registerDownloadProgressListener("a", [&](double) { ++heard; }, [&] { ++finished; });
    // Removing one listener must leave the other in place. This one has an empty finish callback
    // and fails the test if its progress callback is ever called.
    service->registerDownloadProgressListener("gone", [&](double) { ADD_FAILURE() << "removed listener called"; }, {});
    service->removeDownloadProgressListener("gone");
    try {
        service->downloadModel(LocalModelTier::pro);
        FAIL();
    } catch (const LocalModelError& e) {
        EXPECT_EQ(e.code(), Code::checksumMismatch);
        EXPECT_EQ(e.description(), "Downloaded model failed integrity check");
    }
    EXPECT_TRUE(platform.log->contains("[ERROR] Vantrel AI model download failed: checksumMismatch(expected: \"e0801cbda7e2"));
    // Progress was reported, since the bytes arrive before their digest can be known. The finish
    // callback stays silent after a failure.
    EXPECT_GT(heard, 0);
    EXPECT_EQ(finished, 0);
    EXPECT_FALSE(fs::exists(LocalModelService::modelFile(LocalModelTier::pro)));
    EXPECT_EQ(publishedStatuses(), (std::vector<Status>{Status::loading, Status::notDownloaded}));
    EXPECT_EQ(service->computeStatus(), Status::notDownloaded);
}

TEST_F(ServiceDownloadTest, ASecondDownloadCancelsTheFirst) {
    hub.proSHA256 = digestOf(body);
    MemoryUrlDownloader::Response stalled;
    stalled.body = body;
    stalled.holdUntilCancelled = true;
    MemoryUrlDownloader::Response good;
    good.body = body;
    // The order matters: the first download has to get the stalled response and the second the
    // good one.
    loader->respond(hub.url(LocalModelTier::pro), stalled);
    loader->respond(hub.url(LocalModelTier::pro), good);
    auto service = serviceWithSpace(1ull << 40);

    auto first = std::async(std::launch::async, [&] { return failureOf([&] { service->downloadModel(LocalModelTier::pro); }); });
    // Without this wait the second call could start first and take the stalled response itself.
    loader->waitForHeldTransfer();
    service->downloadModel(LocalModelTier::pro);
    // The stalled transfer ends only by being cancelled, so if the second download failed to
    // cancel it, this would not return.
    EXPECT_EQ(first.get(), Code::downloadCancelled);
    // The full size shows that the cancelled download did not remove or cut the file written by
    // its successor.
    EXPECT_EQ(fs::file_size(LocalModelService::modelFile(LocalModelTier::pro)), body.size());
    EXPECT_EQ(service->computeStatus(), Status::notDownloaded);
}
