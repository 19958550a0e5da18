// A notice that something kept aside is shown until the user has seen it: one presented but never
// dismissed (Vantrel quit while the onboarding was open) comes up again at the next launch.
#include "app/AlertPresenter.h"
#include "app/KeptAsideNotice.h"
#include "app/SettingsKeys.h"

#include "platform/memory/MemoryPlatform.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace vantrel;
using namespace vantrel::platform::memory;

namespace {

using Kind = KeptAsideNotice::Kind;

struct KeptAsideNoticeTest : ::testing::Test {
    MemoryPlatform platform;

    // One launch: a presenter of its own and the notice over the stored defaults.
    struct Launch {
        std::shared_ptr<AlertPresenter> presenter = AlertPresenter::create();
        std::shared_ptr<KeptAsideNotice> notice;
        explicit Launch(const std::shared_ptr<MemoryUserDefaults>& defaults)
            : notice(std::make_shared<KeptAsideNotice>(
                  [p = presenter](AlertDescriptor alert) { p->present(std::move(alert)); }, defaults)) {}
        std::vector<std::string> titles() const {
            std::vector<std::string> out;
            if (presenter->current()) out.push_back(presenter->current()->title);
            for (const auto& w : presenter->waiting()) out.push_back(w.title);
            return out;
        }
    };
};

}  // namespace

TEST_F(KeptAsideNoticeTest, ANoticeNeverDismissedComesUpAtTheNextLaunchAndOnceSeenNoMore) {
    {
        Launch first(platform.defaults);
        first.notice->report(Kind::settingsDocument, "The damaged file is kept as defaults.json.corrupt-1.");
        first.notice->report(Kind::history, "The history file was kept aside.");
        EXPECT_EQ(first.titles(), (std::vector<std::string>{"Settings could not be read", "History was damaged"}));
        // The user answers the first; the second is still up when Vantrel quits.
        first.presenter->dismiss(first.presenter->current()->id);
        EXPECT_EQ(first.titles(), (std::vector<std::string>{"History was damaged"}));
    }
    {
        Launch second(platform.defaults);
        ASSERT_EQ(second.titles(), (std::vector<std::string>{"History was damaged"}));
        EXPECT_EQ(second.presenter->current()->message, "The history file was kept aside.");
        second.presenter->dismiss(second.presenter->current()->id);
    }
    Launch third(platform.defaults);
    EXPECT_TRUE(third.titles().empty());
    EXPECT_FALSE(platform.defaults->value(SettingsKey::unseenNotices)) << "nothing left behind";
}

// What the store holds is kept to notices it knows, one per kind (the newest); anything else found
// there (another version's kind, a damaged entry) is passed over.
TEST_F(KeptAsideNoticeTest, TheStoredListHoldsOnlyKnownNoticesOnePerKind) {
    platform.defaults->setValue(SettingsKey::unseenNotices,
                                nlohmann::json::array({{{"kind", "someFutureKind"}, {"detail", "x"}},
                                                       "not an object",
                                                       {{"kind", "settingsValues"}},
                                                       {{"kind", "settingsValues"}, {"detail", "the older one"}}}));
    {
        Launch launch(platform.defaults);
        EXPECT_EQ(launch.titles(), (std::vector<std::string>{"Some settings were reset"}));
        launch.notice->report(Kind::settingsValues, "the newer one");
        const auto stored = platform.defaults->value(SettingsKey::unseenNotices);
        ASSERT_TRUE(stored && stored->is_array());
        ASSERT_EQ(stored->size(), 1u) << stored->dump();
        EXPECT_EQ((*stored)[0]["detail"], "the newer one");
    }
    // Without a store nothing is kept across launches.
    KeptAsideNotice unstored([](AlertDescriptor) {});
    unstored.report(Kind::beyondLimits, "y");
    EXPECT_EQ(platform.defaults->value(SettingsKey::unseenNotices)->size(), 1u);
}
