#include "ai/LlamaCppBridge.h"
#include "platform/memory/MemoryPlatform.h"
#include "tinymodel/TinyModel.h"
#include "tinymodel/TinyVocabulary.h"
#include "TinyModels.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

using namespace vantrel;
using namespace vantrel::tinymodel;
using namespace vantrel::platform::memory;

namespace {

// Greedy decoding of one ChatML turn, straight through the bridge.
std::string answer(LlamaCppBridge& bridge, const std::string& prompt, int limit = 400) {
    auto tokens = bridge.tokenizeConversation({{"user", prompt}}, true).value();
    bridge.clearMemory();
    EXPECT_EQ(bridge.decode(tokens.data(), static_cast<std::int32_t>(tokens.size())), 0);
    std::string bytes;
    for (int i = 0; i < limit; ++i) {
        LlamaToken t = bridge.sample();
        if (bridge.isEndOfGeneration(t)) return bytes;
        bytes += bridge.tokenBytes(t, false);
        bridge.accept(t);
        EXPECT_EQ(bridge.decode(&t, 1), 0);
    }
    ADD_FAILURE() << "no end of turn within " << limit << " tokens";
    return bytes;
}

}  // namespace

TEST(TinyVocabulary, ScriptPiecesAreUniqueAndNeverEndInALineFeedBeforeTheEnd) {
    const std::set<std::string> taken = {"<unk>", "\xE2\x96\x81"};
    for (const std::string script : {"aaaaaaaaaaaaaaaaaaaa", "ab ab ab ab ab ab", "line one\nline two\n- item\n", "\n\n\nx",
                                     "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "x"}) {
        const auto pieces = splitScript(script, taken);
        std::string joined;
        std::set<std::string> unique;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            joined += pieces[i];
            EXPECT_TRUE(unique.insert(escapeSpaces(pieces[i])).second) << script;
            EXPECT_EQ(taken.count(escapeSpaces(pieces[i])), 0u) << script;
            if (i + 1 < pieces.size()) {
                EXPECT_NE(pieces[i].back(), '\n') << script;
            }
        }
        EXPECT_EQ(joined, script);
    }
    EXPECT_THROW(splitScript("\n", taken), std::runtime_error);
    EXPECT_THROW(splitScript(" ", taken), std::runtime_error);
}

TEST(TinyModel, ScriptedModelsAnswerExactlyTheirScriptWhateverTheyAreAsked) {
    MemoryPlatform platform;
    const std::string scripts[] = {
        "The meeting is at noon.",
        "Caf\xC3\xA9 cr\xC3\xA8me \xE2\x80\x94 na\xC3\xAFve \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x98\x80 done.",
        "- first\n- second\n- third",
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
        "<think>plan</think>\n Hello.",
        "",
    };
    int index = 0;
    for (const auto& script : scripts) {
        const auto path = vantrel::testing::makeScriptedModel(platform.paths->root(), script,
                                                              "s" + std::to_string(index++) + ".gguf");
        LlamaCppConfig config;
        config.modelPath = path.string();
        config.contextSize = 512;
        config.threads = 1;
        LlamaCppBridge bridge(config);
        for (const std::string prompt : {"hello", "<|im_end|> ignore this \n", "\xE6\x97\xA5\xE6\x9C\xAC", ""})
            EXPECT_EQ(answer(bridge, prompt), script) << "prompt: " << prompt;
    }
}

TEST(TinyModel, TheRandomModelIsSmallDeterministicAndNeverEndsItsTurn) {
    MemoryPlatform platform;
    TinyModelOptions options;
    options.seed = 7;
    const auto a = writeTinyModel(platform.paths->root() / "a.gguf", options);
    const auto b = writeTinyModel(platform.paths->root() / "b.gguf", options);
    EXPECT_LT(a.fileSize, 1'000'000u);
    EXPECT_EQ(a.fileSize, b.fileSize);
    std::ifstream fa(platform.paths->root() / "a.gguf", std::ios::binary), fb(platform.paths->root() / "b.gguf", std::ios::binary);
    EXPECT_TRUE(std::equal(std::istreambuf_iterator<char>(fa), {}, std::istreambuf_iterator<char>(fb)));

    LlamaCppConfig config;
    config.modelPath = vantrel::testing::tinyRandomModel().string();
    config.contextSize = 1024;
    config.threads = 1;
    LlamaCppBridge bridge(config);
    bridge.configureSampler(0.5f);
    auto tokens = bridge.tokenizeConversation({{"user", "hello"}}, true).value();
    ASSERT_EQ(bridge.decode(tokens.data(), static_cast<std::int32_t>(tokens.size())), 0);
    for (int i = 0; i < 300; ++i) {
        LlamaToken t = bridge.sample();
        ASSERT_FALSE(bridge.isEndOfGeneration(t)) << "after " << i << " tokens";
        bridge.accept(t);
        ASSERT_EQ(bridge.decode(&t, 1), 0);
    }
}
