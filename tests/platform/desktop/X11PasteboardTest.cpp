// GoogleTest before any X11 header: Xlib defines macros (None, Bool) that break its templates.
#include <gtest/gtest.h>

#include "platform/linux/desktop/DesktopServices.h"
#include "platform/linux/desktop/X11Pasteboard.h"

#include "DesktopApp.h"
#include "DesktopTestSupport.h"
#include "dictation/ClipboardService.h"

#include <X11/keysym.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using namespace vantrel;
using namespace vantrel::platform;
using namespace vantrel::platform::desktop;
using namespace vantrel::platform::memory;
using namespace std::chrono_literals;

namespace {

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

std::vector<std::uint8_t> pattern(std::size_t size) {
    std::vector<std::uint8_t> out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>((i * 131 + 17) % 256);
    return out;
}

}  // namespace

TEST(X11Pasteboard, EveryTypeTravelsBetweenTwoClientsExactly) {
    if (!hasDisplay()) GTEST_SKIP() << "needs the test X display";
    auto owner = X11Pasteboard::create();
    auto reader = X11Pasteboard::create();
    ASSERT_TRUE(owner && reader);

    const std::string text = "héllo wörld — ✓";
    PasteboardContent content;
    content.representations.push_back({"UTF8_STRING", {text.begin(), text.end()}, "UTF8_STRING", 8});
    // Larger than one property step: handed over incrementally.
    content.representations.push_back({"image/png", pattern(X11Pasteboard::kIncrementalThreshold * 3 + 5), "image/png", 8});
    content.representations.push_back({"application/x-vantrel-test", {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, "INTEGER", 32});

    const auto before = reader->changeCount();
    ASSERT_TRUE(owner->setContents(content));
    EXPECT_TRUE(waitUntil([&] { return reader->changeCount() > before; })) << "the reader never saw the change";

    const auto got = reader->contents();
    for (const auto& r : content.representations) {
        const auto* found = got.find(r.type);
        ASSERT_NE(found, nullptr) << r.type;
        EXPECT_EQ(found->data.size(), r.data.size()) << r.type;
        EXPECT_TRUE(found->data == r.data) << r.type;
        EXPECT_EQ(found->encoding, r.encoding) << r.type;
        EXPECT_EQ(found->unitBits, r.unitBits) << r.type;
    }
    EXPECT_NE(got.find("text/plain;charset=utf-8"), nullptr);  // text answers to its other names too
    EXPECT_GE(owner->readCount(), content.representations.size());
    const auto reads = owner->readCount();
    EXPECT_EQ(reader->string(), text);
    EXPECT_EQ(owner->readCount(), reads + 1);

    // Another client takes the clipboard: the owner sees it and reads the new content.
    const auto ownerBefore = owner->changeCount();
    ASSERT_TRUE(reader->setString("mine now"));
    EXPECT_TRUE(waitUntil([&] { return owner->changeCount() > ownerBefore; }));
    EXPECT_EQ(owner->string(), "mine now");
    EXPECT_EQ(owner->readCount(), 0u);

    owner->clear();
    EXPECT_EQ(reader->string(), std::nullopt);
    EXPECT_TRUE(reader->contents().isEmpty());
}

// xclip owning the clipboard, then stopped as a hung application would be: reads give up at the
// bound, the same owner is not asked again, and a new owner is.
TEST(X11Pasteboard, AnOwnerThatStoppedAnsweringIsGivenUpOnAtTheBound) {
    if (!hasDisplay()) GTEST_SKIP() << "needs the test X display";
    char folder[] = "/tmp/vantrel-pasteboard-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string source = std::string(folder) + "/owned.txt";
    std::ofstream(source) << std::string(1024 * 1024, 'a');  // handed over in steps
    pid_t owner = -1;
    const char* argv[] = {"/usr/bin/xclip", "-selection", "clipboard", "-quiet", source.c_str(), nullptr};
    ASSERT_EQ(::posix_spawn(&owner, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ), 0);
    auto reader = X11Pasteboard::create();
    ASSERT_TRUE(reader);
    ASSERT_TRUE(waitUntil([&] { return reader->stringPrefix(4) == "aaaa"; })) << "xclip never took the clipboard";
    // One byte past a caller's bound is all that is taken in.
    EXPECT_EQ(reader->stringPrefix(65537).value_or("").size(), 65537u);

    ::kill(owner, SIGSTOP);
    auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(reader->contents().isEmpty());
    EXPECT_LT(std::chrono::steady_clock::now() - started, X11Pasteboard::kReplyTimeout + 150ms);
    started = std::chrono::steady_clock::now();
    EXPECT_EQ(reader->string(), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 50ms) << "the silent owner was asked again";

    auto writer = X11Pasteboard::create();
    ASSERT_TRUE(writer && writer->setString("fresh"));
    EXPECT_TRUE(waitUntil([&] { return reader->string() == "fresh"; }));
    ::kill(owner, SIGKILL);
    ::waitpid(owner, nullptr, 0);
    std::filesystem::remove_all(folder);
}

class PasteIntoAnotherApplication : public testing::Test {
protected:
    void SetUp() override {
        if (!hasDisplay()) GTEST_SKIP() << "needs the test X display";
        ASSERT_TRUE(installDesktopServices(platform.loop).empty());
        app = std::make_unique<DesktopApp>();
        ASSERT_TRUE(app->waitFor("ready"));
    }
    void focus(const std::string& widget) {
        app->send("focus " + widget);
        ASSERT_TRUE(app->waitFor("focused " + widget)) << widget;
    }
    std::vector<PasteResult> results;
    ClipboardService::Completion record() {
        return [this](PasteResult r) { results.push_back(r); };
    }

    MemoryPlatform platform;
    std::unique_ptr<DesktopApp> app;
    std::shared_ptr<ClipboardService> service = ClipboardService::make();
};

TEST_F(PasteIntoAnotherApplication, TextArrivesAndThePreviousTextAndImageComeBack) {
    constexpr int kImageBytes = 700000;
    app->send("own-clipboard " + std::to_string(kImageBytes) + " previous text");
    ASSERT_TRUE(app->waitFor("owned"));
    focus("text");

    service->paste("dictated words", ClipboardHandling::preserveContent, record());
    ASSERT_TRUE(pumpUntil(platform, [&] { return !results.empty(); }));
    EXPECT_EQ(results[0], PasteResult::ok());
    EXPECT_TRUE(app->waitFor("text dictated words"));
    EXPECT_EQ(service->previousClipboardContent(), "previous text");
    ASSERT_TRUE(pumpUntil(platform, [&] { return !service->hasPendingRestore(); }));

    app->send("read-clipboard");
    const auto clipboard = app->waitFor("clipboard ");
    ASSERT_TRUE(clipboard);
    EXPECT_NE(clipboard->find("text=previous text png=" + DesktopApp::imageSummary(kImageBytes)), std::string::npos)
        << *clipboard;
}

TEST_F(PasteIntoAnotherApplication, CtrlVWaitsUntilTheUsersAltIsUp) {
    focus("text");
    TestKeyboard keyboard;
    keyboard.press(XK_Alt_L);  // still holding the dictation shortcut's modifier
    std::chrono::steady_clock::time_point releasedAt{};
    platform.loop->asyncAfter(Duration{0.4}, [&] {
        keyboard.release(XK_Alt_L);
        releasedAt = std::chrono::steady_clock::now();
    });
    const auto started = std::chrono::steady_clock::now();
    service->paste("after alt", ClipboardHandling::dontModify, record());
    ASSERT_TRUE(pumpUntil(platform, [&] { return !results.empty(); }));
    EXPECT_EQ(results[0], PasteResult::ok());
    EXPECT_TRUE(app->waitFor("text after alt"));
    EXPECT_GE(releasedAt - started, 390ms);
}

TEST_F(PasteIntoAnotherApplication, APasteNoFieldTookFailsAndLeavesTheTextOnTheClipboard) {
    app->send("own-clipboard 10 previous text");
    ASSERT_TRUE(app->waitFor("owned"));
    focus("button");
    service->paste("nowhere to go", ClipboardHandling::preserveContent, record());
    ASSERT_TRUE(pumpUntil(platform, [&] { return !results.empty(); }));
    EXPECT_EQ(results[0], PasteResult::failed(PasteError::pasteNotReceived));
    app->send("read-clipboard");
    const auto clipboard = app->waitFor("clipboard ");
    ASSERT_TRUE(clipboard);
    EXPECT_NE(clipboard->find("text=nowhere to go "), std::string::npos) << *clipboard;
}
