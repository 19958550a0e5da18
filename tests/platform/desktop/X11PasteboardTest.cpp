// GoogleTest before any X11 header: Xlib defines macros (None, Bool) that break its templates.
#include <gtest/gtest.h>

#include "platform/linux/desktop/DesktopServices.h"
#include "platform/linux/desktop/X11Pasteboard.h"

#include "DesktopApp.h"
#include "DesktopTestSupport.h"
#include "dictation/ClipboardService.h"
#include "platform/linux/core/ThreadDispatchQueue.h"

#include <X11/keysym.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <atomic>

#include <fcntl.h>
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
    content.representations.push_back(
        {"image/png", pattern(X11Pasteboard::kIncrementalThreshold * 3 + 5), "image/png", 8});
    content.representations.push_back(
        {"application/x-vantrel-test", {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, "INTEGER", 32});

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

// xclip serving a selection until the object goes; stop() freezes it as a hung application would be.
class XclipOwner {
public:
    XclipOwner(const std::string& selection, const std::string& file) {
        const char* argv[] = {"/usr/bin/xclip", "-selection", selection.c_str(), "-quiet", file.c_str(), nullptr};
        if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) pid_ = -1;
    }
    ~XclipOwner() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    bool started() const { return pid_ > 0; }
    void stop() { ::kill(pid_, SIGSTOP); }
    void resume() { ::kill(pid_, SIGCONT); }

private:
    pid_t pid_ = -1;
};

struct ScratchFolder {
    std::string path;
    ScratchFolder() {
        char folder[] = "/tmp/vantrel-pasteboard-XXXXXX";
        if (::mkdtemp(folder)) path = folder;
    }
    ~ScratchFolder() { std::filesystem::remove_all(path); }
    std::string file(const std::string& name, const std::string& content) const {
        const auto file = path + "/" + name;
        std::ofstream(file) << content;
        return file;
    }
};

template <typename Fn>
std::chrono::steady_clock::duration timed(Fn&& fn) {
    const auto started = std::chrono::steady_clock::now();
    fn();
    return std::chrono::steady_clock::now() - started;
}

// An owner of the clipboard or of the selection, stopped: each read gives up at the bound and says
// it went unanswered (one request, not one per type), a write meanwhile never waits for it, and
// once it answers again it is asked again: an owner slow once is not taken for silent for good.
TEST(X11Pasteboard, AStoppedOwnerCostsOneBoundPerReadAndIsAskedAgain) {
    if (!hasDisplay()) GTEST_SKIP() << "needs the test X display";
    ScratchFolder folder;
    XclipOwner owner("clipboard", folder.file("owned.txt", std::string(1024 * 1024, 'a')));  // handed over in steps
    ASSERT_TRUE(owner.started());
    auto reader = X11Pasteboard::create();
    ASSERT_TRUE(reader);
    ASSERT_TRUE(waitUntil([&] { return reader->stringPrefix(4) == "aaaa"; })) << "xclip never took the clipboard";
    // One byte past a caller's bound is all that is taken in.
    EXPECT_EQ(reader->stringPrefix(65537).value_or("").size(), 65537u);

    const auto bound = X11Pasteboard::kReplyTimeout + 150ms;
    owner.stop();
    ContentRead contents;
    EXPECT_LT(timed([&] { contents = reader->readContents(); }), bound);
    EXPECT_FALSE(contents.answered);
    EXPECT_TRUE(contents.content.isEmpty());
    TextRead text;
    EXPECT_LT(timed([&] { text = reader->readString(); }), bound);
    EXPECT_FALSE(text.answered);

    // A write from another thread while a read waits on the stopped owner.
    std::thread waiting([&] { reader->readString(); });
    std::this_thread::sleep_for(50ms);
    EXPECT_LT(timed([&] { reader->setString("written meanwhile"); }), 50ms);
    waiting.join();

    XclipOwner selection("primary", folder.file("selected.txt", "ls -la"));
    ASSERT_TRUE(waitUntil([&] { return reader->selectedText() == "ls -la"; })) << "xclip never took PRIMARY";
    selection.stop();
    TextRead selected;
    EXPECT_LT(timed([&] { selected = reader->readSelection(); }), bound);
    EXPECT_FALSE(selected.answered);
    selection.resume();
    EXPECT_TRUE(waitUntil([&] { return reader->selectedText() == "ls -la"; }))
        << "an owner slow once was not asked again";
}

// What an application reads of a selection with a window of its own, as a paste does: CLIPBOARD
// or PRIMARY asked as UTF8_STRING, answered within two seconds.
std::optional<std::string> readAs(Display* d, Window requestor, const char* selection) {
    const Atom property = XInternAtom(d, "_TEST_PASTE", False);
    XConvertSelection(d, XInternAtom(d, selection, False), XInternAtom(d, "UTF8_STRING", False), property, requestor,
                      CurrentTime);
    XFlush(d);
    const auto until = std::chrono::steady_clock::now() + 2s;
    XEvent event;
    while (std::chrono::steady_clock::now() < until) {
        if (!XCheckTypedWindowEvent(d, requestor, SelectionNotify, &event)) {
            std::this_thread::sleep_for(5ms);
            continue;
        }
        if (event.xselection.property == None) return std::nullopt;
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(d, requestor, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &items, &after,
                           &data);
        std::string text(reinterpret_cast<char*>(data), items);
        if (data) XFree(data);
        return text;
    }
    return std::nullopt;
}

// A program that has not handled its paste keys yet reads, once it does, the text they were sent
// for: the display names the client behind every request, whichever of its windows asks, and the
// clipboard meanwhile holds a later paste's text for everyone else. Its fetches count apart.
TEST(X11Pasteboard, AWindowsHeldTextIsWhatItsProgramReadsWhateverTheClipboardHolds) {
    if (!hasDisplay()) GTEST_SKIP() << "needs the test X display";
    auto owner = X11Pasteboard::create();
    auto other = X11Pasteboard::create();
    ASSERT_TRUE(owner && other);
    Display* program = XOpenDisplay(nullptr);
    ASSERT_TRUE(program);
    const Window top = XCreateSimpleWindow(program, DefaultRootWindow(program), 0, 0, 10, 10, 0, 0, 0);
    const Window asking = XCreateSimpleWindow(program, DefaultRootWindow(program), 0, 0, 10, 10, 0, 0, 0);
    XSync(program, False);

    ASSERT_TRUE(owner->setString("The quarterly report."));
    ASSERT_TRUE(owner->takeSelection("The quarterly report."));
    const std::string held = "The quarterly report.";
    owner->holdFor(top, {{{"UTF8_STRING", {held.begin(), held.end()}, "UTF8_STRING", 8}}});
    ASSERT_TRUE(owner->setString("Lunch is on me today."));
    ASSERT_TRUE(owner->takeSelection("Lunch is on me today."));

    EXPECT_EQ(readAs(program, asking, "CLIPBOARD"), "The quarterly report.");
    EXPECT_EQ(readAs(program, asking, "PRIMARY"), "The quarterly report.") << "the xterm family pastes PRIMARY";
    EXPECT_EQ(owner->heldReadCount(top), 2u);
    EXPECT_EQ(owner->readCount(), 0u) << "no fetch of the clipboard's own text";
    EXPECT_EQ(other->string(), "Lunch is on me today.");
    EXPECT_EQ(owner->readCount(), 1u);

    owner->releaseHold(top);
    EXPECT_EQ(readAs(program, asking, "CLIPBOARD"), "Lunch is on me today.");
    EXPECT_EQ(owner->heldReadCount(top), 0u);
    owner->releaseSelection();
    XCloseDisplay(program);
}

// Another application holding the clipboard (tests/desktop's clipboard owner): its requests
// answered `delay` seconds late, its content `text`; it ends when someone else takes the clipboard.
class SlowOwner {
public:
    SlowOwner(const ScratchFolder& folder, const std::string& text, double delay)
        : output_(folder.path + "/owner.txt") {
        const auto file = folder.file("owned.txt", text);
        const std::string delayText = std::to_string(delay);
        const char* argv[] = {VANTREL_TEST_CLIPBOARD_OWNER, file.c_str(), "--delay", delayText.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (::posix_spawn(&pid_, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~SlowOwner() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    bool owning() const {
        return pid_ > 0 && waitUntil([&] {
                   std::ifstream in(output_);
                   std::string line;
                   return std::getline(in, line) && line == "owning";
               });
    }

private:
    std::string output_;
    pid_t pid_ = -1;
};

// A busy program answers each request half a second late, and a text of some megabytes comes in
// steps: the content to put back is read whole from both, its text under one of the five names it
// is offered by (the desktop test reads 30 MB so through the application), where a quick read gives
// up on the busy one.
TEST(X11Pasteboard, ContentToKeepIsReadWholeFromABusyOwnerAndInSteps) {
    if (!hasDisplay()) GTEST_SKIP() << "needs the test X display";
    struct Case {
        const char* name;
        std::string text;
        double delay;
    };
    std::string large;
    while (large.size() < 3 * 1024 * 1024)
        large += "line " + std::to_string(large.size()) + std::string(1000, 'q') + "\n";
    for (const auto& c : {Case{"a busy owner", "copied in a busy program", 0.5}, Case{"in steps", large, 0}}) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        SlowOwner owner(folder, c.text, c.delay);
        ASSERT_TRUE(owner.owning());
        auto reader = X11Pasteboard::create();
        ASSERT_TRUE(reader);
        if (c.delay > 0) {
            EXPECT_FALSE(reader->readContents().answered) << "a quick read waited for the busy owner";
        }
        const auto kept = reader->readContentsToKeep();
        EXPECT_TRUE(kept.answered);
        ASSERT_EQ(kept.content.representations.size(), 1u);
        EXPECT_EQ(kept.content.representations[0].type, "UTF8_STRING");
        const auto text = kept.content.text();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->size(), c.text.size());
        EXPECT_TRUE(*text == c.text);
    }
}

// A clipboard manager of the test's own (the owner of CLIPBOARD_MANAGER) answering the hand-off at
// a quit with a refusal (no property), with a reply for another target, or with a yes.
class ClipboardManager {
public:
    enum class Answer { refusal, anotherTarget, yes };
    explicit ClipboardManager(Answer answer) : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(display_, XInternAtom(display_, "CLIPBOARD_MANAGER", False), window_, CurrentTime);
        XSync(display_, False);
        thread_ = std::thread([this, answer] {
            while (!stop_) {
                if (XPending(display_) == 0) {
                    std::this_thread::sleep_for(5ms);
                    continue;
                }
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type != SelectionRequest) continue;
                const auto& request = event.xselectionrequest;
                XSelectionEvent reply{};
                reply.type = SelectionNotify;
                reply.requestor = request.requestor;
                reply.selection = request.selection;
                reply.time = request.time;
                reply.target =
                    answer == Answer::anotherTarget ? XInternAtom(display_, "TARGETS", False) : request.target;
                reply.property = answer == Answer::refusal ? None : request.property;
                XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
                XFlush(display_);
            }
        });
    }
    ~ClipboardManager() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (display_) XCloseDisplay(display_);
    }

private:
    Display* display_;
    Window window_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(X11Pasteboard, AHandOverTheClipboardManagerRefusedIsNotTakenForKept) {
    if (!hasDisplay()) GTEST_SKIP() << "needs the test X display";
    using Answer = ClipboardManager::Answer;
    for (const auto answer : {Answer::refusal, Answer::anotherTarget, Answer::yes}) {
        SCOPED_TRACE(static_cast<int>(answer));
        ClipboardManager manager(answer);
        auto owner = X11Pasteboard::create();
        ASSERT_TRUE(owner && owner->setString("kept for the user"));
        EXPECT_EQ(owner->handToClipboardManager(),
                  answer == Answer::yes ? ClipboardHandOver::kept : ClipboardHandOver::refused);
    }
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

namespace {

// How long the calling thread waited of its own accord (on a lock, a reply, a poll) while `work`
// ran: the wall time less what it ran on a processor and what it waited for one. A loaded
// machine makes the thread wait for a processor, which is not the thread being held.
std::chrono::nanoseconds blockedDuring(const std::function<void()>& work) {
    const auto sample = [] {
        std::ifstream in("/proc/thread-self/schedstat");
        long long running = 0, runnable = 0;
        in >> running >> runnable;
        return std::pair{running, runnable};
    };
    const auto [run0, wait0] = sample();
    const auto started = std::chrono::steady_clock::now();
    work();
    const auto wall = std::chrono::steady_clock::now() - started;
    const auto [run1, wait1] = sample();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(wall) - std::chrono::nanoseconds(run1 - run0) -
           std::chrono::nanoseconds(wait1 - wait0);
}

}  // namespace

// Stopped owners of both the clipboard and the selection, and the rewrite palette's two uses of the
// clipboard service: reading the selection (no key is sent, since the clipboard could not be kept,
// and the selection is xclip's, no selection of the window in front: nothing is read) and
// replacing it. Nothing the main thread runs waits on either
// owner longer than a frame of a 60 Hz display.
TEST_F(PasteIntoAnotherApplication, StoppedOwnersNeverHoldTheMainThread) {
    Platform::update([](Services& s) { s.queues = std::make_shared<ThreadDispatchQueueFactory>(); });
    ScratchFolder folder;
    XclipOwner clipboard("clipboard", folder.file("clipboard.txt", "copied before"));
    XclipOwner selection("primary", folder.file("primary.txt", "selected before"));
    ASSERT_TRUE(clipboard.started() && selection.started());
    auto probe = X11Pasteboard::create();
    ASSERT_TRUE(
        waitUntil([&] { return probe->string() == "copied before" && probe->selectedText() == "selected before"; }));
    focus("text");
    clipboard.stop();
    selection.stop();

    constexpr auto kFrame = std::chrono::microseconds(16667);
    std::chrono::nanoseconds worst{0};
    auto pump = [&](const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + 10s;
        auto last = std::chrono::steady_clock::now();
        while (!done() && std::chrono::steady_clock::now() < end) {
            worst = std::max(worst, blockedDuring([&] {
                                 const auto now = std::chrono::steady_clock::now();
                                 platform.loop->advance(now - last);
                                 last = now;
                             }));
            std::this_thread::sleep_for(2ms);
        }
        return done();
    };

    std::optional<SelectedText> read;
    worst = std::max(worst, blockedDuring([&] { service->readSelectedText([&](SelectedText s) { read = s; }); }));
    ASSERT_TRUE(pump([&] { return read.has_value(); }));
    EXPECT_EQ(*read, SelectedText{});

    std::optional<bool> replaced;
    worst = std::max(worst, blockedDuring([&] {
                         service->replaceSelection("rewritten", "selected before", std::nullopt,
                                                   [&](PasteResult r, bool deleted) {
                                                       results.push_back(r);
                                                       replaced = deleted;
                                                   });
                     }));
    ASSERT_TRUE(pump([&] { return replaced.has_value() && !service->hasPendingRestore(); }));
    EXPECT_EQ(results, (std::vector<PasteResult>{PasteResult::ok()}));
    EXPECT_FALSE(*replaced);  // the selection could not be seen in place: pasted at the cursor
    EXPECT_TRUE(app->waitFor("text rewritten"));
    EXPECT_LT(worst, kFrame) << "the main thread waited " << worst.count() / 1000 << " µs";
}
