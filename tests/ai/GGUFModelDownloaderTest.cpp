/*
 * Tests model downloads from the request to the files left on disk. Most tests run
 * GGUFModelDownloader::download over libcurl against a loopback server, then look at the error
 * thrown and at the names left in the destination folder, hidden ones included. The digest in the
 * ModelHub decides whether a received body may take the destination's place, so a test that
 * expects success sets it and the server's reply first. The delegate and the error texts are
 * tested without a socket. The sweeping of partial files is tested with real child processes,
 * because it depends on which process still holds a file.
 */
#include "LoopbackHttpServer.h"
#include "ai/FileDigest.h"
#include "ai/GGUFDownloadDelegate.h"
#include "ai/GGUFDownloadError.h"
#include "ai/GGUFModelDownloader.h"
#include "ai/LocalModelService.h"
#include "ai/ModelFileCheck.h"
#include "platform/linux/net/CurlUrlDownloader.h"
#include "platform/memory/MemoryPlatform.h"
#include "platform/memory/MemoryUrlDownloader.h"
#include "platform/TransferFiles.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <future>
#include <random>

using namespace vantrel;
using namespace vantrel::platform;
using namespace vantrel::platform::memory;
using vantrel::testing::LoopbackHttpServer;
namespace fs = std::filesystem;

namespace {

// The same size and seed give the same bytes on every run, so a failure can be repeated. Zero
// bytes and bytes above 0x7F occur too, which catches text handling of the body.
std::string randomBody(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string body(size, '\0');
    for (auto& c : body) c = static_cast<char>(rng() & 0xFF);
    return body;
}

// Hashes the whole string in one call, as a reference independent of the chunked reading in
// sha256OfFile. The result is lower-case hex, two digits a byte, 64 in all.
std::string digestOf(const std::string& data) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
    // Two digits and the terminating null.
    char hex[3];
    std::string out;
    // The type must stay unsigned: as a signed char, 0xFF would be widened to ffffffff and cut by
    // the buffer, and %02x keeps the leading zero of a byte such as 0x0a.
    for (unsigned char byte : digest) {
        std::snprintf(hex, sizeof hex, "%02x", byte);
        out += hex;
    }
    return out;
}

// A file that cannot be opened reads as an empty string, so compare the result with a body that is
// not empty.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sorted because directory_iterator gives no fixed order. Dot files are listed too, which is how
// the tests see a partial file left behind. A missing folder throws.
std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Must match the path that ModelHub appends to its base URL, since the server looks its replies up
// by path.
std::string resolvePath(LocalModelTier size) {
    return "/" + std::string(info(size).repository) + "/resolve/main/" + std::string(info(size).fileName);
}

// Progress reports of one download, safe to read while it runs.
struct ProgressLog {
    // Guards values, which the downloading thread fills while the test thread may be waiting on
    // them.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<double> values;
    // The callback keeps a pointer to this log, so the log must outlive the download it is given
    // to.
    GGUFModelDownloader::Progress callback() {
        return [this](double v) {
            std::lock_guard lock(mutex);
            values.push_back(v);
            changed.notify_all();
        };
    }
    // The predicate covers a report that came before the wait as well as a spurious wake-up. There
    // is no time limit, so the reply must announce its length: without one, nothing is reported
    // before the end.
    void waitForFirst() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return !values.empty(); });
    }
};

// Downloads over libcurl from a loopback server into a fresh tier folder.
class CurlDownloadTest : public ::testing::Test {
protected:
    // Replaces the platform's downloader with the libcurl one and points the hub at the loopback
    // server, so no test in this fixture needs the public host.
    void SetUp() override {
        Platform::update([](Services& s) { s.urlDownloader = std::make_shared<linux_net::CurlUrlDownloader>(); });
        folder = platform.paths->root() / "models" / "pro";
        fs::create_directories(folder);
        destination = folder / "model.gguf";
        hub.baseURL = server.baseURL();
    }
    void serve(const LoopbackHttpServer::Reply& reply) { server.setReply(resolvePath(LocalModelTier::pro), reply); }

    // Declared first, so it is built before the other members and destroyed after them.
    MemoryPlatform platform;
    LoopbackHttpServer server;
    ModelHub hub;
    fs::path folder;
    fs::path destination;
};

}  // namespace

TEST(FileDigest, StreamsTheFileInMebibyteChunks) {
    MemoryPlatform platform;
    const fs::path file = platform.paths->root() / "zeros";
    // Exactly one chunk, so the end of the file falls on a chunk boundary. The temporary stream is
    // closed at the end of the statement, before the file is hashed.
    std::ofstream(file, std::ios::binary) << std::string(kDigestChunkBytes, '\0');
    EXPECT_EQ(sha256OfFile(file), "30e14955ebf1352266dc2ff8067e68104607e750abb9d3b36582b8af909fcb58");
    // Truncating without writing leaves a file of zero bytes. That still has a digest, unlike the
    // missing file below, which gives nullopt.
    std::ofstream(file, std::ios::binary | std::ios::trunc);
    EXPECT_EQ(sha256OfFile(file), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // Three full chunks and a tail of 17 bytes: a digest that dropped the short last read, or
    // hashed stale bytes after it, would differ.
    const std::string body = randomBody(3 * kDigestChunkBytes + 17, 3);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << body;
    EXPECT_EQ(sha256OfFile(file), digestOf(body));
    EXPECT_EQ(sha256OfFile(platform.paths->root() / "missing"), std::nullopt);
}

// A read that fails part way has no digest: the digest of what was read would call a sound file
// damaged. A folder opens but fails its first read; /proc/self/mem is a regular file whose first
// page is unmapped, so its read fails with EIO.
TEST(FileDigest, AReadErrorGivesNoDigest) {
    MemoryPlatform platform;
    EXPECT_EQ(sha256OfFile(platform.paths->root()), std::nullopt);
    EXPECT_EQ(sha256OfFile("/proc/self/mem"), std::nullopt);
}

// The description shows the first 12 characters of each digest and an ellipsis (E2 80 A6 in
// UTF-8), while caseName() keeps all 64.
TEST(GGUFDownloadError, DescriptionsAndCaseNames) {
    const auto mismatch = GGUFDownloadError::checksumMismatch(std::string(64, 'a'), std::string(64, 'b'));
    EXPECT_EQ(mismatch.description(),
              "Downloaded model failed SHA-256 verification (expected aaaaaaaaaaaa\xE2\x80\xA6, got bbbbbbbbbbbb\xE2\x80\xA6) and was deleted.");
    EXPECT_EQ(mismatch.caseName(), "checksumMismatch(expected: \"" + std::string(64, 'a') + "\", actual: \"" +
                                       std::string(64, 'b') + "\")");
    EXPECT_EQ(GGUFDownloadError::httpError(404).description(), "Hugging Face returned HTTP 404 for the model download.");
    EXPECT_EQ(GGUFDownloadError::cancelled().description(), "Model download was cancelled.");
    EXPECT_EQ(GGUFDownloadError::writeFailed("disk full").description(), "Could not write downloaded model to disk: disk full");
    EXPECT_EQ(GGUFDownloadError::downloadFailed("x").description(), "Model download failed: x");
}

TEST(GGUFModelDownloader, TemporaryFileIsHiddenBesideTheDestination) {
    const fs::path temporary = GGUFModelDownloader::temporaryFile("/models/pro/model.gguf");
    EXPECT_EQ(temporary.parent_path(), "/models/pro");
    const std::string name = temporary.filename().string();
    ASSERT_EQ(name.rfind(".model.gguf.download-", 0), 0u) << name;
    const std::string uuid = name.substr(std::string(".model.gguf.download-").size());
    // A UUID is 32 hex digits and 4 hyphens. It keeps two downloads to the same destination from
    // sharing a temporary name.
    EXPECT_EQ(uuid.size(), 36u);
    EXPECT_EQ(uuid.find_first_of("abcdef"), std::string::npos) << "upper-case UUID expected: " << uuid;
}

TEST_F(CurlDownloadTest, AGoodBodyIsVerifiedAndPlacedWithProgressEndingAtOne) {
    const std::string body = randomBody(3'000'000, 11);
    hub.proSHA256 = digestOf(body);
    serve({200, body});
    // A copy of a damaged model kept for the user is no use once a verified one is in place.
    std::ofstream(ModelFileCheck::keptAsideFile(destination), std::ios::binary) << "damaged";
    ProgressLog progress;
    GGUFModelDownloader::download(LocalModelTier::pro, destination, progress.callback(), hub);

    EXPECT_EQ(readFile(destination), body);
    // The stamp spares the first load a second hash of what was just verified.
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"model.gguf", "model.gguf.verified"}));
    EXPECT_TRUE(ModelFileCheck::verify(destination, hub.proSHA256, 0).verified);
    // The stamp answers for the file here: it counts as verified although nothing was hashed
    // again.
    EXPECT_FALSE(ModelFileCheck::verify(destination, hub.proSHA256, 0).hashed);
    ASSERT_FALSE(progress.values.empty());
    EXPECT_DOUBLE_EQ(progress.values.back(), 1.0);
    // Equal neighbours are allowed; only a step backwards fails.
    EXPECT_TRUE(std::is_sorted(progress.values.begin(), progress.values.end()));
    // A second request for the same download would add a second path.
    EXPECT_EQ(server.requestedPaths(), std::vector<std::string>{resolvePath(LocalModelTier::pro)});
}

TEST_F(CurlDownloadTest, ABodyWithAnotherDigestLeavesNoFileAndKeepsTheOlderModel) {
    const std::string body = randomBody(200'000, 12);
    serve({200, body});
    // Well formed but not the body's digest, so the transfer itself succeeds and only the
    // verification fails.
    hub.proSHA256 = std::string(64, '0');
    try {
        GGUFModelDownloader::download(LocalModelTier::pro, destination, {}, hub);
        // Reached only when nothing was thrown. FAIL() returns from the test and does not throw a
        // GGUFDownloadError, so the handler below cannot hide it.
        FAIL() << "expected a checksum mismatch";
    } catch (const GGUFDownloadError& e) {
        EXPECT_EQ(e.code(), GGUFDownloadError::Code::checksumMismatch);
        EXPECT_EQ(e.actualDigest(), digestOf(body));
        EXPECT_EQ(e.description(), "Downloaded model failed SHA-256 verification (expected 000000000000\xE2\x80\xA6, got " +
                                       digestOf(body).substr(0, 12) + "\xE2\x80\xA6) and was deleted.");
    }
    EXPECT_TRUE(filesIn(folder).empty());

    std::ofstream(destination) << "older model";
    // Now with a model already in place: the mismatch has to be found before the destination is
    // touched, or the user would lose a working file to a bad download.
    EXPECT_THROW(GGUFModelDownloader::download(LocalModelTier::pro, destination, {}, hub), GGUFDownloadError);
    EXPECT_EQ(readFile(destination), "older model");
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"model.gguf"});

    // The same download with the right digest replaces the older model.
    hub.proSHA256 = digestOf(body);
    GGUFModelDownloader::download(LocalModelTier::pro, destination, {}, hub);
    EXPECT_EQ(readFile(destination), body);
}

TEST_F(CurlDownloadTest, AnUpperCaseExpectedDigestMatchesItsLowerCaseForm) {
    const std::string body = randomBody(10'000, 13);
    // Digests are computed in lower case, so a plain string comparison with this one would reject
    // a sound file.
    std::string upper = digestOf(body);
    // The inner cast matters for toupper in general, which is undefined for negative values other
    // than EOF.
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    hub.proSHA256 = upper;
    serve({200, body});
    GGUFModelDownloader::download(LocalModelTier::pro, destination, {}, hub);
    EXPECT_EQ(readFile(destination), body);
}

TEST_F(CurlDownloadTest, ANotFoundAnswerIsAnHttpErrorAndLeavesNoFile) {
    try {
        // No reply was set for this path, so the server's answer to an unknown path is what the
        // download sees.
        GGUFModelDownloader::download(LocalModelTier::pro, destination, {}, hub);
        FAIL() << "expected an HTTP error";
    } catch (const GGUFDownloadError& e) {
        EXPECT_EQ(e.code(), GGUFDownloadError::Code::httpError);
        EXPECT_EQ(e.statusCode(), 404);
        EXPECT_EQ(e.description(), "Hugging Face returned HTTP 404 for the model download.");
    }
    EXPECT_TRUE(filesIn(folder).empty());
}

// The real loader says why a transfer failed, so the user can be told in words: a name that does
// not resolve is a server not found (or no network at all, on a computer without a route out), a
// port nobody listens on is a server that does not answer.
TEST_F(CurlDownloadTest, ATransportFailureSaysItsCause) {
    const struct {
        std::string base;
        // A case passes if the reported cause is any of these.
        std::vector<UrlError::Cause> causes;
    } cases[] = {
        {"http://vantrel-download-test.invalid/", {UrlError::Cause::hostNotFound, UrlError::Cause::offline}},
        {"http://127.0.0.1:1/", {UrlError::Cause::unreachable}},
    };
    for (const auto& c : cases) {
        hub.baseURL = c.base;
        try {
            GGUFModelDownloader::download(LocalModelTier::pro, destination, {}, hub);
            // Unlike FAIL(), this does not leave the test, so the next address is still tried.
            ADD_FAILURE() << "expected a transport failure from " << c.base;
        } catch (const GGUFDownloadError& e) {
            EXPECT_EQ(e.code(), GGUFDownloadError::Code::downloadFailed) << c.base;
            EXPECT_NE(std::find(c.causes.begin(), c.causes.end(), e.cause()), c.causes.end())
                << c.base << ": " << e.description();
        }
    }
    EXPECT_TRUE(filesIn(folder).empty());
}

TEST_F(CurlDownloadTest, WithoutALengthOnlyTheFinalProgressIsReported) {
    const std::string body = randomBody(50'000, 14);
    hub.proSHA256 = digestOf(body);
    // The third field is off, so no length is announced. Without a total there is no fraction to
    // work out, and only the closing 1.0 is reported.
    serve({200, body, false, false});
    ProgressLog progress;
    GGUFModelDownloader::download(LocalModelTier::pro, destination, progress.callback(), hub);
    EXPECT_EQ(progress.values, std::vector<double>{1.0});
    EXPECT_EQ(readFile(destination), body);
}

TEST_F(CurlDownloadTest, CancellingMidwayEndsWithCancelledAndKeepsTheOlderModel) {
    std::ofstream(destination) << "older model";
    const std::string body = randomBody(4'000'000, 15);
    hub.proSHA256 = digestOf(body);
    // The last field holds the reply back part way, so the download cannot finish before it is
    // cancelled.
    serve({200, body, true, true});
    ProgressLog progress;
    const auto token = CancellationToken::make();
    // download() blocks until the transfer ends, so it runs on a thread of its own while this one
    // cancels it.
    auto download = std::async(std::launch::async, [&] {
        GGUFModelDownloader::download(LocalModelTier::pro, destination, progress.callback(), hub, token);
    });
    // Makes sure the transfer is under way; cancelling at once could end it before any byte had
    // arrived.
    progress.waitForFirst();
    token->cancel();
    try {
        // Rethrows here what download() threw on the other thread.
        download.get();
        FAIL() << "expected the download to be cancelled";
    } catch (const GGUFDownloadError& e) {
        EXPECT_EQ(e.code(), GGUFDownloadError::Code::cancelled);
        EXPECT_STREQ(e.what(), "Model download was cancelled.");
    }
    EXPECT_EQ(readFile(destination), "older model");
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"model.gguf"});
}

TEST(GGUFModelDownloaderMemory, ATransportFailureCarriesThePlatformDescription) {
    MemoryPlatform platform;
    auto loader = std::make_shared<MemoryUrlDownloader>();
    Platform::update([&](Services& s) { s.urlDownloader = loader; });
    const fs::path folder = platform.paths->root() / "lite";
    fs::create_directories(folder);
    MemoryUrlDownloader::Response failure;
    // Some bytes arrive before the error, so the empty folder checked below means that they were
    // cleared away.
    failure.body = "partial";
    failure.error = UrlError{7, "Couldn't connect to server"};
    // download() is given no hub below, so the reply has to be registered under the URL of a
    // default ModelHub.
    loader->respond(ModelHub{}.url(LocalModelTier::lite), failure);
    try {
        GGUFModelDownloader::download(LocalModelTier::lite, folder / "model.gguf", {});
        FAIL() << "expected a download failure";
    } catch (const GGUFDownloadError& e) {
        // The description is quoted inside the case name, so its own quotation marks come out
        // escaped.
        EXPECT_EQ(e.caseName(), "downloadFailed(\"Error Domain=com.vantrel.url Code=7 \\\"Couldn't connect to server\\\"\")");
    }
    EXPECT_TRUE(filesIn(folder).empty());
    EXPECT_EQ(loader->requestedUrls(), std::vector<std::string>{
                                           "https://huggingface.co/lmstudio-community/SmolLM2-1.7B-Instruct-GGUF/resolve/"
                                           "main/SmolLM2-1.7B-Instruct-Q4_K_M.gguf"});
}

TEST(GGUFDownloadDelegate, OnlyTheFirstOutcomeCounts) {
    MemoryPlatform platform;
    const fs::path destination = platform.paths->root() / "no-such-folder" / ".model.gguf.download-X";
    GGUFDownloadDelegate delegate(destination, {});
    // Placing the finished file fails (its folder is missing); the success that follows is ignored.
    delegate.didFinishDownloading(platform.paths->root() / "not-there");
    delegate.didComplete(UrlResponse{200, 10}, std::nullopt);
    try {
        delegate.waitForOutcome();
        FAIL() << "expected the write failure";
    } catch (const GGUFDownloadError& e) {
        EXPECT_EQ(e.code(), GGUFDownloadError::Code::writeFailed);
    }

    GGUFDownloadDelegate cancelled(destination, {});
    cancelled.didComplete(std::nullopt, UrlError{UrlError::kCancelled, "cancelled"});
    cancelled.didComplete(UrlResponse{200, 10}, std::nullopt);
    // The outcome is already set, so this throws without waiting; had the later success counted,
    // it would not throw.
    EXPECT_THROW(cancelled.waitForOutcome(), GGUFDownloadError);

    std::vector<double> fractions;
    GGUFDownloadDelegate progress(destination, [&](double f) { fractions.push_back(f); });
    progress.didWriteData(10, 10, 0);      // no total: nothing
    // The second number is the bytes so far and the third the total: 50 of 100 gives 0.5, and 150
    // of 100 would give 1.5 but is reported as 1.0.
    progress.didWriteData(10, 50, 100);
    progress.didWriteData(10, 150, 100);  // more than announced: clamped
    EXPECT_EQ(fractions, (std::vector<double>{0.5, 1.0}));
}

// A server that never stops sending: the download ends at the published size and a margin, with
// nothing left on disk. A body announced longer than that is refused before it starts.
TEST_F(CurlDownloadTest, ABodyLongerThanThePublishedSizeIsStopped) {
    const std::string chunk = randomBody(65536, 5);
    // The limit is this size and a margin of 1,048,576 bytes, which makes the 3048576 in the
    // message.
    hub.proBytes = 2'000'000;
    hub.proSHA256 = digestOf(chunk);
    // The first reply repeats its chunk without end and announces no length, so only counting the
    // received bytes can stop it. The second announces 4,000,000 bytes, which is over the limit
    // from the start.
    for (const LoopbackHttpServer::Reply& reply :
         {LoopbackHttpServer::Reply{200, chunk, false, false, true},
          LoopbackHttpServer::Reply{200, randomBody(4'000'000, 6), true, false, false}}) {
        serve(reply);
        try {
            GGUFModelDownloader::download(LocalModelTier::pro, destination, {}, hub);
            FAIL() << "the download did not stop";
        } catch (const GGUFDownloadError& e) {
            EXPECT_EQ(e.code(), GGUFDownloadError::Code::downloadFailed);
            EXPECT_NE(e.description().find("larger than the expected 3048576 bytes"), std::string::npos) << e.description();
        }
        EXPECT_TRUE(filesIn(folder).empty());
    }
    // Without a recorded size the tier's required free space is the bound.
    EXPECT_EQ(ModelHub{}.maxDownloadBytes(LocalModelTier::lite), info(LocalModelTier::lite).requiredFreeBytes);
}

// A download killed with its process leaves its partial file; the next start removes it, but never
// the file of a download still running (in this process or another).
TEST_F(CurlDownloadTest, TheLeftoverOfAKilledDownloadIsSweptAtTheNextStart) {
    // The sweep takes no folder argument, so the partial file has to lie in the directory that the
    // service itself uses for the tier.
    const fs::path tierFolder = LocalModelService::modelDirectory(LocalModelTier::pro);
    fs::create_directories(tierFolder);
    const std::string body = randomBody(4'000'000, 9);
    // The reply stalls part way, which keeps the child's transfer open until the test kills it.
    serve({200, body, true, true});

    // VANTREL_BINARY_DIR must be set and hold vantrel-cli.
    const std::string cli = std::string(std::getenv("VANTREL_BINARY_DIR")) + "/vantrel-cli";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child goes straight to exec. If that fails, _exit ends it at once, without running the
    // test program's exit handlers or flushing its copied buffers.
    if (child == 0) {
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDERR_FILENO);
        ::dup2(quiet, STDOUT_FILENO);
        ::execl(cli.c_str(), cli.c_str(), "model", "download", "--tier", "pro", "--base-url", hub.baseURL.c_str(),
                "--dest", tierFolder.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Only files with content count, so a match means that body bytes have been written and not
    // merely that the file was created.
    auto partialFiles = [&] {
        std::vector<std::string> out;
        for (const auto& name : filesIn(tierFolder))
            if (name.rfind(".vantrel-transfer-", 0) == 0 && fs::file_size(tierFolder / name) > 0) out.push_back(name);
        return out;
    };
    // The child is a real process on a real socket: wait for its half body, for at most 20 s.
    for (int i = 0; i < 2000 && partialFiles().empty(); ++i) ::usleep(10'000);
    ASSERT_EQ(partialFiles().size(), 1u);

    // While it runs, its file is not a leftover.
    EXPECT_EQ(LocalModelService::sweepLeftoverTransfers(), 0u);
    EXPECT_EQ(partialFiles().size(), 1u);

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The child has been reaped by now, so its descriptors are closed and nothing holds the file
    // any more.
    ASSERT_EQ(partialFiles().size(), 1u) << "SIGKILL leaves the partial file";
    // The other kind of leftover, named like the downloader's temporary file. The finished model
    // beside it must survive the sweep.
    std::ofstream(tierFolder / ".model.gguf.download-DEAD") << "hashing was interrupted";
    std::ofstream(tierFolder / "model.gguf") << "the model";

    LocalModelService::sweepLeftoverTransfers();
    EXPECT_EQ(filesIn(tierFolder), std::vector<std::string>{"model.gguf"});
    EXPECT_TRUE(platform.log->contains("Removed the leftover of an interrupted Vantrel AI model download: .vantrel-transfer-"));
}

namespace {

// A process that holds `file` locked the way a running transfer does, until it is killed.
pid_t holdLockedInChild(const fs::path& file) {
    // Through this pipe the child tells whether it got the lock, so the function returns only once
    // the file is held. A result of -1 means no child is left holding it; otherwise the caller
    // must kill and reap the child.
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT, 0600);
        const char answer = fd >= 0 && lockTransferFile(fd) ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        // The child must never return from here, or it would go on to run the rest of the test a
        // second time.
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char answer = 'n';
    // The parent's write end is closed by now, so if the child dies without answering, read()
    // returns 0 instead of blocking. That, a failed fork and an answer of 'n' all end in -1.
    if (child < 0 || ::read(ready[0], &answer, 1) != 1 || answer != 'y') {
        if (child > 0) ::kill(child, SIGKILL);
        ::close(ready[0]);
        return -1;
    }
    ::close(ready[0]);
    return child;
}

}  // namespace

// Each start of a download clears the partial files no transfer holds, whichever program starts
// it: here vantrel-cli, a process of its own, while a third process holds one partial file and
// this one holds another through a descriptor of its own.
TEST_F(CurlDownloadTest, EveryStartOfADownloadSweepsLeftoversNoTransferHolds) {
    const std::string body = randomBody(1'000'000, 5);
    serve({200, body});
    const std::vector<std::string> leftovers = {".vantrel-transfer-KILLED", ".model.gguf.download-KILLED"};
    for (const auto& name : leftovers) std::ofstream(folder / name) << "partial";
    const fs::path heldElsewhere = folder / ".vantrel-transfer-RUNNING";
    const pid_t holder = holdLockedInChild(heldElsewhere);
    ASSERT_GT(holder, 0);
    const fs::path heldHere = folder / ".model.gguf.download-RUNNING";
    std::ofstream(heldHere) << "partial";
    // O_CLOEXEC keeps the shell and vantrel-cli started below from inheriting this descriptor, so
    // only this process holds the file.
    const int heldFd = ::open(heldHere.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_TRUE(heldFd >= 0 && lockTransferFile(heldFd));
    std::ofstream(folder / "notes.txt") << "not ours to remove";

    const std::string cli = std::string(std::getenv("VANTREL_BINARY_DIR")) + "/vantrel-cli";
    // The program knows nothing of this test's hub, so the server address and the digest are
    // passed as arguments.
    const std::string command = "'" + cli + "' model download --tier pro --base-url '" + hub.baseURL + "' --dest '" +
                                folder.string() + "' --sha256 " + digestOf(body) + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);

    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(heldFd);
    // Both RUNNING files are still there although their holders are gone: they were held when the
    // sweep ran, and no download has started since.
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{".model.gguf.download-RUNNING", ".vantrel-transfer-RUNNING",
                                                         "model.gguf", "model.gguf.verified", "notes.txt"}));
    EXPECT_EQ(readFile(folder / "model.gguf"), body);

    // Once their holders are gone, the next start in this process clears them too.
    serve({404, "gone"});
    // The sweep belongs to the start of a download and not to its success, so a 404 is enough to
    // trigger it, and the existing model stays.
    EXPECT_THROW(GGUFModelDownloader::download(LocalModelTier::pro, destination, nullptr, hub), GGUFDownloadError);
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"model.gguf", "model.gguf.verified", "notes.txt"}));
    EXPECT_TRUE(platform.log->contains("Removed the leftover of an interrupted Vantrel AI model download: .vantrel-transfer-RUNNING"));
}
