/*
 * Checks how the application in front decides a dictation's refinement tone and provider, and
 * which provider choices post a notice. The fixture hands a settable workspace to the service and
 * collects the aiProviderFallback notices, so a test sets the front application, changes settings,
 * then reads both the answers and the notices. Tone and provider can also be asked for by
 * identifier, with no service or workspace involved. The closing tests need no fixture: they pin
 * the provider and reason strings and the contents of one notice.
 */
#include "dictation/AIProviderFallbackReason.h"
#include "dictation/PostProcessProvider.h"
#include "dictation/SmartContextService.h"
#include "dictation/SmartContextToneTable.h"

#include "app/AppSettings.h"
#include "app/NotificationNames.h"
#include "platform/memory/MemoryPlatform.h"
#include "platform/memory/ScriptedSystemLanguageModel.h"
#include "platform/memory/SettableWorkspace.h"

#include <gtest/gtest.h>

using namespace vantrel;
using namespace vantrel::platform;
using namespace vantrel::platform::memory;

namespace {

RunningApplication app(const std::string& id, std::optional<std::string> name = std::nullopt) {
    return RunningApplication{id, std::move(name), 100, false};
}

class SmartContextTest : public testing::Test {
protected:
    MemoryPlatform platform;
    // Takes platform.loop in its initialiser, so platform has to stay declared above it: members
    // are initialised in declaration order.
    std::shared_ptr<SettableWorkspace> workspace = std::make_shared<SettableWorkspace>(platform.loop);
    // Declared before observer, whose callback appends here through this. The vector therefore
    // exists before the callback is registered and is destroyed after the registration object.
    std::vector<std::map<std::string, std::string>> notices;
    ObserverRegistration observer{NotificationCenter::defaultCenter(),
                                  NotificationCenter::defaultCenter().addObserver(
                                      std::string(NotificationName::aiProviderFallback),
                                      [this](const Notification& n) { notices.push_back(n.userInfo); })};
    AppSettings settings;

    // The front application is set before the service is made, because the service already takes
    // note of it while being made: a test can read "com.apple.Notes" as the last external
    // application with no activation in between.
    std::shared_ptr<SmartContextService> serviceWithFront(std::optional<RunningApplication> front) {
        workspace->setFrontmost(std::move(front));
        return SmartContextService::make(workspace);
    }
};

}  // namespace

TEST_F(SmartContextTest, ToneResolution) {
    settings.toneByApp["com.apple.Safari"] = RefinementTone::casual;
    struct Case {
        const char* id;
        RefinementTone tone;
    } cases[] = {
        {"com.apple.mail", RefinementTone::email},
        {"com.microsoft.teams2", RefinementTone::casual},           // its own entry before any prefix
        {"com.google.Chrome.app.kjgfgldnnfoeklkmfkjfagphfepbbdan", RefinementTone::professional},
        {"com.apple.Safari", RefinementTone::casual},               // the user's choice wins
        {"com.tinyspeck", RefinementTone::casual},                  // shorter than an entry
        {"org.example.unknown", RefinementTone::professional},      // the default
        {"", RefinementTone::professional},
        {"COM.APPLE.MAIL", RefinementTone::professional},           // exact letter case only
    };
    // The general tone, which unknown and empty identifiers fall back to. The Safari entry set
    // above is a choice for one application and beats it.
    settings.refinementTone = RefinementTone::professional;
    for (const auto& c : cases) EXPECT_EQ(SmartContextService::toneForApp(c.id, settings), c.tone) << c.id;
    // With the setting off the table no longer counts: com.apple.mail gave email in the loop and
    // now gives the general tone.
    settings.smartContextEnabled = false;
    EXPECT_EQ(SmartContextService::toneForApp("com.apple.mail", settings), RefinementTone::professional);
}

TEST_F(SmartContextTest, PrefixMatchFollowsTheTableOrder) {
    // "com.microsoft" is a prefix of entries with different tones: Outlook (email) comes first.
    EXPECT_EQ(SmartContextService::toneForApp("com.microsoft", settings), RefinementTone::email);
    // A changed entry count fails here, a prompt to look at the order as well: a short identifier
    // takes its tone from the first entry that begins with it, so a new entry placed higher can
    // change the answer.
    EXPECT_EQ(kSmartContextToneTable.size(), 55u);
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(SmartContextService::toneForApp("com.apple", settings), RefinementTone::email);
}

TEST_F(SmartContextTest, EffectiveToneAndProviderFollowTheFrontApplication) {
    auto service = serviceWithFront(app("com.hnc.discord", "Discord"));
    settings.postProcessProviderId = "rule_based";
    // The choice for one application has to differ from the general one, or the checks below could
    // not tell which of the two was used.
    settings.providerByApp["com.hnc.discord"] = "apple_intelligence";
    EXPECT_EQ(service->effectiveTone(settings), RefinementTone::casual);
    EXPECT_EQ(service->effectiveProviderId(settings), "apple_intelligence");

    // While Vantrel itself is in front, tone and provider come from the general settings and not
    // from Discord's, although Discord is still remembered as the external application.
    workspace->setFrontmost(app(std::string(kVantrelBundleIdentifier), "Vantrel"));
    EXPECT_EQ(service->effectiveTone(settings), RefinementTone::professional);
    EXPECT_EQ(service->effectiveProviderId(settings), "rule_based");
    EXPECT_EQ(service->externalAppBundleID(), "com.hnc.discord");  // Vantrel is never remembered

    workspace->setFrontmost(std::nullopt);
    EXPECT_EQ(service->effectiveTone(settings), RefinementTone::professional);
    EXPECT_FALSE(service->frontmostAppName());

    // Discord comes back to the front with its provider entry still in place, so the general
    // answers below are due to the switch alone.
    settings.smartContextEnabled = false;
    workspace->setFrontmost(app("com.hnc.discord", "Discord"));
    EXPECT_EQ(service->effectiveTone(settings), RefinementTone::professional);
    EXPECT_EQ(service->effectiveProviderId(settings), "rule_based");
    // Following a per-application provider or falling back to the general one is no reroute here,
    // so nothing was posted.
    EXPECT_TRUE(notices.empty());
}

TEST_F(SmartContextTest, SafeModeAndLocalModelOverridesPostTheRerouteNotice) {
    // Safe Mode sends Vantrel AI's dictations to the system model where there is one, to the
    // built-in rules where there is none (this desktop): the notice names the one used.
    for (const bool systemModel : {true, false}) {
        SCOPED_TRACE(systemModel);
        const std::string used = systemModel ? "apple_intelligence" : "rule_based";
        // Decides where safe mode can send the dictation: with a null system model only the
        // built-in rules remain.
        platform::Platform::update([&](platform::Services& s) {
            s.systemLanguageModel = systemModel ? std::make_shared<ScriptedSystemLanguageModel>() : nullptr;
        });
        // Notices and settings start afresh on each pass. Otherwise the second pass would count
        // the first one's notices and begin with Smart Context switched off.
        notices.clear();
        settings = AppSettings{};
        auto service = serviceWithFront(app("com.apple.mail", "Mail"));
        settings.safeModeEnabled = true;
        settings.postProcessProviderId = "mlx_tamrin";
        settings.providerByApp["com.apple.mail"] = "rule_based";  // ignored in safe mode
        // Only the pass with a system model can show by the result that the Mail entry is ignored:
        // without a model, the entry and the reroute both give "rule_based".
        EXPECT_EQ(service->plannedProviderId(settings), used);
        EXPECT_TRUE(notices.empty()) << "the views' question posts nothing";
        EXPECT_EQ(service->effectiveProviderId(settings), used);
        // The safe mode reroute does not depend on Smart Context: the same provider is used and a
        // second notice is posted, which makes the two counted below.
        settings.smartContextEnabled = false;
        EXPECT_EQ(service->effectiveProviderId(settings), used);
        ASSERT_EQ(notices.size(), 2u);
        for (const auto& n : notices)
            EXPECT_EQ(n, (std::map<std::string, std::string>{{"reason", "safe_mode_rerouting"},
                                                             {"requestedProviderId", "mlx_tamrin"},
                                                             {"usedProviderId", used}}));
    }

    notices.clear();
    settings = AppSettings{};
    settings.postProcessProviderId = "mlx_tamrin";
    // The entry names the same provider as the general setting, so the result alone cannot show
    // which was followed. The notice does: Mail's entry posts one, while org.other, which has no
    // entry, gets the same provider and leaves the count at one.
    settings.providerByApp["com.apple.mail"] = "mlx_tamrin";
    EXPECT_EQ(SmartContextService::providerIdForApp("com.apple.mail", settings, false), "mlx_tamrin");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0]["requestedProviderId"], "mlx_tamrin");
    EXPECT_EQ(notices[0]["usedProviderId"], "mlx_tamrin");
    EXPECT_EQ(SmartContextService::providerIdForApp("org.other", settings, false), "mlx_tamrin");
    EXPECT_EQ(notices.size(), 1u);
}

TEST_F(SmartContextTest, RemembersTheLastExternalApplication) {
    auto service = serviceWithFront(app("com.apple.Notes"));
    EXPECT_EQ(service->lastExternalBundleID(), "com.apple.Notes");
    EXPECT_EQ(service->lastExternalName(), "com.apple.Notes");  // no name: the identifier stands in

    workspace->bringToFront(app("com.tinyspeck.slackmacgap", "Slack"));
    workspace->bringToFront(app(std::string(kVantrelBundleIdentifier), "Vantrel"));
    workspace->bringToFront(app(""));
    // The activations above are only checked once the loop has run dry. Of the three, Slack alone
    // may be remembered: Vantrel is excluded, and so is an empty identifier.
    platform.loop->runUntilIdle();
    EXPECT_EQ(service->externalAppName(), "Slack");
    EXPECT_EQ(service->frontmostAppName(), std::nullopt);
    // The front application is reported as it is, empty identifier included, while the external
    // one stays Slack.
    EXPECT_EQ(service->frontmostAppBundleID(), "");

    // Without an identifier an application is not recorded, even if it has a name.
    service->recordExternalApp(RunningApplication{std::nullopt, "Nameless", 1, false});
    EXPECT_EQ(service->lastExternalBundleID(), "com.tinyspeck.slackmacgap");
    // The fixture still holds the workspace, so a count of zero shows that the service removed its
    // own observers when its last reference went.
    service.reset();
    EXPECT_EQ(workspace->observerCount(), 0u);
}

TEST(ProviderIdentifiers, RawValuesAndFallbacks) {
    EXPECT_EQ(postProcessProviderFromRawValue("rule_based"), PostProcessProvider::ruleBased);
    EXPECT_EQ(postProcessProviderFromRawValue("mlx_tamrin"), PostProcessProvider::localModel);
    // The raw value lookup is exact about letter case; resolvePostProcessProvider still gives a
    // provider for the same spelling.
    EXPECT_EQ(postProcessProviderFromRawValue("Apple_Intelligence"), std::nullopt);
    EXPECT_EQ(resolvePostProcessProvider("Apple_Intelligence"), PostProcessProvider::systemModel);
    EXPECT_EQ(rawValue(PostProcessProvider::localLLM), "local_llm");
    EXPECT_EQ(fallbackReasonFromRawValue("safe_mode_rerouting"), AIProviderFallbackReason::safeModeRerouting);
    EXPECT_EQ(fallbackReasonFromRawValue("gone"), std::nullopt);
    // Round trip over the whole table: two reasons sharing an identifier would fail here, since
    // one of them could not be found again.
    for (const auto& [reason, id] : kFallbackReasonIds) EXPECT_EQ(fallbackReasonFromRawValue(id), reason);
}

TEST(ProviderIdentifiers, FallbackNoticeCarriesTheReasonAndBothProviders) {
    std::vector<Notification> seen;
    ObserverRegistration observer(NotificationCenter::defaultCenter(),
                                  NotificationCenter::defaultCenter().addObserver(
                                      std::string(NotificationName::aiProviderFallback),
                                      [&](const Notification& n) { seen.push_back(n); }));
    postAIProviderFallback(AIProviderFallbackReason::vantrelAIFailed, "mlx_tamrin", "rule_based");
    // No loop is run before this check, so the notice has to arrive during the call. The assertion
    // also guards the seen[0] reads below.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].object.has_value());
    EXPECT_EQ(seen[0].userInfo, (std::map<std::string, std::string>{{"reason", "vantrel_ai_failed"},
                                                                     {"requestedProviderId", "mlx_tamrin"},
                                                                     {"usedProviderId", "rule_based"}}));
}
