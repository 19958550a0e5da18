/*
 * Drives MainWindowModel from outside, by posting notifications and moving a hand-advanced clock,
 * and then reads back its section, banner, toast and page generation. A post takes effect only
 * once the loop has run, so each check of a notification's result comes after runUntilIdle. The
 * timed checks add up advances from the moment a banner or toast appeared, and probe just before
 * and exactly at the limit where the limit itself matters.
 */
#include "ui/main/model/MainWindowModel.h"

#include "app/NotificationNames.h"
#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

using namespace vantrel;
using namespace vantrel::ui;
using platform::Duration;

namespace {

// Members are built in declaration order and destroyed in reverse, so the platform exists before
// the model is made and outlives it. Keep p first.
struct MainWindowModelFixture : ::testing::Test {
    platform::memory::MemoryPlatform p;
    MainWindowModel model;
    // The model is handed no notification center, so these tests reach it through the default one.
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();

    // extra is taken by value, so adding the reason leaves the caller's map alone; a "reason"
    // already in it would be overwritten. The post is delivered before this returns, so callers
    // can check the model straight away.
    void fallback(const std::string& reason, std::map<std::string, std::string> extra = {}) {
        extra["reason"] = reason;
        center.post(platform::Notification{std::string(NotificationName::aiProviderFallback), {}, extra});
        p.loop->runUntilIdle();
    }
    void advance(double seconds) { p.loop->advance(Duration(seconds)); }
    // An empty string stands for no banner, which lets a test compare text without first checking
    // the optional.
    std::string bannerText() const { return model.banner() ? model.banner()->message : ""; }
};

TEST_F(MainWindowModelFixture, NotificationsArriveInALaterPassAndSelectTheirSection) {
    EXPECT_EQ(model.selectedSection(), MainSection::dictate);
    center.post(std::string(NotificationName::navigateToHistory));
    EXPECT_EQ(model.selectedSection(), MainSection::dictate);  // not inside the post
    p.loop->runUntilIdle();
    EXPECT_EQ(model.selectedSection(), MainSection::history);
    const int generation = model.pageGeneration();
    center.post(std::string(NotificationName::navigateToHistory));
    p.loop->runUntilIdle();
    EXPECT_EQ(model.pageGeneration(), generation);  // already there: nothing rebuilt
}

TEST_F(MainWindowModelFixture, BannerClickFromAnotherSectionLandsOnAIAndModel) {
    fallback("vantrel_ai_failed");
    // The tap clears the banner at once, but the move to Settings waits for the loop, hence the
    // check on the banner before runUntilIdle and on the section after it.
    model.fallbackBannerTapped();
    EXPECT_FALSE(model.banner());
    p.loop->runUntilIdle();
    ASSERT_EQ(model.selectedSection(), MainSection::settings);
    // The settings home is built after both notifications: it opens on the page asked for.
    EXPECT_EQ(model.takeSettingsSection(), PreferencesSection::aiAndModel);
    EXPECT_EQ(model.takeSettingsSection(), PreferencesSection::general);  // taken once

    // With Settings on screen a request rebuilds the home on that page.
    const int generation = model.pageGeneration();
    postOpenSettings(PreferencesSection::shortcuts);
    p.loop->runUntilIdle();
    // Settings is already selected here, so the section cannot show that anything happened; the
    // higher generation does. Asking again for History, by contrast, leaves the generation as it
    // was.
    EXPECT_GT(model.pageGeneration(), generation);
    EXPECT_EQ(model.takeSettingsSection(), PreferencesSection::shortcuts);
}

TEST_F(MainWindowModelFixture, SameReasonIsSuppressedFor60SecondsFromWhenItWasShown) {
    fallback("vantrel_ai_failed");
    EXPECT_EQ(bannerText(), "Vantrel AI failed. Using built-in polishing as a fallback.");
    EXPECT_EQ(model.banner()->icon, "exclamationmark.triangle.fill");
    model.dismissFallbackBanner();
    advance(30);
    fallback("vantrel_ai_failed");  // closed by hand meanwhile: still suppressed
    EXPECT_EQ(bannerText(), "");
    advance(29.9);
    fallback("vantrel_ai_failed");  // the suppressed post did not restart the 60 s
    EXPECT_EQ(bannerText(), "");
    // 30 + 29.9 + 0.1 makes exactly 60 s since the first banner, and the reason shows again: the
    // limit itself is no longer suppressed.
    advance(0.1);
    fallback("vantrel_ai_failed");
    EXPECT_NE(bannerText(), "");

    // A, B, A within a minute: three banners; only the last reason is remembered.
    model.dismissFallbackBanner();
    fallback("apple_intelligence_failed");
    EXPECT_EQ(bannerText(), "The system language model failed. Using built-in polishing as a fallback.");
    // No time has passed since this reason was last shown, so it gets through because the reason
    // in between replaced it as the remembered one. It also replaces a banner that is still up.
    fallback("vantrel_ai_failed");
    EXPECT_EQ(bannerText(), "Vantrel AI failed. Using built-in polishing as a fallback.");
}

TEST_F(MainWindowModelFixture, EachBannerStaysItsOwnSixSeconds) {
    fallback("vantrel_ai_failed");
    advance(3);
    // A different reason, since repeating the first one 3 s later would be suppressed and leave no
    // second banner to time.
    fallback("safe_mode_rerouting");
    EXPECT_EQ(bannerText(), "Safe Mode is on \u2014 using the system language model instead of Vantrel AI.");
    // 3 + 3.5 = 6.5 s after the first banner, past its six seconds, yet the second is only 3.5 s
    // old. The next 2.5 s bring it to exactly 6 s, when it goes.
    advance(3.5);  // the first banner's dismissal was cancelled
    EXPECT_NE(bannerText(), "");
    advance(2.5);
    EXPECT_EQ(bannerText(), "");
}

TEST_F(MainWindowModelFixture, BadFallbackNotificationsChangeNothing) {
    // Reasons match by exact case, so the upper-case form of a valid one is as unknown as "42".
    // The post below carries no reason at all.
    fallback("VANTREL_AI_FAILED");
    fallback("42");
    center.post(std::string(NotificationName::aiProviderFallback));
    p.loop->runUntilIdle();
    EXPECT_FALSE(model.banner());
}

TEST_F(MainWindowModelFixture, BannerSaysWhichProviderActuallyPolished) {
    using R = AIProviderFallbackReason;
    struct Case {
        R reason;
        // nullopt stands for a notification without a used provider, which is different from an id
        // that is not recognised; both end in the reason's own text.
        std::optional<std::string> used;
        std::string_view text;
    };
    const Case cases[] = {
        {R::systemModelUnavailable, "rule_based",
         "The system language model is unavailable. Using built-in polishing as a fallback."},
        {R::systemModelUnavailable, "mlx_tamrin",
         "The system language model is unavailable. Using Vantrel AI instead."},
        {R::systemModelFailed, "mlx_tamrin", "The system language model failed. Using Vantrel AI instead."},
        {R::systemModelFailed, "rule_based",
         "The system language model failed. Using built-in polishing as a fallback."},
        {R::vantrelAIUnavailable, "apple_intelligence",
         "Vantrel AI is not downloaded. Using the system language model instead."},
        {R::vantrelAIUnavailable, "rule_based",
         "Vantrel AI is not downloaded. Using built-in polishing as a fallback."},
        {R::vantrelAIFailed, "apple_intelligence", "Vantrel AI failed. Using the system language model instead."},
        {R::vantrelAIFailed, "rule_based", "Vantrel AI failed. Using built-in polishing as a fallback."},
        // An older poster without the used provider, or one this version does not know: the
        // reason's own text.
        {R::systemModelUnavailable, std::nullopt,
         "The system language model is unavailable. Using Vantrel AI instead."},
        {R::vantrelAIFailed, "someday_provider", "Vantrel AI failed. Using built-in polishing as a fallback."},
        {R::safeModeRerouting, "apple_intelligence",
         "Safe Mode is on \u2014 using the system language model instead of Vantrel AI."},
        {R::safeModeRerouting, "rule_based", "Safe Mode is on \u2014 using built-in polishing instead of Vantrel AI."},
    };
    // The wording is checked directly on the static function, with no notification, clock or
    // suppression involved. A failing row prints its reason and provider, or "-" when there is
    // none.
    for (const auto& c : cases)
        EXPECT_EQ(MainWindowModel::fallbackMessage(c.reason, c.used), c.text) << rawValue(c.reason) << " " << c.used.value_or("-");

    // The same wording by way of a notification: had usedProviderId been dropped on the way, the
    // text would end in "Using Vantrel AI instead."
    fallback("apple_intelligence_unavailable",
             {{"requestedProviderId", "apple_intelligence"}, {"usedProviderId", "rule_based"}});
    EXPECT_EQ(bannerText(), "The system language model is unavailable. Using built-in polishing as a fallback.");
}

TEST_F(MainWindowModelFixture, NoBannerWhenTheChosenProviderRan) {
    // The reason is a valid one that shows a banner elsewhere; what holds it back is that the
    // requested and used providers are the same.
    fallback("vantrel_ai_failed", {{"requestedProviderId", "rule_based"}, {"usedProviderId", "rule_based"}});
    EXPECT_FALSE(model.banner());
}

TEST_F(MainWindowModelFixture, MigrationToastNamesTheProviderAndLeavesAfterFiveSeconds) {
    auto migrated = [&](const char* id) {
        center.post(platform::Notification{std::string(NotificationName::polishProviderAutoMigrated), {}, {{"newProviderId", id}}});
        p.loop->runUntilIdle();
    };
    migrated("mlx_tamrin");
    ASSERT_TRUE(model.toast());
    EXPECT_EQ(model.toast()->message, "Polish provider upgraded to Vantrel AI.");
    EXPECT_EQ(model.toast()->icon, "sparkles");
    fallback("vantrel_ai_failed");  // both at once, each on its own timer
    advance(4.9);
    EXPECT_TRUE(model.toast());
    // 4.9 + 0.1 = 5 s ends the toast, while the banner posted at the same moment has one of its
    // six seconds left.
    advance(0.1);
    EXPECT_FALSE(model.toast());
    EXPECT_TRUE(model.banner());
    // An id without a display name appears in the message as it is.
    migrated("local_llm");
    EXPECT_EQ(model.toast()->message, "Polish provider upgraded to local_llm.");
}

}  // namespace
