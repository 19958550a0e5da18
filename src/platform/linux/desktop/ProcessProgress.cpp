#include "platform/linux/desktop/ProcessProgress.h"

#include <charconv>
#include <fstream>
#include <string>
#include <utility>

namespace vantrel::platform::desktop {
namespace {

using State = ThreadSample::State;

// The state letters of proc(5), old kernels' included.
constexpr struct {
    char letter;
    State state;
} kStates[] = {
    {'R', State::running}, {'W', State::running},  // waking
    {'S', State::sleeping}, {'I', State::sleeping},  // idle: a sleep no signal breaks, as a kernel thread's
    {'D', State::held},     {'T', State::held},     {'t', State::held}, {'K', State::held}, {'P', State::held},
    {'Z', State::gone},     {'X', State::gone},     {'x', State::gone},
};

// Fields after the command, counted from the state (0): user and system time, and the start,
// which tells a process apart from a later one given the same number.
constexpr int kUserTimeField = 11;
constexpr int kSystemTimeField = 12;
constexpr int kStartTimeField = 19;

std::optional<std::uint64_t> number(std::string_view field) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc{} || end != field.data() + field.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<ThreadSample> parseStatLine(std::string_view line) {
    const auto close = line.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view rest = line.substr(close + 1);
    ThreadSample sample;
    std::uint64_t ticks = 0;
    int field = 0;
    bool stateFound = false;
    while (field <= kStartTimeField) {
        const auto start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos) return std::nullopt;
        rest = rest.substr(start);
        const auto end = rest.find_first_of(" \n");
        const auto value = rest.substr(0, end);
        if (field == 0) {
            if (value.size() != 1) return std::nullopt;
            for (const auto& [letter, state] : kStates)
                if (letter == value[0]) sample.state = state, stateFound = true;
            if (!stateFound) return std::nullopt;
        } else if (field == kUserTimeField || field == kSystemTimeField) {
            const auto got = number(value);
            if (!got) return std::nullopt;
            ticks += *got;
        } else if (field == kStartTimeField) {
            const auto got = number(value);
            if (!got) return std::nullopt;
            sample.startTime = *got;
        }
        ++field;
        if (end == std::string_view::npos) {
            if (field <= kStartTimeField) return std::nullopt;
            break;
        }
        rest = rest.substr(end);
    }
    sample.cpuTicks = ticks;
    return sample;
}

ThreadSample sampleMainThread(int pid) {
    if (pid <= 0) return {};
    const auto id = std::to_string(pid);
    std::ifstream stat("/proc/" + id + "/task/" + id + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return {};
    return parseStatLine(line).value_or(ThreadSample{});
}

ProgressLook ProcessProgress::after(ClientSample now, bool probeSent) {
    using Answer = Workspace::WindowAnswer;
    // Nothing was known of it at its keys: nothing can be told now either.
    if (!knownAtKeys_) return {Answer::none};
    auto& thread = now.mainThread;
    if (thread.startTime != last_.startTime) thread.state = State::gone;  // its number went to another
    // Ended with its keys unread: whether its window is gone too is the window's to tell.
    if (thread.state == State::gone) return {Answer::awaited};
    const ThreadSample before = std::exchange(last_, thread);
    // Events still unread, or a connection that can no longer be seen: the keys are not taken in.
    if (!now.unreadBytes || *now.unreadBytes > 0) return {Answer::awaited};
    if (probeOut_) {
        if (!probeSent) return {Answer::awaited};
        probeOut_ = false;
        ++probesRead_;
    }
    const bool idle = thread.state == State::sleeping && thread.cpuTicks == before.cpuTicks;
    if (!idle) return {Answer::awaited};
    if (probesRead_ >= kProbesToRead) return {Answer::answered};
    probeOut_ = true;
    return {Answer::awaited, true};
}

}  // namespace vantrel::platform::desktop
