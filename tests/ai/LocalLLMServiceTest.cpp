/*
 * Checks how LocalLLMService starts out and how it ends a server process: SIGTERM at once, then
 * SIGKILL two seconds later if the child is still alive. The children are real forked processes,
 * while the delay lives on the in-memory platform's loop, which a test moves forward by hand.
 * Adopting and stopping go through serverQueue().sync.
 */
#include "ai/LocalLLMService.h"
#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <unistd.h>

using namespace vantrel;
using namespace vantrel::platform;
using namespace vantrel::platform::memory;

namespace {

// A child that waits for a signal; with `ignoreTerm` it shrugs SIGTERM off. Returns once the
// child has set itself up, so no signal can arrive before it is ready.
std::shared_ptr<ServerProcess> spawnServer(bool ignoreTerm) {
    int ready[2];
    if (::pipe(ready) != 0) return nullptr;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Must come before the byte is written: a SIGTERM arriving earlier would end the child,
        // and the step to SIGKILL would not be seen.
        if (ignoreTerm) ::signal(SIGTERM, SIG_IGN);
        const char byte = 'r';
        (void)!::write(ready[1], &byte, 1);
        for (;;) ::pause();
    }
    char byte = 0;
    (void)!::read(ready[0], &byte, 1);
    ::close(ready[0]);
    ::close(ready[1]);
    return std::make_shared<ServerProcess>(pid);
}

}  // namespace

TEST(LocalLLMService, StartsStoppedWithAFreshAccessToken) {
    MemoryPlatform platform;
    LocalLLMService service;
    EXPECT_FALSE(service.isServerRunning());
    EXPECT_EQ(service.serverPort(), 8080);
    EXPECT_EQ(service.serverQueue().label(), "com.vantrel.llm.server");
    const std::string token = service.serverAuthToken();
    ASSERT_EQ(token.size(), 32u);
    for (char c : token) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << token;
    EXPECT_NE(LocalLLMService().serverAuthToken(), token);

    // Every letter and digit can come up.
    std::set<char> seen;
    // 200 tokens of 32 characters make 6400 draws, about 103 for each of the 62 symbols, so an
    // even draw practically cannot miss one.
    for (int i = 0; i < 200; ++i)
        for (char c : LocalLLMService::makeAuthToken()) seen.insert(c);
    EXPECT_EQ(seen.size(), 62u);
}

TEST(LocalLLMService, StoppingWithoutAServerSchedulesNothing) {
    MemoryPlatform platform;
    LocalLLMService service;
    service.serverQueue().sync([&] { service.stopServer(); });
    EXPECT_FALSE(service.isServerRunning());
    EXPECT_EQ(platform.loop->pendingCount(), 0u);
}

TEST(LocalLLMService, AServerThatIgnoresTerminationIsKilledTwoSecondsLater) {
    MemoryPlatform platform;
    LocalLLMService service;
    auto process = spawnServer(true);
    service.serverQueue().sync([&] {
        service.adoptServerProcess(process);
        EXPECT_TRUE(service.isServerRunning());
        service.stopServer();
    });
    // The service lets go of the process at once although the child still lives; the local pointer
    // keeps it observable.
    EXPECT_FALSE(service.isServerRunning());
    EXPECT_FALSE(service.hasServerProcess());
    // 1.9 s and then 0.1 s land on either side of the deadline.
    platform.loop->advance(Duration{1.9});
    EXPECT_TRUE(process->isRunning());
    platform.loop->advance(Duration{0.1});
    EXPECT_EQ(process->waitForExit(), SIGKILL);
}

TEST(LocalLLMService, AServerThatEndsOnTerminationIsNotSignalledAgain) {
    MemoryPlatform platform;
    LocalLLMService service;
    auto process = spawnServer(false);
    service.serverQueue().sync([&] {
        service.adoptServerProcess(process);
        service.stopServer();
    });
    EXPECT_EQ(process->waitForExit(), SIGTERM);
    // Runs past the point where SIGKILL would be due; the recorded signal must stay SIGTERM.
    platform.loop->advance(Duration{2.0});
    EXPECT_FALSE(process->isRunning());
    EXPECT_EQ(process->terminatingSignal(), SIGTERM);

    // One that has already exited gets no signal at all.
    auto exited = spawnServer(false);
    exited->terminate();
    exited->waitForExit();
    service.serverQueue().sync([&] {
        service.adoptServerProcess(exited);
        EXPECT_FALSE(service.isServerRunning());
        service.stopServer();
    });
    EXPECT_EQ(platform.loop->pendingCount(), 0u);
}
