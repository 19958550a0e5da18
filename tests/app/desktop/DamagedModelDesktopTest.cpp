// The real application on the desktop of scripts/test, a WAV file as the microphone and a damaged
// local model in its cache: the dictation is delivered by the fallback polisher and the
// application stays up.
#include "ai/LocalModelService.h"
#include "ai/TinyModels.h"
#include "desktop/DesktopSession.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using vantrel::desktop::DesktopSession;
using vantrel::desktop::Seconds;
using vantrel::desktop::TargetField;

namespace {

std::uint64_t physicalMemoryBytes() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    in >> key >> kib;
    return kib * 1024;
}

}  // namespace

TEST(DamagedModelDesktop, TheDictationIsDeliveredByTheFallbackAndTheAppStaysUp) {
    if (physicalMemoryBytes() < vantrel::LocalModelService::kMinimumMemoryBytes - (512ull << 20))
        GTEST_SKIP() << "the local model is not offered on a machine with this little memory";

    DesktopSession::Options options;
    options.provider = "mlx_tamrin";
    options.settings = {{"mlTamrinModelSize", "pro"}, {"mlTamrinDownloaded", true}};
    DesktopSession app(options);

    // The tier file in the cache: a model damaged on disk (bytes of its tensor data changed),
    // padded to the size at which it counts as complete.
    const fs::path model = app.home() / "cache" / "models" / "vantrel" / "pro" / "model.gguf";
    fs::create_directories(model.parent_path());
    {
        std::ifstream in(vantrel::testing::tinyScriptedModel(), std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), {}};
        ASSERT_GT(bytes.size(), 8192u);
        std::fill(bytes.begin() + bytes.size() / 2, bytes.begin() + bytes.size() / 2 + 4096, static_cast<char>(0xA5));
        std::ofstream(model, std::ios::binary) << bytes;
    }
    ASSERT_EQ(::truncate(model.c_str(), 500'000'000), 0);

    app.start();
    TargetField field(app.home());
    const auto wav = DesktopSession::speech(app.home() / "speech.wav", "please send the quarterly report to the finance team today");
    DesktopSession::holdKeysWhilePlaying("alt+space", wav);

    std::string text = field.waitForText(Seconds(90));
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_NE(text.find("report"), std::string::npos) << text << app.log();
    EXPECT_EQ(app.historyCount(), 1);

    EXPECT_TRUE(app.waitForLog("the pro model file is damaged", Seconds(30))) << app.log();
    EXPECT_NE(app.log().find("download again"), std::string::npos);
    EXPECT_FALSE(fs::exists(model));
    EXPECT_TRUE(fs::exists(model.string() + ".damaged"));
    EXPECT_TRUE(app.running()) << "llama.cpp never saw the damaged file";
    EXPECT_EQ(app.quit(), 0);
}
