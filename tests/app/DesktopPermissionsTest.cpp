// What the desktop grants: read in one go, kept true while a view shows it, and the accessibility
// switch turned on only as far as the desktop reports it on afterwards.
#include "app/DesktopPermissions.h"
#include "app/DesktopPermissionsWatch.h"
#include "platform/memory/MemoryPlatform.h"
#include "platform/memory/SettableAccessibility.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

using namespace vantrel;
using namespace vantrel::platform::memory;
using namespace std::chrono_literals;

namespace {

struct DesktopPermissionsTest : ::testing::Test {
    MemoryPlatform platform;
    std::shared_ptr<SettableAccessibility> accessibility = std::make_shared<SettableAccessibility>();
    int reads = 0;
    std::vector<DesktopPermissions> told;

    DesktopPermissions read() {
        ++reads;
        return DesktopPermissions::read(*platform.permissions, accessibility.get());
    }
    std::unique_ptr<DesktopPermissionsWatch> watch() {
        return std::make_unique<DesktopPermissionsWatch>([this] { return read(); },
                                                         [this](const DesktopPermissions& p) { told.push_back(p); });
    }
    void wait(double seconds) { platform.loop->advance(platform::Duration(seconds)); }
};

}  // namespace

TEST_F(DesktopPermissionsTest, AccessibilityReadinessTable) {
    struct Case {
        const char* name;
        bool trusted;
        bool service;
        std::optional<bool> on;
        AccessibilityReadiness expected;
    };
    for (const Case& c : {
             Case{"keystrokes and the switch on", true, true, true, AccessibilityReadiness::granted},
             Case{"a service without a switch", true, true, std::nullopt, AccessibilityReadiness::granted},
             Case{"the switch off", true, true, false, AccessibilityReadiness::switchOff},
             // GNOME's setting may say off where no bus runs: without a bus the switch is moot.
             Case{"no accessibility bus", true, false, false, AccessibilityReadiness::noService},
             Case{"no keystrokes", false, true, true, AccessibilityReadiness::missing},
         }) {
        SCOPED_TRACE(c.name);
        accessibility->setAccessibilityService(c.service);
        accessibility->setAssistiveTechnologies(c.on);
        platform.permissions->accessibilityTrusted = c.trusted;
        EXPECT_EQ(read().accessibility(), c.expected);
    }
    platform.permissions->accessibilityTrusted = true;
    EXPECT_EQ(DesktopPermissions::read(*platform.permissions, nullptr).accessibility(),
              AccessibilityReadiness::noService)
        << "no accessibility interface at all";
}

// Grant on a desktop without an accessibility bus changes nothing and the log says why; where the
// switch is there, only what the desktop reports afterwards counts as on.
TEST_F(DesktopPermissionsTest, TurningTheSwitchOnSaysWhatTheDesktopReportsAfterwards) {
    accessibility->setAssistiveTechnologies(false);
    accessibility->setAccessibilityService(false);
    EXPECT_FALSE(turnOnDesktopAccessibility(*accessibility));
    EXPECT_EQ(accessibility->assistiveTechnologiesEnabled(), false);
    EXPECT_TRUE(platform.log->contains("this desktop has no accessibility service"));
    EXPECT_FALSE(platform.log->contains("Desktop accessibility turned on"));

    accessibility->setAccessibilityService(true);
    EXPECT_TRUE(turnOnDesktopAccessibility(*accessibility));
    EXPECT_TRUE(platform.log->contains("Desktop accessibility turned on"));

    platform.log->clear();
    accessibility->setAssistiveTechnologies(std::nullopt);  // a switch that cannot be read or set
    EXPECT_FALSE(turnOnDesktopAccessibility(*accessibility));
    EXPECT_TRUE(platform.log->contains("Desktop accessibility could not be turned on"));
    EXPECT_FALSE(platform.log->contains("Desktop accessibility turned on"));
}

// While the view shows it: a read every interval, off the main loop, told only when something
// changed; nothing after stop.
TEST_F(DesktopPermissionsTest, TheWatchReadsEveryIntervalAndTellsOnlyChanges) {
    auto w = watch();
    w->start(read());
    reads = 0;
    wait(DesktopPermissionsWatch::kInterval * 3);
    EXPECT_EQ(reads, 3);
    EXPECT_TRUE(told.empty()) << "nothing changed";

    platform.permissions->audioInput = false;  // the sound server stopped
    wait(DesktopPermissionsWatch::kInterval);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_FALSE(told.back().microphoneReady());
    accessibility->setAssistiveTechnologies(false);  // the switch turned off elsewhere
    wait(DesktopPermissionsWatch::kInterval);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told.back().accessibility(), AccessibilityReadiness::switchOff);

    w->stop();
    platform.permissions->audioInput = true;
    const int before = reads;
    wait(DesktopPermissionsWatch::kInterval * 5);
    EXPECT_EQ(reads, before);
    EXPECT_EQ(told.size(), 2u);
}

// A view that changed something asks for a read at once instead of at its next interval (its own:
// the onboarding reads every second); a stopped watch reads nothing.
TEST_F(DesktopPermissionsTest, ReadNowReadsAtOnceOnlyWhileRunning) {
    DesktopPermissionsWatch w([this] { return read(); }, [this](const DesktopPermissions& p) { told.push_back(p); },
                              1.0);
    w.readNow();
    platform.loop->runUntilIdle();
    EXPECT_EQ(reads, 0) << "not started";

    w.start(read());
    reads = 0;
    platform.permissions->audioInput = false;
    w.readNow();
    platform.loop->runUntilIdle();
    EXPECT_EQ(reads, 1);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_FALSE(told.back().microphoneReady());
    wait(1.0);
    EXPECT_EQ(reads, 2);

    w.stop();
    w.readNow();
    wait(3.0);
    EXPECT_EQ(reads, 2);
}

// A read that has not answered holds the next ones back: a hung sound server never piles up reads.
// Its answer after stop is not told.
TEST_F(DesktopPermissionsTest, AReadStillUnderWayHoldsTheNextOnesBack) {
    std::vector<std::function<void()>> held;
    struct HoldingQueue final : platform::DispatchQueue {
        std::vector<std::function<void()>>& held;
        std::string name = "held";
        explicit HoldingQueue(std::vector<std::function<void()>>& h) : held(h) {}
        const std::string& label() const override { return name; }
        void async(platform::Task task) override { held.push_back(std::move(task)); }
        platform::CancellableRef asyncAfter(platform::Duration, platform::Task) override { return nullptr; }
        void sync(platform::Task task) override { task(); }
        bool isCurrent() const override { return false; }
    };
    DesktopPermissionsWatch w([this] { return read(); }, [this](const DesktopPermissions& p) { told.push_back(p); },
                              DesktopPermissionsWatch::kInterval, std::make_shared<HoldingQueue>(held));
    w.start(read());
    wait(DesktopPermissionsWatch::kInterval * 4);
    w.readNow();
    EXPECT_EQ(held.size(), 1u) << "one read waits; no more start behind it";

    platform.permissions->audioInput = false;
    w.stop();
    held.front()();
    platform.loop->runUntilIdle();
    EXPECT_TRUE(told.empty()) << "stopped before the answer came";
}
