#include <gtest/gtest.h>

#include "platform/linux/desktop/ProcessProgress.h"

#include <csignal>
#include <string>
#include <vector>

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

// Each case: the sample at the keys, then samples one poll apart, and what each of them says.
TEST(ProcessProgress, AProcessHasReadItsKeysOnceItRestsAfterWorkOrAStop) {
    const auto S = State::sleeping, R = State::running, T = State::held, X = State::gone;
    const struct {
        const char* name;
        ThreadSample atKeys;
        std::vector<ThreadSample> then;
        std::vector<Answer> answers;
    } cases[] = {
        // Idle throughout: it tells nothing, and the keys are timed as they were sent.
        {"idle", sample(S, 10), {sample(S, 10), sample(S, 10)}, {Answer::none, Answer::none}},
        // Computing in a loop for seconds, then back at its input.
        {"busy, then at rest",
         sample(R, 10),
         {sample(R, 40), sample(R, 70), sample(S, 90), sample(S, 90)},
         {Answer::awaited, Answer::awaited, Answer::awaited, Answer::answered}},
        // Busy between short sleeps: a sleep with processor time used since is still work.
        {"working with pauses",
         sample(S, 10),
         {sample(S, 12), sample(R, 14), sample(S, 16), sample(S, 16)},
         {Answer::awaited, Answer::awaited, Answer::awaited, Answer::answered}},
        // Waiting to run on a loaded machine: not yet back at its input either.
        {"runnable without a processor", sample(R, 10), {sample(R, 10), sample(S, 10)},
         {Answer::awaited, Answer::answered}},
        {"stopped, then let go",
         sample(T, 10),
         {sample(T, 10), sample(R, 11), sample(S, 12), sample(S, 12)},
         {Answer::awaited, Answer::awaited, Answer::awaited, Answer::answered}},
        // Killed while stopped: never "answered"; its window's absence says the rest.
        {"stopped, then killed", sample(T, 10), {sample(T, 10), sample(X, 0), sample(X, 0)},
         {Answer::awaited, Answer::awaited, Answer::awaited}},
        {"busy, then killed", sample(R, 10), {sample(R, 30), sample(X, 0)}, {Answer::awaited, Answer::awaited}},
        {"its number taken by a newer process",
         sample(T, 10),
         {ThreadSample{S, 0, 9999}, ThreadSample{S, 0, 9999}},
         {Answer::awaited, Answer::awaited}},
        // Unknown at its keys (another namespace's number): nothing can be told.
        {"unknown at the keys", sample(X, 0), {sample(R, 10), sample(S, 10)}, {Answer::none, Answer::none}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessProgress progress(c.atKeys);
        std::vector<Answer> answers;
        for (const auto& s : c.then) answers.push_back(progress.after(s));
        EXPECT_EQ(answers, c.answers);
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
