#include "platform/linux/audio/SearchedFrameTimes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using vantrel::platform::linux_audio::SearchedFrameTimes;

// A decoder fed a frame at a time: how many frames it had searched after each input frame.
SearchedFrameTimes fed(const std::vector<int>& searchedAfterEachFrame) {
    SearchedFrameTimes times;
    for (std::size_t i = 0; i < searchedAfterEachFrame.size(); ++i)
        times.record(static_cast<std::int64_t>(i + 1), searchedAfterEachFrame[i]);
    return times;
}

TEST(SearchedFrameTimes, MapsSearchedFramesBackToTheInputAcrossDroppedSilence) {
    // Frames 0-3 searched as they come; 4-7 dropped as silence; then 8 held back and handed over
    // with 9 when speech came back (the frames kept before speech); 10-11 as they come.
    const auto times = fed({1, 2, 3, 4, 4, 4, 4, 4, 4, 6, 7, 8});
    struct Case {
        std::int64_t searched;
        std::int64_t input;
    };
    for (const auto& c : std::vector<Case>{{0, 0}, {3, 3}, {4, 8}, {5, 9}, {6, 10}, {7, 11}, {9, 13}})
        EXPECT_EQ(times.inputFrame(c.searched), c.input) << c.searched;
    // The search's own lag moves every frame back by as much, never before the start.
    EXPECT_EQ(times.inputFrame(5, 3), 6);
    EXPECT_EQ(times.inputFrame(1, 3), 0);
}

TEST(SearchedFrameTimes, AnUnbrokenUtteranceIsTheInputItselfAndAResetForgetsTheLast) {
    std::vector<int> unbroken;
    for (int i = 1; i <= 1000; ++i) unbroken.push_back(i);
    auto times = fed(unbroken);
    for (std::int64_t frame : {0, 1, 499, 999}) EXPECT_EQ(times.inputFrame(frame), frame);
    times.reset();
    times.record(10, 1);  // nine frames of silence, then one searched
    EXPECT_EQ(times.inputFrame(0), 9);
    EXPECT_EQ(SearchedFrameTimes().inputFrame(42), 42);
}

}  // namespace
