#include <gtest/gtest.h>

#include "platform/linux/desktop/ClientConnection.h"
#include "platform/linux/desktop/ProcessProgress.h"

#include <csignal>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vantrel::platform;
using namespace vantrel::platform::desktop;
using State = ThreadSample::State;
using Answer = Workspace::WindowAnswer;

namespace {

// A stat line as the kernel writes it, with the fields that matter set and the rest as a shell's.
std::string statLine(const std::string& command, char state, int user, int system, int start = 4242) {
    return "1234 (" + command + ") " + state + " 1 1234 1234 34816 1234 4194304 397 0 0 0 " + std::to_string(user) +
           " " + std::to_string(system) + " 0 0 20 0 1 0 " + std::to_string(start) +
           " 8843264 1011 18446744073709551615 1 1 0 0 0 0 65536 3686404 1266761467 0 0 0 17 3 0 0 0 0 0\n";
}

ThreadSample sample(State state, std::uint64_t ticks) { return {state, ticks, 4242}; }

}  // namespace

TEST(ProcessProgress, AStatLineGivesTheStateAndTheProcessorTime) {
    const struct {
        const char* name;
        std::string line;
        std::optional<ThreadSample> expected;
    } cases[] = {
        {"sleeping", statLine("wish", 'S', 120, 30), sample(State::sleeping, 150)},
        {"running", statLine("wish", 'R', 500, 7), sample(State::running, 507)},
        {"stopped", statLine("xterm", 'T', 3, 1), sample(State::held, 4)},
        {"stopped by a debugger", statLine("xterm", 't', 3, 1), sample(State::held, 4)},
        {"uninterruptible", statLine("xterm", 'D', 3, 1), sample(State::held, 4)},
        {"zombie", statLine("wish", 'Z', 9, 9), sample(State::gone, 18)},
        {"idle", statLine("wish", 'I', 0, 0), sample(State::sleeping, 0)},
        // A command may name itself anything, parentheses and spaces and state letters included.
        {"command with ') R '", statLine("a) R 1 (b", 'S', 5, 5), sample(State::sleeping, 10)},
        {"command with spaces", statLine("Web Content", 'R', 1, 2), sample(State::running, 3)},
        {"no command", "1234 S 1 1234", std::nullopt},
        {"cut after the state", "1234 (wish) S 1 1234 1234", std::nullopt},
        {"cut before the start", statLine("wish", 'S', 1, 1).substr(0, 60), std::nullopt},
        {"unknown state", statLine("wish", 'Q', 1, 1), std::nullopt},
        {"two-letter state", "1234 (wish) SS 1 1234 1234 34816 1234 4194304 397 0 0 0 1 1 0 0 20 0 1 0 9 9",
         std::nullopt},
        {"time not a number", "1234 (wish) S 1 1234 1234 34816 1234 4194304 397 0 0 0 x1 1 0 0 20 0 1 0 9 9",
         std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseStatLine(c.line), c.expected);
    }
}

// Each case: the sample at the keys, then looks one poll apart (each with whether the event the
// look before asked to be sent has gone out), and what each of them says.
TEST(ProcessProgress, AProcessHasReadItsKeysOnceItsConnectionIsReadAndItRests) {
    const auto S = State::sleeping, R = State::running, T = State::held, X = State::gone;
    const std::optional<std::uint64_t> unseen;
    // The main thread's state and processor time, and the bytes unread in its connection.
    const auto at = [](State state, std::uint64_t ticks, std::optional<std::uint64_t> unread) {
        return ClientSample{sample(state, ticks), unread};
    };
    struct Look {
        Look(ClientSample s, bool sent = true) : sample(s), probeSent(sent) {}
        ClientSample sample;
        bool probeSent;
    };
    const ProgressLook wait{Answer::awaited}, probe{Answer::awaited, true}, yes{Answer::answered}, none{Answer::none};
    const struct {
        const char* name;
        ClientSample atKeys;
        std::vector<Look> then;
        std::vector<ProgressLook> looks;
    } cases[] = {
        // Idle, it read the keys at once: its connection is empty, it rests, and it reads what its
        // window is sent at once, twice.
        {"idle", at(S, 10, 0), {at(S, 10, 0), at(S, 10, 0), at(S, 10, 0)}, {probe, probe, yes}},
        {"idle, the keys read a moment later",
         at(S, 10, 64),
         {at(S, 11, 0), at(S, 11, 0), at(S, 11, 0), at(S, 11, 0)},
         {wait, probe, probe, yes}},
        // Nothing counts as read before it went out.
        {"the event still on its way",
         at(S, 10, 0),
         {at(S, 10, 0), Look(at(S, 10, 0), false), at(S, 10, 0), at(S, 10, 0)},
         {probe, wait, probe, yes}},
        // Asleep in a call of its own (a sleep, the network, a worker it waits for): the keys stay
        // in its connection, however long it rests there.
        {"blocked, then back at its input",
         at(S, 10, 64),
         {at(S, 10, 64), at(S, 10, 64), at(S, 10, 96), at(S, 12, 0), at(S, 12, 0), at(S, 12, 0), at(S, 12, 0)},
         {wait, wait, wait, wait, probe, probe, yes}},
        // It took all its keys in at once and sleeps in the handler of the first: its connection
        // is empty and it rests, but the event sent to its window stays unread until it is back.
        {"asleep in the handler of its first key",
         at(S, 10, 0),
         {at(S, 10, 0), at(S, 10, 32), at(S, 10, 32), at(S, 12, 0), at(S, 12, 0), at(S, 12, 0)},
         {probe, wait, wait, wait, probe, yes}},
        // A handler that asks the server something reads its connection once, the first event
        // with it, and sleeps on: the second stays unread.
        {"a handler that read its connection once, then sleeps",
         at(S, 10, 0),
         {at(S, 10, 0), at(S, 10, 0), at(S, 10, 32), at(S, 10, 32), at(S, 11, 0), at(S, 11, 0)},
         {probe, probe, wait, wait, wait, yes}},
        // Computing in a loop for seconds, then back at its input.
        {"busy, then at rest",
         at(R, 10, 64),
         {at(R, 40, 64), at(R, 70, 64), at(S, 90, 0), at(S, 90, 0), at(S, 90, 0), at(S, 90, 0)},
         {wait, wait, wait, probe, probe, yes}},
        // Took its events in, and is still handling them (they wait in its own queue).
        {"read, still at work",
         at(R, 10, 0),
         {at(R, 30, 0), at(S, 40, 0), at(S, 40, 0), at(S, 40, 0), at(S, 40, 0)},
         {wait, wait, probe, probe, yes}},
        {"stopped, then let go",
         at(T, 10, 64),
         {at(T, 10, 64), at(R, 11, 0), at(S, 12, 0), at(S, 12, 0), at(S, 12, 0), at(S, 12, 0)},
         {wait, wait, wait, probe, probe, yes}},
        // A stop after it read them: it has not handled them until it runs again.
        {"stopped with its connection read",
         at(T, 10, 0),
         {at(T, 10, 0), at(S, 10, 0), at(S, 10, 0), at(S, 10, 0)},
         {wait, probe, probe, yes}},
        // Killed while stopped: never "answered"; its window's absence says the rest.
        {"stopped, then killed",
         at(T, 10, 64),
         {at(T, 10, 64), at(X, 0, unseen), at(X, 0, unseen)},
         {wait, wait, wait}},
        {"its number taken by a newer process",
         at(T, 10, 64),
         {ClientSample{ThreadSample{S, 0, 9999}, 0}, ClientSample{ThreadSample{S, 0, 9999}, 0}},
         {wait, wait}},
        // Its connection no longer seen (closing): not taken for read.
        {"connection gone from sight", at(S, 10, 64), {at(S, 10, unseen), at(S, 10, unseen)}, {wait, wait}},
        // Unknown at its keys (another namespace's number, another user's descriptors): nothing
        // can be told, resting or not.
        {"process unknown at the keys", at(X, 0, unseen), {at(R, 10, 0), at(S, 10, 0)}, {none, none}},
        {"connection unseen at the keys", at(R, 10, unseen), {at(R, 20, unseen), at(S, 20, unseen)}, {none, none}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessProgress progress(c.atKeys);
        std::vector<ProgressLook> looks;
        for (const auto& l : c.then) looks.push_back(progress.after(l.sample, l.probeSent));
        EXPECT_EQ(looks, c.looks);
    }
}

// The kernel's own word on a real process: stopped, a zombie not yet reaped, and gone.
TEST(ProcessProgress, ARealProcessReadsAsHeldThenGone) {
    EXPECT_NE(sampleMainThread(::getpid()).state, State::gone);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (;;) ::pause();
    }
    ASSERT_EQ(::kill(child, SIGSTOP), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
    const auto stopped = sampleMainThread(child);
    EXPECT_EQ(stopped.state, State::held);
    EXPECT_GT(stopped.startTime, 0u);
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_EQ(sampleMainThread(child).state, State::gone);  // a zombie
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(sampleMainThread(child).state, State::gone);
    EXPECT_EQ(sampleMainThread(0).state, State::gone);
}

// The kernel's own count of what a client has not read, on real sockets: this process connects
// to a listener of its own (standing in for the display) and is found by it, its unread bytes
// counted as they come and go; a process with no such connection is not found.
TEST(ClientConnection, TheKernelCountsWhatAClientHasNotReadFromItsServer) {
    const std::string name = "vantrel-test-display-" + std::to_string(::getpid());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());  // abstract, as a display's
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(listener, 2), 0);
    const int client = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), length), 0);
    const int server = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(server, 0);

    const auto serverAddress = ClientConnection::serverAddressOf(client);
    EXPECT_EQ(serverAddress, "@" + name);
    const auto connection = ClientConnection::of(::getpid(), serverAddress);
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->unreadBytes(), 0u);
    ASSERT_EQ(::write(server, "events", 6), 6);
    EXPECT_EQ(connection->unreadBytes(), 6u);
    char read[6];
    ASSERT_EQ(::read(client, read, sizeof(read)), 6);
    EXPECT_EQ(connection->unreadBytes(), 0u);
    // The same server named by its path-free address, as a client connected there would see it.
    EXPECT_TRUE(ClientConnection::of(::getpid(), name));
    EXPECT_FALSE(ClientConnection::of(::getpid(), "@another-display"));
    EXPECT_FALSE(ClientConnection::of(::getpid(), ""));
    EXPECT_EQ(ClientConnection::serverAddressOf(-1), "");

    // Closed: it can no longer be asked, and is not taken for read.
    ::close(client);
    EXPECT_EQ(connection->unreadBytes(), std::nullopt);
    ::close(server);
    ::close(listener);

    // A process that holds no connection to it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (;;) ::pause();
    }
    EXPECT_FALSE(ClientConnection::of(child, serverAddress));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_FALSE(ClientConnection::of(child, serverAddress));
}
