// When a stream that began from the model's default is heard from what it learned of the microphone.
#include "platform/linux/audio/MicrophoneLearning.h"

#include <gtest/gtest.h>

namespace vantrel::platform::linux_audio {
namespace {

constexpr double kRate = 1000;  // samples per second: seconds read plainly below

std::vector<std::int16_t> seconds(double s) { return std::vector<std::int16_t>(static_cast<std::size_t>(s * kRate), 1); }

TEST(MicrophoneLearning, IsHeardOnceEnoughIsKeptOrAtTheEnd) {
    const struct {
        const char* what;
        bool learned;
        double heard;
        bool ended;
        bool due;
    } cases[] = {
        {"a learned microphone never", true, 5, false, false},
        {"nor at its end", true, 1, true, false},
        {"not before enough is heard", false, MicrophoneLearning::secondsToLearn - 0.1, false, false},
        {"once enough is heard", false, MicrophoneLearning::secondsToLearn, false, true},
        {"a stream ending sooner at its end", false, 0.5, true, true},
        {"a stream that heard nothing never", false, 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MicrophoneLearning learning(c.learned, kRate);
        const auto heard = seconds(c.heard);
        learning.keep(heard.data(), heard.size());
        EXPECT_EQ(learning.due(c.ended), c.due);
        EXPECT_EQ(learning.heard().size(), c.learned ? 0u : heard.size());
    }
}

TEST(MicrophoneLearning, TooLittleSpeechTriesAgainLaterAndDoneKeepsNothingMore) {
    MicrophoneLearning learning(false, kRate);
    auto heard = seconds(MicrophoneLearning::secondsToLearn);
    learning.keep(heard.data(), heard.size());
    ASSERT_TRUE(learning.due(false));
    EXPECT_FALSE(learning.tooLittle(false));
    EXPECT_FALSE(learning.due(false));
    EXPECT_TRUE(learning.due(true));  // the end tries whatever it has
    EXPECT_TRUE(learning.keeping());
    heard = seconds(MicrophoneLearning::secondsBetweenTries);
    learning.keep(heard.data(), heard.size());
    EXPECT_TRUE(learning.due(false));

    learning.done();
    learning.keep(heard.data(), heard.size());
    EXPECT_FALSE(learning.keeping());
    EXPECT_TRUE(learning.heard().empty());
    EXPECT_FALSE(learning.due(true));
}

// A key held in silence: tried every half second until enough audio is heard that the running
// mean would have moved on by itself, then given up: what was kept is heard as it is, and nothing
// more is kept or tried. Too little at the end is given up at once.
TEST(MicrophoneLearning, SilenceHeldLongIsGivenUp) {
    MicrophoneLearning learning(false, kRate);
    const auto half = seconds(MicrophoneLearning::secondsBetweenTries);
    int tries = 0;
    while (learning.keeping()) {
        learning.keep(half.data(), half.size());
        if (learning.due(false)) {
            ++tries;
            if (learning.tooLittle(false)) {
                EXPECT_GE(learning.heard().size(), seconds(MicrophoneLearning::secondsToGiveUp).size());
                learning.done();
            }
        }
        ASSERT_LT(tries, 100);
    }
    EXPECT_EQ(tries, static_cast<int>((MicrophoneLearning::secondsToGiveUp - MicrophoneLearning::secondsToLearn) /
                                      MicrophoneLearning::secondsBetweenTries) + 1);
    EXPECT_TRUE(learning.heard().empty());
    EXPECT_FALSE(learning.due(true));

    MicrophoneLearning shortOne(false, kRate);
    shortOne.keep(half.data(), half.size());
    ASSERT_TRUE(shortOne.due(true));
    EXPECT_TRUE(shortOne.tooLittle(true));
}

}  // namespace
}  // namespace vantrel::platform::linux_audio
