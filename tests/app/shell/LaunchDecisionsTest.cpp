// The pure decisions of the launch: the setup prompt, the rewrite palette's request, the names of
// shortcuts as a Linux user reads them.
#include "app/ProviderIds.h"
#include "app/shell/AISetupPrompt.h"
#include "app/shell/LoggingUpdateController.h"
#include "app/shell/RewritePaletteRequest.h"

#include <gtest/gtest.h>

using namespace vantrel;
using Decision = AISetupPrompt::Decision;

TEST(AISetupPromptTest, DecisionTable) {
    constexpr std::uint64_t GiB = 1ULL << 30;
    struct Case {
        bool prompted;
        std::optional<std::uint64_t> memory;
        bool lite, pro;
        Decision expected;
        std::string provider = kSystemModelProviderId;
        // What "Later" answered, as the provider it was answered under (none: never).
        std::optional<std::string> laterUnder = std::nullopt;
    } cases[] = {
        {false, 16 * GiB, false, false, Decision::askSystemModel},
        {false, 8 * GiB, false, false, Decision::askSystemModel},
        {false, 8 * GiB - 1, false, false, Decision::notEnoughMemory},
        {false, std::nullopt, false, false, Decision::askSystemModel},  // unreadable: not blocked
        {false, 16 * GiB, true, false, Decision::localModelPresent},
        {false, 16 * GiB, false, true, Decision::localModelPresent},
        {true, 16 * GiB, false, false, Decision::alreadyPrompted},
        // Built-in polishing chosen: nothing to download for, whatever the machine.
        {false, 16 * GiB, false, false, Decision::builtInChosen, kRuleBasedProviderId},
        {false, 8 * GiB - 1, false, false, Decision::builtInChosen, kRuleBasedProviderId},
        {false, 16 * GiB, false, false, Decision::askSystemModel, kLocalModelProviderId},
        // "Later" holds while nothing changed, and only then.
        {false, 16 * GiB, false, false, Decision::answeredLater, kSystemModelProviderId, kSystemModelProviderId},
        {false, 16 * GiB, false, false, Decision::askSystemModel, kLocalModelProviderId, kSystemModelProviderId},
    };
    for (const auto& c : cases) {
        std::optional<std::string> later;
        if (c.laterUnder) later = AISetupPrompt::situation({c.memory, c.lite, c.pro, *c.laterUnder});
        EXPECT_EQ(AISetupPrompt::decide(c.prompted, {c.memory, c.lite, c.pro, c.provider}, later), c.expected)
            << "memory=" << c.memory.value_or(0) << " lite=" << c.lite << " pro=" << c.pro
            << " provider=" << c.provider;
    }

    const auto alert = AISetupPrompt::alert([] {});
    EXPECT_EQ(alert.primaryButton, "Set Up Now");
    EXPECT_EQ(alert.secondaryButton, "Later");
    EXPECT_EQ(alert.message.find("Apple"), std::string::npos);
}

TEST(RewritePaletteRequestTest, SelectionPreviewAndTarget) {
    const platform::RunningApplication editor{"org.gnome.TextEditor", "Text Editor", 42, false};
    const platform::RunningApplication self{"com.vantrel.Vantrel", "Vantrel", 7, false};
    const platform::RunningApplication anonymous{std::nullopt, "xterm", 9, true};
    AppSettings settings;
    settings.rewriteModes = {RewriteMode{}, RewriteMode{}};
    settings.rewriteModes[0].name = "On";
    settings.rewriteModes[0].isEnabled = true;
    settings.rewriteModes[1].name = "Off";
    settings.rewriteModes[1].isEnabled = false;
    settings.paletteHiddenRewriteActions = {"make_longer"};
    const std::string own = "com.vantrel.Vantrel";

    // Nothing selected and nothing dictated: no palette.
    EXPECT_FALSE(RewritePaletteRequest::decide(editor, std::nullopt, "", settings, own));
    EXPECT_FALSE(RewritePaletteRequest::decide(editor, std::string(" \n\t "), "", settings, own));

    auto r = RewritePaletteRequest::decide(editor, std::string("  fix this \n"), "older", settings, own);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->selectedText, "fix this");
    EXPECT_EQ(r->previewText, "fix this");
    EXPECT_EQ(r->target, editor);
    ASSERT_EQ(r->modes.size(), 1u);
    EXPECT_EQ(r->modes[0].name, "On");
    EXPECT_EQ(r->hiddenActions, std::vector<std::string>{"make_longer"});

    // A blank selection falls back to the last dictation, with no selected text.
    r = RewritePaletteRequest::decide(editor, std::string("   "), "last words", settings, own);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->selectedText);
    EXPECT_EQ(r->previewText, "last words");

    // Vantrel itself in front, or nothing in front: no target. An application without an id is
    // still a target.
    EXPECT_FALSE(RewritePaletteRequest::decide(self, std::nullopt, "x", settings, own)->target);
    EXPECT_FALSE(RewritePaletteRequest::decide(std::nullopt, std::nullopt, "x", settings, own)->target);
    EXPECT_EQ(RewritePaletteRequest::decide(anonymous, std::nullopt, "x", settings, own)->target, anonymous);

    // A selection that could not be read (its owner does not answer): the palette says so, over
    // the last dictation, or alone when there is nothing to rewrite.
    r = RewritePaletteRequest::decide(editor, std::nullopt, "last words", settings, own, true);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->selectionUnreadable);
    EXPECT_EQ(r->previewText, "last words");
    r = RewritePaletteRequest::decide(editor, std::nullopt, "", settings, own, true);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->selectionUnreadable);
    EXPECT_EQ(r->previewText, "");
    EXPECT_FALSE(RewritePaletteRequest::decide(editor, std::nullopt, "", settings, own, false));
    // The copy keys could not be sent: the same, said in its own words.
    r = RewritePaletteRequest::decide(editor, std::nullopt, "last words", settings, own, false, true);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->selectionNotCopied);
    EXPECT_EQ(r->previewText, "last words");
    EXPECT_TRUE(RewritePaletteRequest::decide(editor, std::nullopt, "", settings, own, false, true));
}

// The dialog is information, with a title short enough for a title bar, and says how this very
// copy is updated: a copy built in a folder is not updated by the package manager.
TEST(UpdateCheck, SaysHowThisCopyIsUpdated) {
    using Origin = LoggingUpdateController::Origin;
    const struct {
        const char* executable;
        Origin origin;
        const char* says;
    } cases[] = {
        {"/usr/bin/vantrel", Origin::packageManager, "package manager"},
        {"/snap/vantrel/12/usr/bin/vantrel", Origin::packageManager, "package manager"},
        {"/usr/local/bin/vantrel", Origin::installedByHand, "installed by hand into /usr/local/bin"},
        {"/home/ana/.local/bin/vantrel", Origin::installedByHand, "install the newer version the same way"},
        {"/home/ana/src/vantrel/build/vantrel", Origin::buildFolder,
         "runs from a build folder (/home/ana/src/vantrel/build): to update it, bring its source tree up to date"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoggingUpdateController::originOf(c.executable), c.origin) << c.executable;
        const auto alert = LoggingUpdateController::notice("2.4.1", c.origin, c.executable);
        EXPECT_EQ(alert.kind, AlertDescriptor::Kind::information);
        EXPECT_EQ(alert.title, "Check for Updates");
        EXPECT_NE(alert.message.find("Vantrel 2.4.1"), std::string::npos) << alert.message;
        EXPECT_NE(alert.message.find(c.says), std::string::npos) << alert.message;
        if (c.origin != Origin::packageManager) {
            EXPECT_EQ(alert.message.find("package manager"), std::string::npos) << alert.message;
        }
        EXPECT_EQ(alert.primaryButton, "OK");
        EXPECT_FALSE(alert.primaryAction);
    }
    EXPECT_NE(
        LoggingUpdateController::notice("", Origin::buildFolder, "/tmp/b/vantrel").message.find("version unknown"),
        std::string::npos);
}
