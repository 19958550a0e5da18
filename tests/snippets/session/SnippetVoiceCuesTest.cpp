#include "../service/LibraryStoreFake.h"

#include "platform/memory/MemoryPlatform.h"
#include "snippets/service/SnippetService.h"
#include "snippets/session/SnippetVoiceCues.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(SnippetVoiceCues, MatchesFillsPlaceholdersAndStampsTheStoredSavedText) {
    platform::memory::MemoryPlatform platform;
    auto store = std::make_shared<testing::MemoryLibraryStore>();
    Snippet s;
    s.id = "sig";
    s.title = "Signature";
    s.cue = "my signature";
    s.content = "Best, {{clipboard}}";
    store->snippetList = {s};
    store->modeList = {RewriteMode{"m", "Plain English", "Write plainly.", std::string("plain english"), true, "x"}};
    std::optional<std::string> frontmost = "org.mail";
    auto service = std::make_shared<SnippetService>(SnippetService::Dependencies{store, [&] { return frontmost; }, {}});
    SnippetVoiceCues cues(service, [](const std::string& c) { return "resolved:" + c; });

    const auto match = cues.matchSnippet("My signature.");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->id, "sig");
    // Filled when the session asks (off its main thread: the clipboard's owner may keep it waiting).
    EXPECT_EQ(match->content, "Best, {{clipboard}}");
    ASSERT_TRUE(match->resolve);
    EXPECT_EQ(match->resolve(), "resolved:Best, {{clipboard}}");
    EXPECT_FALSE(cues.matchSnippet("please add my signature at the end of every single letter today"));

    cues.snippetUsed(*match);
    EXPECT_EQ(store->snippetList[0].lastUsed, platform.clock->wallNow());
    EXPECT_EQ(store->snippetList[0].content, "Best, {{clipboard}}");  // the stored text keeps its placeholders

    const auto mode = cues.matchRewriteMode("Plain English");
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->prompt, "Write plainly.");
}

}  // namespace
}  // namespace vantrel
