#include "platform/linux/desktop/MainThreadActivity.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <string>

namespace vantrel::platform::desktop {
namespace {

using Activity = Workspace::ProgramActivity;

std::optional<std::uint64_t> takeNumber(std::string_view& text) {
    const auto start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    text.remove_prefix(start);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{}) return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

}  // namespace

std::optional<SchedulerCounts> parseSchedstat(std::string_view text) {
    const auto run = takeNumber(text);
    const auto waited = takeNumber(text);
    const auto times = takeNumber(text);
    if (!run || !waited || !times) return std::nullopt;
    if (text.find_first_not_of(" \n") != std::string_view::npos) return std::nullopt;
    return SchedulerCounts{*run, *times};
}

RunSample sampleMainThreadRuns(int pid) {
    const auto thread = sampleMainThread(pid);
    if (thread.state == ThreadSample::State::gone) return {};
    const auto id = std::to_string(pid);
    std::ifstream file("/proc/" + id + "/task/" + id + "/schedstat");
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const auto counts = parseSchedstat(text);
    // A kernel that keeps no such counts tells nothing of how often the thread wakes.
    if (!counts) return {};
    return {thread.state, thread.startTime, counts->runNanoseconds, counts->timesRun};
}

Workspace::ProgramActivity MainThreadActivity::look(double at, const RunSample& now) {
    using State = ThreadSample::State;
    if (now.state == State::gone) {
        seen_.clear();
        return Activity::unknown;
    }
    // Its number went to another process: what was seen before is none of this one's.
    if (!seen_.empty() && seen_.front().sample.startTime != now.startTime) seen_.clear();
    seen_.push_back({at, now});
    // The oldest look kept is the last one at or before the span's start: the span is covered.
    while (seen_.size() > 2 && seen_[1].at <= at - kSpan) seen_.pop_front();
    if (now.state != State::sleeping) return Activity::atWork;
    const auto& first = seen_.front();
    if (at - first.at < kSpan) return Activity::atWork;
    const double ran = static_cast<double>(now.runNanoseconds - first.sample.runNanoseconds) / 1e9;
    if (ran >= kBusyShare * (at - first.at)) return Activity::atWork;
    int wakes = 0;
    double longestRest = 0, restSince = first.at;
    for (std::size_t i = 1; i < seen_.size(); ++i) {
        if (seen_[i].sample.timesRun != seen_[i - 1].sample.timesRun) {
            ++wakes;
            restSince = seen_[i].at;
        }
        longestRest = std::max(longestRest, seen_[i].at - restSince);
    }
    return wakes < kWakesAtWork && longestRest >= kIdleRest ? Activity::atRest : Activity::atWork;
}

}  // namespace vantrel::platform::desktop
