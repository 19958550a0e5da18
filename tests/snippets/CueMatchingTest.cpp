#include "snippets/CueMatching.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel {
namespace {

Snippet snippet(std::string id, std::string cue, bool enabled = true,
                std::optional<std::vector<std::string>> apps = std::nullopt) {
    Snippet s;
    s.id = std::move(id);
    s.title = s.id;
    s.cue = std::move(cue);
    s.isEnabled = enabled;
    s.enabledAppBundleIDs = std::move(apps);
    return s;
}

RewriteMode mode(std::string id, std::optional<std::string> cue, bool enabled = true) {
    return RewriteMode{id, id, "prompt of " + id, std::move(cue), enabled, "sparkles"};
}

std::string fired(const std::vector<Snippet>& list, const std::string& transcript,
                  std::optional<std::string> app = std::nullopt) {
    const Snippet* s = cues::findSnippet(list, cues::cueKey(transcript), app);
    return s ? s->id : "-";
}

TEST(CueKey, LowerCasesTrimsAndKeepsTheInside) {
    EXPECT_EQ(cues::cueKey("  My Signature \n"), "my signature");
    EXPECT_EQ(cues::cueKey("\tBug  Report."), "bug  report.");
    EXPECT_EQ(cues::cueKey("\u00A0Caf\u00C9\u2003"), "caf\u00e9");       // no-break and em spaces trimmed
    EXPECT_EQ(cues::cueKey("Cafe\u0301"), "caf\u00e9");                  // composed like the stored cue
    EXPECT_EQ(cues::cueKey(" \n\t"), "");
}

TEST(SnippetMatching, Table) {
    const std::vector<Snippet> signatureAndBug{snippet("sig", "my signature"), snippet("bug", "bug report")};
    const std::vector<Snippet> bugThenShort{snippet("long", "bug report"), snippet("short", "bug")};
    const std::vector<Snippet> scoped{snippet("mail", "thanks", true, std::vector<std::string>{"org.mail"}),
                                      snippet("any", "thanks")};
    const std::vector<Snippet> disabledFirst{snippet("off", "standup", false), snippet("on", "daily standup")};
    const std::vector<Snippet> emptyCue{snippet("empty", ""), snippet("sig", "my signature")};
    struct Case {
        const char* name;
        const std::vector<Snippet>* list;
        std::string transcript;
        std::optional<std::string> app;
        std::string expected;
    };
    // The bound of a 12-character cue is 2 x 12 + 8 = 32 characters.
    const std::string at32 = "my signature " + std::string(19, 'x');
    const std::vector<Case> cases{
        {"exact with capitals and spaces", &signatureAndBug, "  My Signature\n", {}, "sig"},
        {"cue plus a short word", &signatureAndBug, "my signature please", {}, "sig"},
        {"at the bound, 32 characters", &signatureAndBug, at32, {}, "sig"},
        {"past the bound, 33 characters", &signatureAndBug, at32 + "x", {}, "-"},
        {"long dictation containing a cue", &signatureAndBug,
         "please attach my signature to every letter we send out this week", {}, "-"},
        {"exact pass beats an earlier containment", &bugThenShort, "bug", {}, "short"},
        {"a longer cue's prefix fires only the cue it holds whole", &bugThenShort, "bug re", {}, "short"},
        {"scoped one out of scope gives way", &scoped, "thanks", std::string("org.chat"), "any"},
        {"scoped one in scope", &scoped, "thanks", std::string("org.mail"), "mail"},
        {"scoped one with no app known", &scoped, "thanks", {}, "mail"},
        {"scope compares case", &scoped, "thanks", std::string("ORG.MAIL"), "any"},
        {"disabled passed over, later containment fires", &disabledFirst, "our daily standup", {}, "on"},
        {"part of a cue fires nothing", &disabledFirst, "standup", {}, "-"},
        {"blank transcript", &signatureAndBug, " \n ", {}, "-"},
        {"empty cue never fires", &emptyCue, "hello", {}, "-"},
        {"empty cue does not shadow a real one", &emptyCue, "my signature", {}, "sig"},
    };
    for (const auto& c : cases) EXPECT_EQ(fired(*c.list, c.transcript, c.app), c.expected) << c.name;
}

// A cue fires only when the transcript holds all of it, on word edges: short answers are typed.
TEST(SnippetMatching, WholeCuesOnWordEdges) {
    const std::vector<Snippet> defaults{snippet("sig", "my signature"), snippet("meeting", "meeting notes")};
    std::vector<Snippet> withUserCues = defaults;
    withUserCues.push_back(snippet("no", "no"));
    withUserCues.push_back(snippet("cafe", "caf\u00e9"));
    struct Case {
        const std::vector<Snippet>* list;
        std::string transcript;
        std::string expected;
    };
    const std::vector<Case> cases{
        {&defaults, "No.", "-"},
        {&defaults, "me", "-"},
        {&defaults, "notes", "-"},
        {&defaults, "Meeting notes", "meeting"},
        {&defaults, "Meeting notes.", "meeting"},
        {&defaults, "meeting notes for today", "meeting"},
        {&defaults, "meeting notebook", "-"},
        {&withUserCues, "No.", "no"},
        {&withUserCues, "no, thanks", "no"},
        {&withUserCues, "I know", "-"},
        {&withUserCues, "not now", "-"},
        {&withUserCues, "no's", "-"},
        {&withUserCues, "Caf\u00c9!", "cafe"},
        {&withUserCues, "Cafe\u0301 please", "cafe"},  // decomposed accent, composed by the key
        {&withUserCues, "cafe", "-"},                    // accents count
        {&withUserCues, "caf\u00e9s", "-"},
        {&withUserCues, "d\u00e9caf\u00e9", "-"},      // a letter before, accented or not
    };
    for (const auto& c : cases) EXPECT_EQ(fired(*c.list, c.transcript), c.expected) << c.transcript;
}

TEST(SnippetMatching, BoundCountsCharactersNotBytes) {
    // 4 characters, 8 bytes: the bound is 2 x 4 + 8 = 16 characters.
    const std::vector<Snippet> list{snippet("greek", "αβγδ")};
    EXPECT_EQ(fired(list, "αβγδ ααααααααααα"), "greek");   // 16 characters, 30 bytes
    EXPECT_EQ(fired(list, "αβγδ αααααααααααα"), "-");      // 17 characters
}

TEST(RewriteModeMatching, Table) {
    const std::vector<RewriteMode> modes{mode("none", std::nullopt), mode("empty", std::string()),
                                         mode("off", std::string("plain english"), false),
                                         mode("summary", std::string("executive summary")),
                                         mode("slack", std::string("slack update"))};
    struct Case {
        const char* name;
        std::string transcript;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"the cue alone", "Executive summary", "summary"},
        {"cue and a few words", "executive summary please", "summary"},
        {"long dictation mentioning a cue is pasted", "the board asked for an executive summary of the quarter by friday",
         "-"},
        {"part of a cue fires nothing", "update", "-"},
        {"disabled mode", "plain english", "-"},
        {"blank", "   ", "-"},
        {"no mode without a cue fires", "anything", "-"},
    };
    for (const auto& c : cases) {
        const RewriteMode* m = cues::findRewriteMode(modes, cues::cueKey(c.transcript));
        EXPECT_EQ(m ? m->id : "-", c.expected) << c.name;
    }
}

TEST(RewriteModeMatching, WholeCuesOnWordEdges) {
    const std::vector<RewriteMode> modes{mode("email", std::string("email style")),
                                         mode("slack", std::string("slack update"))};
    const std::vector<std::pair<std::string, std::string>> cases{
        {"email", "-"},          {"update", "-"},          {"Email style.", "email"},
        {"email style please", "email"},                   {"emailstyle", "-"},
        {"slack updates", "-"},  {"my slack update", "slack"}};
    for (const auto& [transcript, expected] : cases) {
        const RewriteMode* m = cues::findRewriteMode(modes, cues::cueKey(transcript));
        EXPECT_EQ(m ? m->id : "-", expected) << transcript;
    }
}

}  // namespace
}  // namespace vantrel
