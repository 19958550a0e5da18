// GoogleTest before any X11 header: Xlib defines macros (None, Bool) that break its templates.
#include <gtest/gtest.h>

#include "platform/linux/desktop/DesktopServices.h"
#include "platform/linux/desktop/X11Pasteboard.h"

#include "DesktopApp.h"
#include "DesktopTestSupport.h"
#include "dictation/ClipboardService.h"
#include "platform/linux/core/ThreadDispatchQueue.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include <atomic>

#include <fcntl.h>
#include <poll.h>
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

// What the service logged, to tell a failure's path.
std::string capturedLog(const MemoryPlatform& platform) {
    std::string out;
    for (const auto& line : platform.log->lines()) out += line.line + "\n";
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
// or PRIMARY asked as UTF8_STRING (at the time of the event that asked, where one is given),
// answered within two seconds.
std::optional<std::string> readAs(Display* d, Window requestor, const char* selection, Time time = CurrentTime) {
    const Atom property = XInternAtom(d, "_TEST_PASTE", False);
    XConvertSelection(d, XInternAtom(d, selection, False), XInternAtom(d, "UTF8_STRING", False), property, requestor,
                      time);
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

// A paste is the fetch of the program its keys went to: another program's fetch of the same
// content (a clipboard manager's, a paste elsewhere) is told apart by the client behind the
// request, whichever of its windows asks, from the clipboard and from the selection alike.
TEST(X11Pasteboard, EachProgramsFetchesAreToldApart) {
    if (!hasDisplay()) GTEST_SKIP() << "needs the test X display";
    auto owner = X11Pasteboard::create();
    ASSERT_TRUE(owner);
    struct Program {
        Display* display = XOpenDisplay(nullptr);
        Window top = None, asking = None;
        Program() {
            if (!display) return;
            top = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
            asking = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
            XSync(display, False);
        }
        ~Program() {
            if (display) XCloseDisplay(display);
        }
    } pasting, another;
    ASSERT_TRUE(pasting.display && another.display);

    for (const char* selection : {"CLIPBOARD", "PRIMARY"}) {
        SCOPED_TRACE(selection);
        ASSERT_TRUE(owner->setString("The quarterly report."));
        ASSERT_TRUE(owner->takeSelection("The quarterly report."));
        const auto mark = owner->readCount();
        EXPECT_EQ(readAs(another.display, another.asking, selection), "The quarterly report.");
        EXPECT_FALSE(owner->fetchedBy(pasting.top, mark));
        EXPECT_TRUE(owner->fetchedBy(another.top, mark));
        EXPECT_EQ(readAs(pasting.display, pasting.asking, selection), "The quarterly report.");
        EXPECT_TRUE(owner->fetchedBy(pasting.top, mark));
        // Only fetches since the mark count.
        EXPECT_FALSE(owner->fetchedBy(pasting.top, owner->readCount()));
    }
    // A new content: no fetch of it yet.
    ASSERT_TRUE(owner->setString("Lunch is on me today."));
    EXPECT_FALSE(owner->fetchedBy(pasting.top, 0));
    owner->releaseSelection();
}

// The server's time now, as the next event a program gets would carry it.
Time serverTimeNow(Display* d, Window window) {
    const Atom property = XInternAtom(d, "_TEST_TIME", False);
    XSelectInput(d, window, PropertyChangeMask);
    XChangeProperty(d, window, property, XA_STRING, 8, PropModeAppend, nullptr, 0);
    // Only this append's notice: a read that took its property away left an older one queued.
    XEvent event;
    do XWindowEvent(d, window, PropertyChangeMask, &event);
    while (event.xproperty.atom != property || event.xproperty.state != PropertyNewValue);
    return event.xproperty.time;
}

// Returns once the server's clock has moved past `time` (it counts milliseconds): what happens
// from here on is stamped later than it.
void passTime(Display* d, Window window, Time time) {
    while (serverTimeNow(d, window) <= time) {
    }
}

// Content put back over Vantrel's own (the user's, after a paste) is what a program reads that
// asks with the time of a key pressed while Vantrel held the clipboard without a break, since it
// is Vantrel that it asks; a request from before Vantrel held it, or from while another program
// did, is refused as the selection's rules say.
TEST(X11Pasteboard, ContentPutBackIsServedForAKeyPressedWhileVantrelHeldTheClipboard) {
    if (!hasDisplay()) GTEST_SKIP() << "needs the test X display";
    auto owner = X11Pasteboard::create();
    auto other = X11Pasteboard::create();
    ASSERT_TRUE(owner && other);
    Display* program = XOpenDisplay(nullptr);
    ASSERT_TRUE(program);
    const Window window = XCreateSimpleWindow(program, DefaultRootWindow(program), 0, 0, 10, 10, 0, 0, 0);
    XSync(program, False);
    const struct {
        const char* name;
        const char* selection;
        bool anotherOwnerBetween;
        bool keyBeforeVantrel;
        std::optional<std::string> read;
    } cases[] = {
        {"clipboard, unbroken", "CLIPBOARD", false, false, "copied before"},
        {"selection, unbroken", "PRIMARY", false, false, "copied before"},
        {"clipboard, key before Vantrel held it", "CLIPBOARD", false, true, std::nullopt},
        {"clipboard, another owner between", "CLIPBOARD", true, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool primary = std::string(c.selection) == "PRIMARY";
        ASSERT_TRUE(other->setString("someone else's"));
        ASSERT_TRUE(other->takeSelection("someone else's"));
        const Time beforeVantrel = serverTimeNow(program, window);
        passTime(program, window, beforeVantrel);
        ASSERT_TRUE(primary ? owner->takeSelection("dictated words") : owner->setString("dictated words"));
        Time key = c.keyBeforeVantrel ? beforeVantrel : serverTimeNow(program, window);
        if (c.anotherOwnerBetween) {
            ASSERT_TRUE(other->setString("someone else's"));
            key = serverTimeNow(program, window);
        }
        passTime(program, window, key);
        if (primary)
            ASSERT_TRUE(owner->giveBackSelection(std::string("copied before")));
        else
            ASSERT_TRUE(owner->setString("copied before"));
        EXPECT_EQ(readAs(program, window, c.selection, key), c.read);
        EXPECT_EQ(readAs(program, window, c.selection), "copied before");
    }
    owner->releaseSelection();
    XCloseDisplay(program);
}

// Another application holding the clipboard (tests/desktop's clipboard owner): its requests
// answered `delay` seconds late, its content `text`; it ends when someone else takes the clipboard.
class SlowOwner {
public:
    // `more`: further options of the owner program (a picture handed over slowly).
    SlowOwner(const ScratchFolder& folder, const std::string& text, double delay, std::vector<std::string> more = {})
        : output_(folder.path + "/owner.txt") {
        const auto file = folder.file("owned.txt", text);
        std::vector<std::string> args{VANTREL_TEST_CLIPBOARD_OWNER, file, "--delay", std::to_string(delay)};
        args.insert(args.end(), more.begin(), more.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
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
        KeepingReadProgress progress;
        reader->readContentsToKeep(progress, kKeepingReadBudget);
        const auto kept = *progress.take();
        EXPECT_TRUE(kept.answered);
        ASSERT_EQ(kept.content.representations.size(), 1u);
        EXPECT_EQ(kept.content.representations[0].type, "UTF8_STRING");
        const auto text = kept.content.text();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->size(), c.text.size());
        EXPECT_TRUE(*text == c.text);
    }
}

// A large clipboard on a loaded machine: its text comes at once, its picture a step at a time, too
// slowly for the read's bound. The read ends at its bound with what it read whole (the text),
// unanswered, and hands the text on as soon as it was read: a caller that stops waiting takes it
// then, and the read ends at once, long before its bound.
TEST(X11Pasteboard, AReadToKeepEndsAtItsBoundWithWhatItReadWhole) {
    if (!hasDisplay()) GTEST_SKIP() << "needs the test X display";
    std::string text;
    while (text.size() < 1024 * 1024) text += "line " + std::to_string(text.size()) + std::string(200, 'q') + "\n";
    const std::vector<std::string> slowPicture{"--image", std::to_string(16 * 256 * 1024), "0.25"};
    auto reader = X11Pasteboard::create();
    ASSERT_TRUE(reader);
    {
        ScratchFolder folder;
        SlowOwner owner(folder, text, 0, slowPicture);
        ASSERT_TRUE(owner.owning());
        KeepingReadProgress progress;
        const auto took = timed([&] { reader->readContentsToKeep(progress, 1500ms); });
        EXPECT_GE(took, 1400ms);
        EXPECT_LT(took, 2000ms);
        const auto read = progress.take();
        ASSERT_TRUE(read);
        EXPECT_FALSE(read->answered);
        ASSERT_EQ(read->content.representations.size(), 1u);
        EXPECT_TRUE(read->content.text() == text);
    }
    {
        ScratchFolder folder;
        SlowOwner owner(folder, text, 0, slowPicture);
        ASSERT_TRUE(owner.owning());
        KeepingReadProgress progress;
        std::atomic<std::chrono::steady_clock::time_point> ended{};
        std::thread reading([&] {
            reader->readContentsToKeep(progress, 8000ms);
            ended = std::chrono::steady_clock::now();
        });
        const bool handed = waitUntil([&] { return progress.representationCount() == 1; }, 8000ms);
        const auto takenAt = std::chrono::steady_clock::now();
        const auto read = progress.take();
        reading.join();
        ASSERT_TRUE(handed) << "the text was not handed on before the read was over";
        ASSERT_TRUE(read);
        EXPECT_FALSE(read->answered);
        EXPECT_TRUE(read->content.text() == text);
        EXPECT_LT(ended.load() - takenAt, 1000ms) << "the read went on once its caller stopped waiting";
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

// A clipboard manager that fetches what it is handed as the real ones do (the list of types, then
// each type, a large one step by step) and pauses `stepPause` after each step, as one on a busy
// machine is slow to come back for the next. With `silentAfterSteps` it stops asking halfway (a
// manager that hung); with `asksNothing` it takes the request and never asks for anything.
class FetchingClipboardManager {
public:
    struct Behaviour {
        std::chrono::milliseconds stepPause{0};
        std::optional<int> silentAfterSteps;
        bool asksNothing = false;
    };
    explicit FetchingClipboardManager(Behaviour behaviour) : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(display_, window_, PropertyChangeMask);
        XSetSelectionOwner(display_, atom("CLIPBOARD_MANAGER"), window_, CurrentTime);
        XSync(display_, False);
        thread_ = std::thread([this, behaviour] {
            XEvent event;
            if (!next([](const XEvent& e) { return e.type == SelectionRequest; }, event)) return;
            const auto request = event.xselectionrequest;
            if (behaviour.asksNothing || request.target != atom("SAVE_TARGETS")) return;
            if (!fetchAll(behaviour, request.time)) return;
            XSelectionEvent reply{};
            reply.type = SelectionNotify;
            reply.requestor = request.requestor;
            reply.selection = request.selection;
            reply.time = request.time;
            reply.target = request.target;
            reply.property = request.property;
            XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
            XFlush(display_);
        });
    }
    ~FetchingClipboardManager() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (display_) XCloseDisplay(display_);
    }
    // Every type fetched whole, by name (after the manager is done).
    std::map<std::string, std::vector<std::uint8_t>> fetched() {
        if (thread_.joinable()) thread_.join();
        return fetched_;
    }

private:
    Atom atom(const char* name) { return XInternAtom(display_, name, False); }
    // The next event that matches, reading the connection until it comes (or the test ends).
    bool next(const std::function<bool(const XEvent&)>& match, XEvent& event) {
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (!stop_ && std::chrono::steady_clock::now() < end) {
            if (XPending(display_) == 0) {
                pollfd fd{ConnectionNumber(display_), POLLIN, 0};
                ::poll(&fd, 1, 20);
                continue;
            }
            XNextEvent(display_, &event);
            if (match(event)) return true;
        }
        return false;
    }
    std::optional<std::vector<std::uint8_t>> take(Atom property, Atom* type = nullptr) {
        Atom got = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, window_, property, 0, LONG_MAX / 4, True, AnyPropertyType, &got, &format,
                               &items, &after, &data) != Success)
            return std::nullopt;
        std::vector<std::uint8_t> out;
        if (data) {
            const std::size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
            out.assign(data, data + items * unit);
            XFree(data);
        }
        if (type) *type = got;
        return out;
    }
    std::optional<std::vector<std::uint8_t>> convert(Atom target, Time time, const Behaviour& behaviour, int& steps) {
        const Atom property = atom("_TEST_MANAGER_FETCH");
        XConvertSelection(display_, atom("CLIPBOARD"), target, property, window_, time);
        XEvent event;
        if (!next([&](const XEvent& e) { return e.type == SelectionNotify && e.xselection.target == target; }, event) ||
            event.xselection.property == None)
            return std::nullopt;
        Atom type = None;
        auto bytes = take(property, &type);
        if (!bytes || type != atom("INCR")) return bytes;
        // The deletion above asked for the first step; an empty step ends the transfer.
        bytes->clear();
        for (;;) {
            if (behaviour.silentAfterSteps && steps >= *behaviour.silentAfterSteps) return std::nullopt;
            if (!next(
                    [&](const XEvent& e) {
                        return e.type == PropertyNotify && e.xproperty.atom == property &&
                               e.xproperty.state == PropertyNewValue;
                    },
                    event))
                return std::nullopt;
            std::this_thread::sleep_for(behaviour.stepPause);
            auto chunk = take(property);
            ++steps;
            if (!chunk || chunk->empty()) break;
            bytes->insert(bytes->end(), chunk->begin(), chunk->end());
        }
        return bytes;
    }
    bool fetchAll(const Behaviour& behaviour, Time time) {
        int steps = 0;
        const auto list = convert(atom("TARGETS"), time, behaviour, steps);
        if (!list) return false;
        const auto* atoms = reinterpret_cast<const long*>(list->data());
        for (std::size_t i = 0; i < list->size() / sizeof(long); ++i) {
            const auto target = static_cast<Atom>(atoms[i]);
            char* name = XGetAtomName(display_, target);
            const std::string type = name ? name : "";
            if (name) XFree(name);
            if (type == "TARGETS" || type == "MULTIPLE" || type == "TIMESTAMP") continue;
            auto bytes = convert(target, time, behaviour, steps);
            if (!bytes) return false;
            fetched_[type] = std::move(*bytes);
        }
        return true;
    }

    Display* display_;
    Window window_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::map<std::string, std::vector<std::uint8_t>> fetched_;
};

// A large content handed over on a busy machine: the manager keeps asking for the next step long
// past the silence bound, and is let finish, every byte taken; one that stops asking halfway, or
// never asks, is given up on at the bound after its last request.
TEST(X11Pasteboard, AHandOverIsWaitedForWhileTheManagerKeepsAsking) {
    if (!hasDisplay()) GTEST_SKIP() << "needs the test X display";
    const auto image = pattern(X11Pasteboard::kIncrementalThreshold * 24 + 7);
    PasteboardContent content;
    content.representations.push_back({"image/png", image, "image/png", 8});
    const auto silence = std::chrono::duration<double>(X11Pasteboard::kClipboardManagerSilence).count();
    struct Case {
        const char* name;
        FetchingClipboardManager::Behaviour behaviour;
        ClipboardHandOver result;
        double atLeast, below;  // seconds the hand-over took
    } cases[] = {
        {"moving, 25 steps of 0.2 s", {200ms, std::nullopt, false}, ClipboardHandOver::kept, silence, 30},
        {"silent after 5 steps", {200ms, 5, false}, ClipboardHandOver::refused, silence, silence + 2.5},
        {"never asks", {0ms, std::nullopt, true}, ClipboardHandOver::refused, silence - 0.1, silence + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FetchingClipboardManager manager(c.behaviour);
        auto owner = X11Pasteboard::create();
        ASSERT_TRUE(owner && owner->setContents(content));
        ClipboardHandOver result{};
        const double took =
            std::chrono::duration<double>(timed([&] { result = owner->handToClipboardManager(); })).count();
        EXPECT_EQ(result, c.result);
        EXPECT_GE(took, c.atLeast);
        EXPECT_LT(took, c.below);
        std::printf("%s: %s after %.1f s\n", c.name, result == ClipboardHandOver::kept ? "kept" : "refused", took);
        if (c.result == ClipboardHandOver::kept) EXPECT_TRUE(manager.fetched()["image/png"] == image);
    }
}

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

    const std::string restored = "text=previous text png=" + DesktopApp::imageSummary(kImageBytes);
    const auto clipboard = app->clipboardOnceItHolds(restored);
    ASSERT_TRUE(clipboard);
    EXPECT_NE(clipboard->find(restored), std::string::npos) << *clipboard << "\n" << capturedLog(platform);
}

// "Preserve content" over a clipboard whose picture comes too slowly to be read in time (a large
// one on a loaded machine): the paste is held no longer than the read's budget, the user is told
// only part comes back, and the text does, read once.
TEST_F(PasteIntoAnotherApplication, AClipboardReadInPartIsKeptInPartAtTheReadsBudget) {
    Platform::update([](Services& s) { s.queues = std::make_shared<ThreadDispatchQueueFactory>(); });
    ScratchFolder folder;
    SlowOwner owner(folder, "copied before", 0, {"--image", std::to_string(48 * 256 * 1024), "0.25"});
    ASSERT_TRUE(owner.owning());
    focus("text");
    std::vector<bool> told;
    PasteOptions options;
    options.clipboardNotKept = [&](bool partly) { told.push_back(partly); };
    const auto started = std::chrono::steady_clock::now();
    service->paste("dictated words", ClipboardHandling::preserveContent, record(), options);
    ASSERT_TRUE(pumpUntil(
        platform, [&] { return !results.empty(); }, 20s));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(results[0], PasteResult::ok());
    EXPECT_EQ(told, std::vector<bool>{true});
    EXPECT_LT(took, ClipboardService::kKeepReadBudget + 2s) << "held past the read's budget";
    EXPECT_TRUE(app->waitFor("text dictated words"));
    ASSERT_TRUE(pumpUntil(platform, [&] { return !service->hasPendingRestore(); }));
    app->send("read-clipboard");
    const auto clipboard = app->waitFor("clipboard ");
    ASSERT_TRUE(clipboard);
    EXPECT_NE(clipboard->find("text=copied before png=0:"), std::string::npos) << *clipboard;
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
// replacing it. Nothing the main thread runs waits on either owner: a wait on one would last as long
// as the reader gives an owner to answer. What the main thread does wait for is the X server's own
// round trips as it takes the clipboard, within a frame of a 60 Hz display on a quiet machine and
// tens of milliseconds on one loaded several times over.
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
    std::printf("the main thread waited at most %lld µs (a frame is %lld µs)\n",
                static_cast<long long>(worst.count() / 1000), static_cast<long long>(kFrame.count()));
    EXPECT_LT(worst, X11Pasteboard::kReplyTimeout) << "the main thread waited on a stopped owner";
}
